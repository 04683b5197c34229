#include "media/video_duration.h"

#include <algorithm>
#include <cmath>

#include <QFileInfo>
#include <QRegularExpression>

#include "app/process_launcher.h"
#include "media/ffmpeg_locator.h"
#include "media/frame_grab.h"

namespace orvela {

namespace {

constexpr double kProbeTimeoutSeconds = 20.0;

// Anything above this is no video length; it keeps the conversion to whole seconds defined.
constexpr double kLongestFormattedSeconds = 1.0e15;

double to_seconds(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        return 0.0;
    }
    bool ok = false;
    double seconds = 0.0;
    const int type = value.typeId();
    if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        seconds = value.toString().trimmed().toDouble(&ok);
    } else {
        seconds = value.toDouble(&ok);
    }
    return ok && std::isfinite(seconds) ? seconds : 0.0;
}

} // namespace

double parse_ffmpeg_duration_report(const QByteArray& report, const QString& input_name)
{
    // Only the line ffmpeg writes for the container counts: a file name or a title tag
    // that itself reads "Duration: 99:00:00" must not be taken for the length.
    // Built per call: hover workers probe at the same time as the main thread.
    const QRegularExpression duration_pattern(
        QStringLiteral("^[ \\t]*Duration:\\s*([0-9]+):([0-9]+):([0-9]+(?:\\.[0-9]+)?)"),
        QRegularExpression::MultilineOption);
    // Bytes that are not UTF-8 (a file name in another encoding) do not matter here.
    QString text = QString::fromUtf8(report).remove(QChar::ReplacementCharacter);
    if (!input_name.isEmpty()) {
        // The report repeats the input's name, which may hold line breaks of its own.
        text.remove(input_name);
    }
    const QRegularExpressionMatch match = duration_pattern.match(text);
    if (!match.hasMatch()) {
        return 0.0;
    }
    const double hours = match.captured(1).toDouble();
    const double minutes = match.captured(2).toDouble();
    const double seconds = match.captured(3).toDouble();
    const double total = hours * 3600.0 + minutes * 60.0 + seconds;
    return std::isfinite(total) ? total : 0.0;
}

double get_video_duration_seconds(const QString& video_path)
{
    if (video_path.isEmpty() || !QFileInfo(video_path).isFile()) {
        return 0.0;
    }
    const QString exe = get_ffmpeg_exe();
    if (exe.isEmpty()) {
        return 0.0;
    }
    ProcessOptions options;
    options.capture_stderr = true;
    options.timeout_seconds = kProbeTimeoutSeconds;
    // ffmpeg ends with an error status here (no output is named); only its report counts.
    const QString input = ffmpeg_input_argument(video_path);
    const ProcessResult result = orvela_subprocess_run({exe, QStringLiteral("-i"), input}, options);
    if (!result.started || result.timed_out) {
        return 0.0;
    }
    return parse_ffmpeg_duration_report(result.stderr_data, input);
}

QString format_duration_seconds(const QVariant& seconds)
{
    const double value = std::trunc(std::min(to_seconds(seconds), kLongestFormattedSeconds));
    if (value <= 0.0) {
        return {};
    }
    const auto total = static_cast<qint64>(value);
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 rest = total % 60;
    if (hours > 0) {
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(rest, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

} // namespace orvela
