// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/media_probe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/process_launcher.h"
#include "media/ffmpeg_locator.h"
#include "media/frame_grab.h"

namespace orvela {

namespace {

// ffprobe reads the headers only; a slow share still answers well within this.
constexpr double kProbeTimeoutSeconds = 15.0;
// Beyond any real picture: a damaged size reads as none.
constexpr int kLargestSide = 1 << 16;

// ffprobe writes most figures as numbers, a few as text ("1.500000"); both are read.
double number_of(const QJsonValue& value, double fallback = 0.0)
{
    // Stays at the fallback for a missing field, a boolean, an object or null, since neither
    // branch below takes them.
    double number = fallback;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        number = value.toString().toDouble(&ok);
        if (!ok) {
            number = fallback;
        }
    }
    // Text such as "inf" or "nan" converts without an error, and would slip through later range
    // comparisons or break the rounding to an integer.
    return std::isfinite(number) ? number : fallback;
}

// The range is tested before the cast, because converting a double that does not fit in an int is
// undefined in C++. The bounds are inclusive and a fraction is cut off, not rounded. The fallback
// may lie outside the range: a missing stream index reads as -1, fails the lower bound of 0 and
// comes back as -1.
int whole_number(const QJsonValue& value, int lowest, int highest, int fallback)
{
    const double number = number_of(value, double(fallback));
    if (number < double(lowest) || number > double(highest)) {
        return fallback;
    }
    return int(number);
}

QString text_of(const QJsonValue& value)
{
    return value.isString() ? value.toString().trimmed() : QString();
}

// "16:9", "24000/1001": the two figures, both above 0, else none.
bool ratio_of(const QString& text, QChar separator, int& num, int& den)
{
    // Exactly two parts are required, so "16:9:1" fails, and "N/A" split at the slash fails later
    // on its letters.
    const QStringList parts = text.split(separator);
    if (parts.size() != 2) {
        return false;
    }
    bool num_ok = false, den_ok = false;
    const int n = parts.at(0).toInt(&num_ok);
    const int d = parts.at(1).toInt(&den_ok);
    if (!num_ok || !den_ok || n <= 0 || d <= 0) {
        return false;
    }
    // The outputs are written only once both figures are accepted; callers rely on their own
    // starting values surviving a failure.
    num = n;
    den = d;
    return true;
}

// The four codes are the ISO 639-2 ones for undetermined, uncoded, no linguistic content and
// multiple languages: none of them names a language to show. The comparison ignores case, but the
// tag is returned as the file wrote it.
QString clean_language_tag(const QString& tag)
{
    const QString code = tag.toLower();
    if (code.isEmpty() || code == QLatin1String("und") || code == QLatin1String("mis") ||
        code == QLatin1String("zxx") || code == QLatin1String("mul")) {
        return QString();
    }
    return tag;
}

// An absent entry counts as 0 and so as not set.
bool flag(const QJsonObject& disposition, const char* name)
{
    return number_of(disposition.value(QLatin1String(name))) >= 1.0;
}

// The clockwise turn of the picture: the display matrix's rotation (counter-clockwise in
// ffprobe's answer), else the older "rotate" tag (clockwise); rounded to a quarter turn.
int rotation_of(const QJsonObject& stream)
{
    double clockwise = 0.0;
    bool found = false;
    for (const QJsonValue& item : stream.value(QLatin1String("side_data_list")).toArray()) {
        const QJsonObject side = item.toObject();
        if (side.contains(QLatin1String("rotation"))) {
            clockwise = -number_of(side.value(QLatin1String("rotation")));
            found = true;
            // The first rotation found settles it, even one of 0: the "rotate" tag is then not
            // consulted, so the two sources are never added together.
            break;
        }
    }
    if (!found) {
        clockwise = number_of(stream.value(QLatin1String("tags")).toObject().value(QLatin1String("rotate")));
    }
    // An absurd angle counts as no turn, which also keeps the rounded quotient within an int.
    if (std::abs(clockwise) > 1.0e6) {
        return 0;
    }
    // The remainder of a negative number is negative in C++, hence the added 4. A matrix rotation
    // of 90 gives clockwise -90, quarter -1, then 3, so 270; a rotation of -90 gives 90.
    const int quarter = int(std::lround(clockwise / 90.0));
    return ((quarter % 4) + 4) % 4 * 90;
}

// Fields that do not apply to the stream's kind keep the defaults of ProbedStream, so a width of 0
// on an audio stream is normal.
ProbedStream stream_of(const QJsonObject& object)
{
    ProbedStream stream;
    stream.index = whole_number(object.value(QLatin1String("index")), 0, std::numeric_limits<int>::max(), -1);
    stream.kind = text_of(object.value(QLatin1String("codec_type")));
    stream.codec = text_of(object.value(QLatin1String("codec_name")));
    const QJsonObject tags = object.value(QLatin1String("tags")).toObject();
    // Matroska writes "language", some muxers "LANGUAGE".
    for (auto it = tags.constBegin(); it != tags.constEnd(); ++it) {
        // The isEmpty() test keeps the first usable value when the key occurs in several
        // spellings. A tag of "und" is cleaned to empty, so another spelling can still fill the
        // language.
        if (it.key().compare(QLatin1String("language"), Qt::CaseInsensitive) == 0 &&
            stream.language.isEmpty()) {
            stream.language = clean_language_tag(text_of(it.value()));
        } else if (it.key().compare(QLatin1String("title"), Qt::CaseInsensitive) == 0 &&
                   stream.title.isEmpty()) {
            stream.title = text_of(it.value()).simplified();
        }
    }
    const QJsonObject disposition = object.value(QLatin1String("disposition")).toObject();
    stream.is_default = flag(disposition, "default");
    stream.forced = flag(disposition, "forced");
    stream.hearing_impaired = flag(disposition, "hearing_impaired");
    stream.attached_picture = flag(disposition, "attached_pic");

    if (stream.kind == QLatin1String("video")) {
        stream.width = whole_number(object.value(QLatin1String("width")), 0, kLargestSide, 0);
        stream.height = whole_number(object.value(QLatin1String("height")), 0, kLargestSide, 0);
        // A ratio outside 0.1 to 10 is treated as damage and leaves the stream at 1:1, as does
        // "0:1", which ratio_of() refuses. The cast to double matters: in whole numbers 8:9 would
        // divide to 0 and be dropped.
        int num = 1, den = 1;
        if (ratio_of(text_of(object.value(QLatin1String("sample_aspect_ratio"))), QLatin1Char(':'), num,
                     den) &&
            double(num) / den > 0.1 && double(num) / den < 10.0) {
            stream.sar_num = num;
            stream.sar_den = den;
        }
        stream.rotation = rotation_of(object);
        stream.pixel_format = text_of(object.value(QLatin1String("pix_fmt")));
        stream.color_transfer = text_of(object.value(QLatin1String("color_transfer")));
        stream.color_primaries = text_of(object.value(QLatin1String("color_primaries")));
        stream.field_order = text_of(object.value(QLatin1String("field_order")));
        // The average rate is preferred; when it is "0/0", ratio_of() refuses it and the second
        // field is tried. "24000/1001" gives about 23.976. The denominator cannot be 0 inside the
        // branch, since ratio_of() succeeds only with both figures above 0.
        int rate_num = 0, rate_den = 0;
        if (ratio_of(text_of(object.value(QLatin1String("avg_frame_rate"))), QLatin1Char('/'), rate_num,
                     rate_den) ||
            ratio_of(text_of(object.value(QLatin1String("r_frame_rate"))), QLatin1Char('/'), rate_num,
                     rate_den)) {
            stream.frame_rate = double(rate_num) / rate_den;
        }
    } else if (stream.kind == QLatin1String("audio")) {
        stream.channels = whole_number(object.value(QLatin1String("channels")), 0, 1024, 0);
    }
    return stream;
}

} // namespace

// A width of 720 with a 64:45 ratio shows at 1024. The product is made in double because a large
// width times a large ratio figure could overflow an int.
int ProbedStream::display_width() const
{
    if (sar_den <= 0) {
        return width;
    }
    return int(std::lround(double(width) * sar_num / sar_den));
}

// An unknown order counts as not interlaced; any other value than the two named here, "tt" for
// example, counts as interlaced.
bool ProbedStream::interlaced() const
{
    return !field_order.isEmpty() && field_order != QLatin1String("progressive") &&
           field_order != QLatin1String("unknown");
}

// Returns copies, and for "video" this includes cover pictures, which main_video() leaves out.
QList<ProbedStream> MediaProbe::of_kind(const QString& kind) const
{
    QList<ProbedStream> found;
    std::copy_if(streams.cbegin(), streams.cend(), std::back_inserter(found),
                 [&kind](const ProbedStream& stream) { return stream.kind == kind; });
    return found;
}

// The pointer leads into this probe's own list: it must not outlive the probe, nor be kept across
// a change to the streams.
const ProbedStream* MediaProbe::main_video() const
{
    const auto it = std::find_if(streams.cbegin(), streams.cend(), [](const ProbedStream& stream) {
        return stream.kind == QLatin1String("video") && !stream.attached_picture;
    });
    return it == streams.cend() ? nullptr : &*it;
}

MediaProbe parse_media_probe_json(const QByteArray& json)
{
    MediaProbe probe;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return probe;
    }
    const QJsonObject root = document.object();
    const QJsonValue streams = root.value(QLatin1String("streams"));
    const QJsonValue chapters = root.value(QLatin1String("chapters"));
    // One of the two arrays is enough, even an empty one. A bare "{}" has neither and stays
    // unread, which is how callers tell it from a file without streams.
    if (!streams.isArray() && !chapters.isArray()) {
        return probe;
    }
    probe.read = true;
    probe.container =
        text_of(root.value(QLatin1String("format")).toObject().value(QLatin1String("format_name")));
    for (const QJsonValue& item : streams.toArray()) {
        if (item.isObject()) {
            probe.streams << stream_of(item.toObject());
        }
    }
    for (const QJsonValue& item : chapters.toArray()) {
        const QJsonObject object = item.toObject();
        ProbedChapter chapter;
        // The -1 fallback marks a missing time, since 0 is a valid start; a missing start is then
        // dropped by the next test.
        chapter.start_seconds = number_of(object.value(QLatin1String("start_time")), -1.0);
        chapter.end_seconds = number_of(object.value(QLatin1String("end_time")), -1.0);
        if (chapter.start_seconds < 0.0 || chapter.start_seconds > 1.0e9) {
            continue; // a chapter with no place in the film
        }
        // A missing or earlier end is raised to the start, giving a chapter of zero length: start
        // 60 with no end gives 60 to 60. The test above must come first, because std::clamp needs
        // its lower bound not to exceed the upper one.
        chapter.end_seconds = std::clamp(chapter.end_seconds, chapter.start_seconds, 1.0e9);
        chapter.title = text_of(object.value(QLatin1String("tags")).toObject().value(QLatin1String("title")))
                            .simplified();
        probe.chapters << chapter;
    }
    // Stable, so chapters sharing a start time stay in file order.
    std::stable_sort(
        probe.chapters.begin(), probe.chapters.end(),
        [](const ProbedChapter& a, const ProbedChapter& b) { return a.start_seconds < b.start_seconds; });
    return probe;
}

// The whole name must match a row, which is why a comma-joined container list has a row of its
// own. An unlisted "pcm_s16le" comes back as "PCM_S16LE".
QString media_format_display_name(const QString& ffprobe_name)
{
    struct Known {
        const char* name;
        const char* shown;
    };
    static constexpr Known kKnown[] = {
        {"h264", "H.264"},
        {"hevc", "HEVC (H.265)"},
        {"av1", "AV1"},
        {"vp8", "VP8"},
        {"vp9", "VP9"},
        {"mpeg1video", "MPEG-1"},
        {"mpeg2video", "MPEG-2"},
        {"mpeg4", "MPEG-4 (XviD/DivX)"},
        {"msmpeg4v3", "DivX 3"},
        {"mjpeg", "Motion JPEG"},
        {"vc1", "VC-1"},
        {"wmv3", "WMV 9"},
        {"theora", "Theora"},
        {"prores", "ProRes"},
        {"dnxhd", "DNxHD"},
        {"aac", "AAC"},
        {"ac3", "AC-3 (Dolby Digital)"},
        {"eac3", "E-AC-3 (Dolby Digital Plus)"},
        {"truehd", "Dolby TrueHD"},
        {"dts", "DTS"},
        {"mp3", "MP3"},
        {"mp2", "MPEG audio (MP2)"},
        {"opus", "Opus"},
        {"vorbis", "Vorbis"},
        {"flac", "FLAC"},
        {"mpegts", "MPEG-TS"},
        {"matroska", "Matroska"},
        {"matroska,webm", "Matroska"},
        {"webm", "WebM"},
        {"avi", "AVI"},
        {"mov,mp4,m4a,3gp,3g2,mj2", "MP4"},
        {"mpeg", "MPEG-PS"},
        {"asf", "ASF (WMV)"},
        {"flv", "FLV"},
        {"ogg", "Ogg"},
    };
    const QString name = ffprobe_name.trimmed().toLower();
    for (const Known& known : kKnown) {
        if (name == QLatin1String(known.name)) {
            return QString::fromUtf8(known.shown);
        }
    }
    return ffprobe_name.trimmed().toUpper();
}

MediaProbe read_media_probe(const QString& path)
{
    const QString ffprobe = get_ffprobe_exe();
    if (ffprobe.isEmpty() || path.isEmpty()) {
        return {};
    }
    ProcessOptions options;
    // The JSON is read from standard output, so without the capture the parser would have nothing
    // to read.
    options.capture_stdout = true;
    options.timeout_seconds = kProbeTimeoutSeconds;
    const ProcessResult result = orvela_subprocess_run(
        {ffprobe, QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"),
         QStringLiteral("-show_streams"), QStringLiteral("-show_chapters"), QStringLiteral("-of"),
         QStringLiteral("json"), ffmpeg_input_argument(path)},
        options);
    // Output from a run that was cut short could stop in the middle of the JSON, so it is not
    // parsed. For a run that ended by itself, the parser decides from the output whether there is
    // an answer.
    if (!result.started || result.timed_out || result.cancelled || result.crashed) {
        return {};
    }
    return parse_media_probe_json(result.stdout_data);
}

} // namespace orvela
