// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/audio_fingerprint.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>

#include "app/process_launcher.h"
#include "media/ffmpeg_locator.h"
#include "media/frame_grab.h"

namespace orvela {

namespace {

// Ten minutes of words take 19 kB: a fingerprint past this is not one.
constexpr qint64 kOutputLimitBytes = 1024 * 1024;

QString seconds_argument(double seconds)
{
    return QString::number(seconds, 'f', 3);
}

} // namespace

std::vector<quint32> parse_raw_fingerprint(const QByteArray& data)
{
    std::vector<quint32> words(size_t(data.size()) / 4);
    for (size_t i = 0; i < words.size(); ++i) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData()) + i * 4;
        words[i] =
            quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
    }
    return words;
}

AudioFingerprint fingerprint_audio(const QString& path, double start_seconds, double length_seconds,
                                   const FingerprintOptions& options)
{
    AudioFingerprint fingerprint;
    fingerprint.start_seconds = std::max(0.0, start_seconds);
    const QString exe = get_ffmpeg_exe();
    if (exe.isEmpty() || path.isEmpty() || !(length_seconds > 0.0)) {
        return fingerprint;
    }
    QStringList command{exe, QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"),
                        QStringLiteral("-loglevel"), QStringLiteral("error")};
    // Before the input: ffmpeg jumps there rather than decoding its way to it, then drops
    // what it decoded before the exact point.
    if (fingerprint.start_seconds > 0.0) {
        command << QStringLiteral("-ss") << seconds_argument(fingerprint.start_seconds);
    }
    command << QStringLiteral("-t") << seconds_argument(length_seconds) << QStringLiteral("-i")
            << ffmpeg_input_argument(path) << QStringLiteral("-map") << QStringLiteral("0:a:0")
            << QStringLiteral("-vn") << QStringLiteral("-sn") << QStringLiteral("-dn")
            << QStringLiteral("-ac")
            << QStringLiteral("1")
            // A short resampling filter: the fingerprint looks at pitches below 4 kHz, and a
            // sixth of ffmpeg's work goes with the default one.
            << QStringLiteral("-af") << QStringLiteral("aresample=11025:filter_size=8")
            << QStringLiteral("-f") << QStringLiteral("chromaprint") << QStringLiteral("-fp_format")
            << QStringLiteral("raw") << QStringLiteral("-");
    ProcessOptions process;
    process.capture_stdout = true;
    process.timeout_seconds = options.timeout_seconds;
    process.low_priority = options.low_priority;
    process.output_limit_bytes = kOutputLimitBytes;
    const ProcessResult result = orvela_subprocess_run(command, process);
    if (!result.ok || result.exit_code != 0 || result.output_truncated) {
        return fingerprint;
    }
    fingerprint.words = parse_raw_fingerprint(result.stdout_data);
    // ffmpeg stops at the file's end, which may come before the stretch's.
    constexpr double kLastWordSpan = 2.6;
    fingerprint.end_seconds = std::min(fingerprint.start_seconds + length_seconds,
                                       fingerprint.time_of(fingerprint.size()) + kLastWordSpan);
    return fingerprint;
}

} // namespace orvela
