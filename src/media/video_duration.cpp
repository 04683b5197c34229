// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/video_duration.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/process_launcher.h"
#include "app/stored_number.h"
#include "media/ffmpeg_locator.h"
#include "media/frame_grab.h"

namespace orvela {

namespace {

constexpr double kProbeTimeoutSeconds = 8.0;

// Read by every scan worker; set by a test that waits out a hung probe.
std::atomic<double> probe_time_limit{kProbeTimeoutSeconds};

// Anything above this is no video length; it keeps the conversion to whole seconds defined.
constexpr double kLongestFormattedSeconds = 1.0e15;

// A damaged value, or one beyond any video's length, has no label.
double to_seconds(const QVariant& value)
{
    return read_stored_number(value, -kLongestFormattedSeconds, kLongestFormattedSeconds).value_or(0.0);
}

// The name ffmpeg is given: a link with a plain name in a private folder, so that the
// name it echoes in its report holds no line break and no text of the file's choosing.
// The suffix is kept when it is plain too: a few formats are recognised by it.
QString plain_probe_name(const QString& video_path)
{
    const QString suffix = QFileInfo(video_path).suffix().toLower();
    const bool plain =
        !suffix.isEmpty() && suffix.size() <= 8 && std::all_of(suffix.cbegin(), suffix.cend(), [](QChar c) {
            return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                   (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        });
    return plain ? QStringLiteral("probe.") + suffix : QStringLiteral("probe");
}

double to_duration(const QRegularExpressionMatch& match)
{
    const double hours = match.captured(1).toDouble();
    const double minutes = match.captured(2).toDouble();
    const double seconds = match.captured(3).toDouble();
    const double total = hours * 3600.0 + minutes * 60.0 + seconds;
    return std::isfinite(total) ? total : 0.0;
}

} // namespace

double parse_ffmpeg_duration_report(const QByteArray& report, const QString& input_name)
{
    // ffmpeg describes the first input in a block that opens with "Input #0"; the
    // container's length is the block's one line that begins with exactly two spaces and
    // "Duration:". Tag values are continued on lines indented further, so a value cannot
    // start such a line; a tag's name is printed as it is, so a name holding a line break
    // can, and then the block has two such lines: which is ffmpeg's own cannot be told,
    // and the length counts as unknown (0) rather than as whatever the file claims.
    // Built per call: hover workers probe at the same time as the main thread.
    const QRegularExpression own_line(
        QStringLiteral("^  Duration:[ \\t]*([0-9]+):([0-9]+):([0-9]+(?:\\.[0-9]+)?)"));
    // Bytes that are not UTF-8 (a file name in another encoding) do not matter here.
    QString text = QString::fromUtf8(report).remove(QChar::ReplacementCharacter);
    if (!input_name.isEmpty()) {
        // The input's header repeats its name, which may hold line breaks of its own; only
        // that one place is cut, so a name such as "5" leaves the figures alone.
        QString name = input_name;
        name.remove(QChar::ReplacementCharacter); // as in the text
        const QString quoted = QStringLiteral(" from '%1':").arg(name);
        const qsizetype at = text.indexOf(quoted);
        if (at >= 0) {
            text.remove(at, quoted.size());
        }
    }
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const bool has_inputs = std::any_of(lines.cbegin(), lines.cend(), [](const QString& line) {
        return line.startsWith(QLatin1String("Input #"));
    });
    if (!has_inputs) {
        // A bare fragment of a report, without any input header: its first line that
        // opens with the field counts.
        const QRegularExpression bare_line(
            QStringLiteral("^[ \\t]*Duration:\\s*([0-9]+):([0-9]+):([0-9]+(?:\\.[0-9]+)?)"),
            QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = bare_line.match(text);
        return match.hasMatch() ? to_duration(match) : 0.0;
    }
    bool in_first_input = false;
    QStringList candidates;
    for (const QString& line : lines) {
        if (!in_first_input) {
            in_first_input = line.startsWith(QLatin1String("Input #0,")) || line == QLatin1String("Input #0");
            continue;
        }
        if (line.startsWith(QLatin1String("Input #")) || line.startsWith(QLatin1String("Output #"))) {
            break; // the block has ended
        }
        if (line.startsWith(QLatin1String("  Duration:"))) {
            candidates.append(line);
        }
    }
    if (candidates.size() != 1) {
        return 0.0;
    }
    // "N/A" when the input has no length.
    const QRegularExpressionMatch match = own_line.match(candidates.first());
    return match.hasMatch() ? to_duration(match) : 0.0;
}

double parse_ffprobe_duration_json(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return 0.0;
    }
    // ffprobe writes the length as a text; a number is taken too. A stream without a length
    // has no "duration" at all.
    const QJsonValue value =
        document.object().value(QLatin1String("format")).toObject().value(QLatin1String("duration"));
    bool ok = false;
    double seconds = 0.0;
    if (value.isString()) {
        seconds = value.toString().trimmed().toDouble(&ok);
    } else if (value.isDouble()) {
        seconds = value.toDouble();
        ok = true;
    }
    return ok && std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
}

namespace {

// ffprobe answers with the container's length alone, in JSON: nothing the file holds (tags,
// its name) is printed, so nothing in it can pass for the length.
DurationProbe probe_with_ffprobe(const QString& exe, const QString& video_path)
{
    ProcessOptions options;
    options.capture_stdout = true;
    options.timeout_seconds = probe_time_limit.load();
    const ProcessResult result = orvela_subprocess_run(
        {exe, QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
         QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("json"),
         ffmpeg_input_argument(video_path)},
        options);
    if (!result.started || result.timed_out || result.cancelled || result.crashed) {
        return {};
    }
    return {parse_ffprobe_duration_json(result.stdout_data), true};
}

// Without ffprobe: ffmpeg's report on the file, read by parse_ffmpeg_duration_report.
DurationProbe probe_with_ffmpeg_report(const QString& exe, const QString& video_path)
{
    ProcessOptions options;
    options.capture_stderr = true;
    options.timeout_seconds = probe_time_limit.load();
    QString input = ffmpeg_input_argument(video_path);
    // The process id in the name lets a later start remove what a killed run left.
    QTemporaryDir private_dir(QDir::temp().filePath(
        QStringLiteral("orvela-probe-%1-XXXXXX").arg(QCoreApplication::applicationPid())));
    if (private_dir.isValid()) {
        const QString link = private_dir.filePath(plain_probe_name(video_path));
        if (QFile::link(input, link)) {
            input = link;
        }
    }
    // ffmpeg ends with an error status here (no output is named); only its report counts.
    const ProcessResult result = orvela_subprocess_run({exe, QStringLiteral("-i"), input}, options);
    if (!result.started || result.timed_out || result.cancelled) {
        return {};
    }
    return {parse_ffmpeg_duration_report(result.stderr_data, input), true};
}

} // namespace

void set_video_duration_time_limit(double seconds)
{
    probe_time_limit.store(seconds > 0.0 ? seconds : kProbeTimeoutSeconds);
}

double get_video_duration_seconds(const QString& video_path)
{
    return probe_video_duration(video_path).seconds;
}

DurationProbe probe_video_duration(const QString& video_path)
{
    if (video_path.isEmpty() || !QFileInfo(video_path).isFile()) {
        return {};
    }
    const QString ffprobe = get_ffprobe_exe();
    if (!ffprobe.isEmpty()) {
        return probe_with_ffprobe(ffprobe, video_path);
    }
    const QString ffmpeg = get_ffmpeg_exe();
    return ffmpeg.isEmpty() ? DurationProbe{} : probe_with_ffmpeg_report(ffmpeg, video_path);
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
