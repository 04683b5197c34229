#include "playback/audio_stream_report.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include "app/process_launcher.h"
#include "media/ffmpeg_locator.h"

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

} // namespace

QList<AudioStreamInfo> parse_audio_stream_report(const QByteArray& report, const QString& input_name)
{
    // "  Stream #0:1(fre): Audio: aac ...", "  Stream #0:1[0x2](eng): Audio: ...",
    // "  Stream #0:2: Audio: ..." (no language).
    static const QRegularExpression stream_pattern(
        QStringLiteral("^\\s*Stream #0:(\\d+)(?:\\[[^\\]]*\\])?(?:\\(([^)]*)\\))?:\\s*(\\w+):"));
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

    QList<AudioStreamInfo> streams;
    bool in_first_input = false;
    bool seen_input = false;
    // Where the stream being read sits in `streams` (-1: not an audio stream, or none).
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
            if (stream.captured(3) == QLatin1String("Audio")) {
                AudioStreamInfo info;
                info.index = stream.captured(1).toInt();
                info.language = clean_language_tag(stream.captured(2));
                streams << info;
                current = int(streams.size()) - 1;
            }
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

QList<AudioStreamInfo> read_audio_stream_report(const QString& path)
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
    return parse_audio_stream_report(result.stderr_data, path);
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

QString french_language_name(QLocale::Language language)
{
    struct Name {
        QLocale::Language language;
        const char* name;
    };
    // The languages films and series are dubbed or subtitled in most often.
    static constexpr Name kNames[] = {
        {QLocale::Afrikaans, "Afrikaans"},
        {QLocale::Albanian, "Albanais"},
        {QLocale::Arabic, "Arabe"},
        {QLocale::Armenian, "Arménien"},
        {QLocale::Basque, "Basque"},
        {QLocale::Bengali, "Bengali"},
        {QLocale::Breton, "Breton"},
        {QLocale::Bulgarian, "Bulgare"},
        {QLocale::Cantonese, "Cantonais"},
        {QLocale::Catalan, "Catalan"},
        {QLocale::Chinese, "Chinois"},
        {QLocale::Corsican, "Corse"},
        {QLocale::Croatian, "Croate"},
        {QLocale::Czech, "Tchèque"},
        {QLocale::Danish, "Danois"},
        {QLocale::Dutch, "Néerlandais"},
        {QLocale::English, "Anglais"},
        {QLocale::Esperanto, "Espéranto"},
        {QLocale::Estonian, "Estonien"},
        {QLocale::Filipino, "Filipino"},
        {QLocale::Finnish, "Finnois"},
        {QLocale::French, "Français"},
        {QLocale::Galician, "Galicien"},
        {QLocale::Georgian, "Géorgien"},
        {QLocale::German, "Allemand"},
        {QLocale::Greek, "Grec"},
        {QLocale::Hebrew, "Hébreu"},
        {QLocale::Hindi, "Hindi"},
        {QLocale::Hungarian, "Hongrois"},
        {QLocale::Icelandic, "Islandais"},
        {QLocale::Indonesian, "Indonésien"},
        {QLocale::Irish, "Irlandais"},
        {QLocale::Italian, "Italien"},
        {QLocale::Japanese, "Japonais"},
        {QLocale::Korean, "Coréen"},
        {QLocale::Latin, "Latin"},
        {QLocale::Latvian, "Letton"},
        {QLocale::Lithuanian, "Lituanien"},
        {QLocale::Luxembourgish, "Luxembourgeois"},
        {QLocale::Malay, "Malais"},

        {QLocale::NorwegianBokmal, "Norvégien"},
        {QLocale::NorwegianNynorsk, "Norvégien"},
        {QLocale::Occitan, "Occitan"},
        {QLocale::Persian, "Persan"},
        {QLocale::Polish, "Polonais"},
        {QLocale::Portuguese, "Portugais"},
        {QLocale::Romanian, "Roumain"},
        {QLocale::Russian, "Russe"},
        {QLocale::Serbian, "Serbe"},
        {QLocale::Slovak, "Slovaque"},
        {QLocale::Slovenian, "Slovène"},
        {QLocale::Spanish, "Espagnol"},
        {QLocale::Swedish, "Suédois"},
        {QLocale::Tamil, "Tamoul"},
        {QLocale::Thai, "Thaï"},
        {QLocale::Turkish, "Turc"},
        {QLocale::Ukrainian, "Ukrainien"},
        {QLocale::Urdu, "Ourdou"},
        {QLocale::Vietnamese, "Vietnamien"},
        {QLocale::Welsh, "Gallois"},
    };
    if (language == QLocale::AnyLanguage || language == QLocale::C) {
        return QString();
    }
    for (const Name& entry : kNames) {
        if (entry.language == language) {
            return QString::fromUtf8(entry.name);
        }
    }
    return QLocale::languageToString(language);
}

} // namespace orvela
