// SPDX-License-Identifier: GPL-3.0-or-later
// What hostile subtitle files cost, read and parsed on a worker and drawn by the player:
//  - markup never closed ("<" or "{\" without their end), 50 KiB to 4 MiB;
//  - one cue of 1 MiB and of 15 MiB of text;
//  - one cue of 20,000 nested <i><b><font> tags.
// For each: reading and parsing the file (a worker's time), then laying out and drawing the
// first cue over a 1920x1080 picture (the player's thread), and the peak memory.
//
//   bench_hostile_subtitles [largest KiB of unclosed markup, 4096 by default]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

#include "bench_support.h"
#include "playback/subtitle_cues.h"
#include "playback/ui/subtitle_painter.h"

using namespace orvela;

namespace {

QByteArray one_cue(const QByteArray& body)
{
    return "1\n00:00:01,000 --> 00:00:05,000\n" + body + "\n";
}

QByteArray repeated(const QByteArray& piece, qsizetype bytes)
{
    QByteArray out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) {
        out += piece;
    }
    return out;
}

void measure(const QString& name, const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostile.srt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::printf("%-34s not written\n", qPrintable(name));
        return;
    }
    file.close();
    QElapsedTimer clock;
    clock.start();
    const QList<SubtitleCue> cues = read_subtitle_file(path);
    const double parse_ms = clock.nsecsElapsed() / 1e6;
    qsizetype longest = 0;
    for (const SubtitleCue& cue : cues) {
        longest = std::max(longest, cue.text.size());
    }
    SubtitlePainter painter;
    painter.set_cues(cues.mid(0, 1));
    QImage picture(1920, 1080, QImage::Format_RGB32);
    picture.fill(Qt::black);
    clock.restart();
    {
        QPainter p(&picture);
        painter.paint(p, picture.rect());
    }
    const double draw_ms = clock.nsecsElapsed() / 1e6;
    std::printf("%-34s %9.1f ms parse %9.1f ms draw  %6lld cues, longest %8lld chars, peak %6.0f MB\n",
                qPrintable(name), parse_ms, draw_ms, qlonglong(cues.size()), qlonglong(longest),
                bench::peak_rss_mb());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const qsizetype largest_kib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 4096;
    for (const qsizetype kib : {50, 100, 200, 400, 1024, 4096}) {
        if (kib > largest_kib) {
            break;
        }
        measure(QStringLiteral("unclosed '<', %1 KiB").arg(kib), one_cue(repeated("a <b ", kib * 1024)));
        measure(QStringLiteral("unclosed '{\\', %1 KiB").arg(kib), one_cue(repeated("a {\\i1 ", kib * 1024)));
    }
    measure(QStringLiteral("one cue of 1 MiB"), one_cue(repeated("Bonjour tout le monde ", 1024 * 1024)));
    if (largest_kib >= 4096) {
        measure(QStringLiteral("one cue of 15 MiB"),
                one_cue(repeated("Bonjour tout le monde ", 15 * 1024 * 1024)));
    }
    measure(QStringLiteral("20,000 nested <i><b><font>"),
            one_cue(repeated("<i><b><font color=\"red\">x", 20000 * 26)));
    return 0;
}
