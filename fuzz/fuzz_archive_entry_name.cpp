// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary archive entry names to the name sanitiser and checks that what comes out
// always stays inside the folder it is unpacked into.
#include "voice/model_archive.h"

#include <QDir>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char* what, const QString& name)
{
    if (!condition) {
        std::fprintf(stderr, "broken: %s (%s)\n", what, qPrintable(name));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString safe = orvela::sanitize_archive_entry_name(name);
    if (safe.isEmpty()) {
        return 0; // skipped
    }
    require(!safe.startsWith(QLatin1Char('/')) && !safe.startsWith(QLatin1Char('\\')), "not absolute", safe);
    // A drive is one ASCII letter and a colon; "2:x" is an ordinary name inside the folder.
    const bool drive = safe.size() >= 2 && safe.at(1) == QLatin1Char(':') && safe.at(0).unicode() < 0x80 &&
                       safe.at(0).isLetter();
    require(!drive, "no drive", safe);
    const QString unified = QString(safe).replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QString& part : unified.split(QLatin1Char('/'))) {
        require(part != QLatin1String(".."), "no parent part", safe);
    }
    const QString root = QStringLiteral("/model/dest");
    const QString joined = QDir::cleanPath(root + QLatin1Char('/') + unified);
    require(joined.startsWith(root + QLatin1Char('/')), "stays inside the folder", safe);
    require(orvela::sanitize_archive_entry_name(safe) == safe, "a safe name stays as it is", safe);
    return 0;
}
