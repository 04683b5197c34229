// SPDX-License-Identifier: GPL-3.0-or-later
#include "voice/speech_recognizer.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace orvela {

QString final_result_text(const QByteArray& json)
{
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse_error);
    if (parse_error.error != QJsonParseError::NoError || !doc.isObject()) {
        return QString();
    }
    // An absent, null or non-text member counts as nothing heard.
    return doc.object().value(QLatin1String("text")).toString().trimmed();
}

} // namespace orvela
