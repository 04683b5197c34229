// SPDX-License-Identifier: GPL-3.0-or-later
// Prints what the library guesses from each file name, one JSON object a line, for
// tools/title_agreement.py: orvela_guess_names FILE... (one name a line; "#" starts a comment
// line). With no file, the names are read from standard input.
#include "library/metadata_guess.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

QJsonValue number_or_null(const QVariant& value)
{
    return value.isNull() ? QJsonValue() : QJsonValue(value.toInt());
}

void print_guess(const QString& name)
{
    const orvela::GuessedMetadata meta = orvela::guess_metadata(name);
    const QJsonObject out{
        {QStringLiteral("name"), name},
        {QStringLiteral("title"), meta.title},
        {QStringLiteral("year"), meta.year},
        {QStringLiteral("media_type"), meta.media_type},
        {QStringLiteral("season"), number_or_null(meta.season)},
        {QStringLiteral("episode"), number_or_null(meta.episode)},
        {QStringLiteral("episode_title"), meta.episode_title},
        {QStringLiteral("air_date"), meta.air_date},
    };
    const QByteArray line = QJsonDocument(out).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
}

void print_all(QTextStream& in)
{
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) {
            print_guess(line);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        QTextStream in(stdin);
        print_all(in);
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        QTextStream in(&file);
        print_all(in);
    }
    return 0;
}
