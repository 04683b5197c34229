#include "playback/audio_stream_report.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include "app/process_launcher.h"
#include "media/ffmpeg_locator.h"
#include "media/language_names.h"

namespace orvela {

namespace {

// ffmpeg only opens the file and prints what it found; a few seconds is plenty even on a
// slow network share.
constexpr double kReportTimeoutSeconds = 15.0;

int indent_of(const QString& line)
{
    int n = 0;
    while (n < line.size() && line.at(n).isSpace()) {
        ++n;
    }
    return n;
}

QString clean_language_tag(const QString& tag)
{
    const QString code = tag.trimmed().toLower();
    if (code.isEmpty() || code == QLatin1String("und") || code == QLatin1String("mis") ||
        code == QLatin1String("zxx") || code == QLatin1String("mul")) {
        return QString();
    }
    return tag.trimmed();
}

// One stream of the report, of any kind.
struct ReportedStream {
    int index = -1;
    QString kind; // "Audio", "Subtitle", "Video"…
    QString codec;
    QString language;
    QString title;
    bool forced = false;
    bool hearing_impaired = false;
};

QList<ReportedStream> parse_stream_report(const QByteArray& report, const QString& input_name);

// Subtitle codecs that carry pictures, not text.
bool is_image_subtitle_codec(const QString& codec)
{
    return codec == QLatin1String("hdmv_pgs_subtitle") || codec == QLatin1String("dvd_subtitle") ||
           codec == QLatin1String("dvb_subtitle") || codec == QLatin1String("xsub") ||
           codec == QLatin1String("dvb_teletext") || codec == QLatin1String("pgssub");
}

} // namespace

QList<AudioStreamInfo> parse_audio_stream_report(const QByteArray& report, const QString& input_name)
{
    QList<AudioStreamInfo> audio;
    for (const ReportedStream& stream : parse_stream_report(report, input_name)) {
        if (stream.kind == QLatin1String("Audio")) {
            audio << AudioStreamInfo{stream.index, stream.language, stream.title};
        }
    }
    return audio;
}

QList<SubtitleTrack> parse_subtitle_stream_report(const QByteArray& report, const QString& input_name)
{
    QList<SubtitleTrack> tracks;
    for (const ReportedStream& stream : parse_stream_report(report, input_name)) {
        if (stream.kind != QLatin1String("Subtitle")) {
            continue;
        }
        SubtitleTrack track;
        track.source = SubtitleTrack::Source::Embedded;
        track.path = input_name;
        track.stream_index = stream.index;
        track.codec = stream.codec;
        track.language = language_code(stream.language);
        track.title = stream.title;
        track.forced = stream.forced;
        track.sdh = stream.hearing_impaired;
        track.image = is_image_subtitle_codec(stream.codec);
        tracks << track;
    }
    return tracks;
}

namespace {

QList<ReportedStream> parse_stream_report(const QByteArray& report, const QString& input_name)
{
    // "  Stream #0:1(fre): Audio: aac ...", "  Stream #0:1[0x2](eng): Audio: ...",
    // "  Stream #0:2: Audio: ..." (no language).
    // The codec follows the kind; dispositions close the line: "... (default) (forced)".
    static const QRegularExpression stream_pattern(QStringLiteral(
        "^\\s*Stream #0:(\\d+)(?:\\[[^\\]]*\\])?(?:\\(([^)]*)\\))?:\\s*(\\w+):\\s*([\\w-]*)(.*)$"));
    static const QRegularExpression tag_pattern(QStringLiteral("^\\s*([^:]+?)\\s*:\\s?(.*)$"));
    static const QRegularExpression continuation_pattern(QStringLiteral("^\\s*:\\s?(.*)$"));
    static const QRegularExpression other_input_pattern(QStringLiteral("^\\s*(Input|Output) #"));

    QString text = QString::fromUtf8(report);
    if (!input_name.isEmpty()) {
        // The report repeats the input's name, which may hold line breaks (or a fake stream
        // line) of its own: drop that echo, and only that one.
        text.replace(QStringLiteral("from '%1':").arg(input_name), QStringLiteral("from '':"));
    }
    const QStringList lines = text.split(QLatin1Char('\n'));

    QList<ReportedStream> streams;
    bool in_first_input = false;
    bool seen_input = false;
    // Where the stream being read sits in `streams` (-1: none).
    int current = -1;
    int stream_indent = 0;
    bool in_title = false;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        if (other_input_pattern.match(line).hasMatch()) {
            // Only input #0 is the file; an output section never follows "-i" alone, but a
            // second input would list its own streams.
            in_first_input = !seen_input && line.trimmed().startsWith(QLatin1String("Input #0"));
            seen_input = true;
            current = -1;
            continue;
        }
        if (!in_first_input) {
            continue;
        }
        const QRegularExpressionMatch stream = stream_pattern.match(line);
        if (stream.hasMatch()) {
            in_title = false;
            current = -1;
            stream_indent = indent_of(line);
            ReportedStream info;
            info.index = stream.captured(1).toInt();
            info.kind = stream.captured(3);
            info.codec = stream.captured(4);
            info.language = clean_language_tag(stream.captured(2));
            info.forced = stream.captured(5).contains(QLatin1String("(forced)"));
            info.hearing_impaired = stream.captured(5).contains(QLatin1String("(hearing impaired)"));
            streams << info;
            current = int(streams.size()) - 1;
            continue;
        }
        if (current < 0) {
            continue;
        }
        if (line.trimmed().isEmpty() || indent_of(line) <= stream_indent) {
            // Back at the stream's own level (a chapter list, a new section): its block is over.
            current = -1;
            in_title = false;
            continue;
        }
        if (in_title) {
            const QRegularExpressionMatch more = continuation_pattern.match(line);
            if (more.hasMatch()) {
                // A title over several lines: ffmpeg continues it with an empty key.
                streams[current].title += QLatin1Char(' ') + more.captured(1).trimmed();
                continue;
            }
            in_title = false;
        }
        const QRegularExpressionMatch tag = tag_pattern.match(line);
        if (tag.hasMatch() && tag.captured(1).compare(QLatin1String("title"), Qt::CaseInsensitive) == 0 &&
            streams[current].title.isEmpty()) {
            streams[current].title = tag.captured(2).trimmed();
            in_title = true;
        }
    }
    return streams;
}

} // namespace

QList<AudioStreamInfo> read_audio_stream_report(const QString& path)
{
    return read_media_stream_report(path).audio;
}

MediaStreamReport read_media_stream_report(const QString& path)
{
    const QString ffmpeg = get_ffmpeg_exe();
    if (ffmpeg.isEmpty() || path.isEmpty()) {
        return {};
    }
    ProcessOptions options;
    options.capture_stderr = true;
    options.timeout_seconds = kReportTimeoutSeconds;
    // Without an output ffmpeg exits with an error after printing the report: that is the
    // expected ending, so the exit status is not checked.
    const ProcessResult result =
        orvela_subprocess_run({ffmpeg, QStringLiteral("-hide_banner"), QStringLiteral("-i"), path}, options);
    if (!result.started || result.timed_out) {
        return {};
    }
    return MediaStreamReport{parse_audio_stream_report(result.stderr_data, path),
                             parse_subtitle_stream_report(result.stderr_data, path)};
}

QString audio_language_name(const QString& code)
{
    const QString tag = clean_language_tag(code);
    if (tag.isEmpty()) {
        return QString();
    }
    const QLocale::Language language = QLocale::codeToLanguage(tag.toLower());
    if (language == QLocale::AnyLanguage || language == QLocale::C) {
        return tag;
    }
    return french_language_name(language);
}

} // namespace orvela
