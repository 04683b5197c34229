// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/subtitle_cues.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringTokenizer>

#include <uchardet.h>

#include <algorithm>
#include <optional>

#include "app/logging.h"

namespace orvela {

namespace {

QString decode_with(const QByteArray& bytes, QStringConverter::Encoding encoding, qsizetype skip)
{
    QStringDecoder decoder(encoding);
    return decoder(QByteArrayView(bytes).sliced(skip));
}

// UTF-16 without a byte-order mark: ASCII text leaves every other byte zero.
std::optional<QStringConverter::Encoding> utf16_by_zeros(const QByteArray& bytes)
{
    const qsizetype n = std::min<qsizetype>(bytes.size(), 4096) & ~qsizetype(1);
    if (n < 8) {
        return std::nullopt;
    }
    qsizetype even_zeros = 0;
    qsizetype odd_zeros = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        even_zeros += bytes.at(i) == 0;
        odd_zeros += bytes.at(i + 1) == 0;
    }
    const qsizetype pairs = n / 2;
    if (odd_zeros * 10 > pairs * 7 && even_zeros * 10 < pairs) {
        return QStringConverter::Utf16LE;
    }
    if (even_zeros * 10 > pairs * 7 && odd_zeros * 10 < pairs) {
        return QStringConverter::Utf16BE;
    }
    return std::nullopt;
}

// True when bytes are well-formed UTF-8. Stops at the first fault: a Windows-1252 file is
// told from its first accented letter instead of after decoding all of it.
bool is_utf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        int follow = 0;
        unsigned int code = 0;
        if ((*p & 0xE0) == 0xC0) {
            follow = 1;
            code = *p & 0x1F;
        } else if ((*p & 0xF0) == 0xE0) {
            follow = 2;
            code = *p & 0x0F;
        } else if ((*p & 0xF8) == 0xF0) {
            follow = 3;
            code = *p & 0x07;
        } else {
            return false;
        }
        if (end - p <= follow) {
            return false;
        }
        for (int i = 1; i <= follow; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and code points past Unicode are not UTF-8.
        constexpr unsigned int kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[follow] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        p += follow + 1;
    }
    return true;
}

QString detected_charset(const QByteArray& bytes)
{
    uchardet_t detector = uchardet_new();
    if (!detector) {
        return QString();
    }
    // Only the lines with a byte past ASCII tell one charset from another: the detector reads
    // those, up to 64 KiB of them, rather than the counters and times around them.
    constexpr qsizetype kSample = 64 * 1024;
    QByteArray sample;
    sample.reserve(kSample + 256);
    const QByteArrayView all(bytes);
    for (qsizetype start = 0; start < all.size() && sample.size() < kSample;) {
        qsizetype end = all.indexOf('\n', start);
        end = end < 0 ? all.size() : end + 1;
        const QByteArrayView line = all.sliced(start, end - start);
        if (std::any_of(line.cbegin(), line.cend(), [](char c) { return (c & 0x80) != 0; })) {
            sample += line;
        }
        start = end;
    }
    QString charset;
    if (!sample.isEmpty() && uchardet_handle_data(detector, sample.constData(), size_t(sample.size())) == 0) {
        uchardet_data_end(detector);
        charset = QString::fromLatin1(uchardet_get_charset(detector));
    }
    uchardet_delete(detector);
    return charset;
}

// Reads up to max_digits ASCII digits at pos; how many were read, their value in *value.
int read_digits(QStringView text, qsizetype& pos, int max_digits, qint64* value)
{
    int n = 0;
    *value = 0;
    while (pos < text.size() && n < max_digits && text[pos] >= QLatin1Char('0') &&
           text[pos] <= QLatin1Char('9')) {
        *value = *value * 10 + (text[pos].unicode() - '0');
        ++pos;
        ++n;
    }
    return n;
}

// "01:02:03,456", "01:02:03.456", "02:03.456" (WebVTT leaves out the hours), "1:02:03,4";
// -1 when the text at pos is no such time.
qint64 read_time(QStringView text, qsizetype& pos)
{
    qint64 parts[3] = {0, 0, 0};
    int count = 0;
    for (;;) {
        qint64 value = 0;
        if (count == 3 || read_digits(text, pos, 3, &value) == 0) {
            return -1;
        }
        parts[count++] = value;
        if (pos < text.size() && text[pos] == QLatin1Char(':')) {
            ++pos;
            continue;
        }
        break;
    }
    if (count < 2 || pos >= text.size() || (text[pos] != QLatin1Char(',') && text[pos] != QLatin1Char('.'))) {
        return -1;
    }
    ++pos;
    qint64 fraction = 0;
    const int digits = read_digits(text, pos, 3, &fraction);
    if (digits == 0) {
        return -1;
    }
    // A fraction of one or two digits is tenths or hundredths: ",5" is half a second.
    for (int i = digits; i < 3; ++i) {
        fraction *= 10;
    }
    const qint64 hours = count == 3 ? parts[0] : 0;
    const qint64 minutes = parts[count - 2];
    const qint64 seconds = parts[count - 1];
    if (minutes > 59 || seconds > 59) {
        return -1;
    }
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + fraction;
}

void skip_spaces(QStringView text, qsizetype& pos)
{
    while (pos < text.size() && text[pos].isSpace()) {
        ++pos;
    }
}

// A cue's time line, "start --> end", maybe with WebVTT settings after a space: the two
// times (-1 for one that cannot be read), or no value for any other line.
std::optional<std::pair<qint64, qint64>> read_time_line(QStringView line)
{
    // "-->" looked for by its first character: most lines are text, and have no "-" at all.
    qsizetype arrow = -1;
    for (qsizetype dash = line.indexOf(QLatin1Char('-')); dash >= 0 && dash + 2 < line.size();
         dash = line.indexOf(QLatin1Char('-'), dash + 1)) {
        if (line[dash + 1] == QLatin1Char('-') && line[dash + 2] == QLatin1Char('>')) {
            arrow = dash;
            break;
        }
    }
    if (arrow < 0) {
        return std::nullopt;
    }
    qsizetype pos = 0;
    skip_spaces(line, pos);
    const qint64 start = read_time(line, pos);
    skip_spaces(line, pos);
    if (pos != arrow) {
        return std::nullopt;
    }
    pos += 3;
    skip_spaces(line, pos);
    const qint64 end = read_time(line, pos);
    if (start < 0 || end < 0 || (pos < line.size() && !line[pos].isSpace())) {
        return std::make_pair(qint64(-1), qint64(-1));
    }
    return std::make_pair(start, end);
}

// Where the next c is at or after a position, looked for once per stretch of the text: a
// '<' that is never closed costs one look to the end of the cue, not one per '<'.
class NextOf {
public:
    explicit NextOf(QChar c) : m_c(c) {}
    qsizetype at_or_after(QStringView text, qsizetype from)
    {
        if (m_at == kNone) {
            return -1; // none after an earlier point, so none after this one
        }
        if (m_at < from) {
            m_at = text.indexOf(m_c, from);
            if (m_at < 0) {
                m_at = kNone;
                return -1;
            }
        }
        return m_at;
    }

private:
    static constexpr qsizetype kNone = -1;
    QChar m_c;
    qsizetype m_at = -2; // not looked for yet
};

// A surrogate without its pair is no character: U+FFFD stands for it, as for any byte a
// decoder could not read.
QString paired_surrogates(QString text)
{
    const qsizetype n = text.size();
    const QChar* chars = text.constData();
    qsizetype first_bad = -1;
    for (qsizetype i = 0; i < n; ++i) {
        if (chars[i].isHighSurrogate() && i + 1 < n && chars[i + 1].isLowSurrogate()) {
            ++i;
        } else if (chars[i].isSurrogate()) {
            first_bad = i;
            break;
        }
    }
    if (first_bad < 0) {
        return text;
    }
    QChar* data = text.data();
    for (qsizetype i = first_bad; i < n; ++i) {
        if (data[i].isHighSurrogate() && i + 1 < n && data[i + 1].isLowSurrogate()) {
            ++i;
        } else if (data[i].isSurrogate()) {
            data[i] = QChar::ReplacementCharacter;
        }
    }
    return text;
}

// What was read of a file cut at the read limit, back to its last whole line: a character
// split in two would make the whole of a UTF-8 file read as Windows-1252.
QByteArray whole_lines(QByteArray bytes)
{
    const bool utf16 =
        bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || utf16_by_zeros(bytes).has_value();
    if (utf16) {
        bytes.truncate(bytes.size() & ~qsizetype(1)); // a cut pair of surrogates is mended later
        return bytes;
    }
    const qsizetype last = bytes.lastIndexOf('\n');
    if (last >= 0) {
        bytes.truncate(last + 1);
    }
    return bytes;
}

bool is_counter(QStringView line)
{
    const QStringView t = line.trimmed();
    return !t.isEmpty() && std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit(); });
}

} // namespace

namespace {

QString decoded_text(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return decode_with(bytes, QStringConverter::Utf8, 3);
    }
    if (bytes.startsWith("\xFF\xFE")) {
        return decode_with(bytes, QStringConverter::Utf16LE, 2);
    }
    if (bytes.startsWith("\xFE\xFF")) {
        return decode_with(bytes, QStringConverter::Utf16BE, 2);
    }
    if (const auto utf16 = utf16_by_zeros(bytes)) {
        return decode_with(bytes, *utf16, 0);
    }
    if (is_utf8(bytes)) {
        return QString::fromUtf8(bytes);
    }
    const QString charset = detected_charset(bytes);
    if (!charset.isEmpty() && charset.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) != 0) {
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid()) {
            return decoder(bytes);
        }
        qCDebug(lc_playback) << "no decoder for the detected charset" << charset;
    }
    QStringDecoder windows_1252("windows-1252");
    if (windows_1252.isValid()) {
        return windows_1252(bytes);
    }
    return QString::fromLatin1(bytes);
}

} // namespace

QString decode_subtitle_text(const QByteArray& bytes)
{
    return paired_surrogates(decoded_text(bytes));
}

QString subtitle_markup(const QString& raw, bool* top)
{
    QString out;
    bool at_top = false;
    // Only the first part of a huge cue is looked at; a pair of surrogates is not split.
    qsizetype n = std::min(raw.size(), SUBTITLE_CUE_RAW_LIMIT);
    if (n < raw.size() && n > 0 && raw.at(n - 1).isHighSurrogate()) {
        --n;
    }
    bool cut = n < raw.size();
    out.reserve(std::min(n, SUBTITLE_CUE_TEXT_LIMIT) + 16);
    qsizetype shown = 0; // characters of text written, an entity or a line break as one
    int tags = 0;
    NextOf next_close_angle(QLatin1Char('>'));
    NextOf next_close_brace(QLatin1Char('}'));
    const auto plain = [](QChar c) {
        switch (c.unicode()) {
        case '{':
        case '<':
        case '>':
        case '\\':
        case '\n':
        case '&':
        case '"':
            return false;
        default:
            return true;
        }
    };
    const QStringView text = QStringView(raw).first(n);
    for (qsizetype i = 0; i < n; ++i) {
        if (shown >= SUBTITLE_CUE_TEXT_LIMIT || tags > SUBTITLE_CUE_TAG_LIMIT) {
            cut = true;
            break;
        }
        // Plain text is copied a run at a time, up to what a cue shows.
        qsizetype run = i;
        while (run < n && run - i < SUBTITLE_CUE_TEXT_LIMIT - shown && plain(text[run])) {
            ++run;
        }
        if (run > i && run < n && text[run].isLowSurrogate() && text[run - 1].isHighSurrogate()) {
            --run;
        }
        if (run > i) {
            out += text.sliced(i, run - i);
            shown += run - i;
            if (run == n) {
                break;
            }
            if (plain(text[run])) {
                i = run - 1; // the limit stopped the run: the next turn cuts there
                continue;
            }
            i = run;
        }
        const QChar c = text[i];
        if (c == QLatin1Char('{') && i + 1 < n && text[i + 1] == QLatin1Char('\\')) {
            // An ASS override block ("{\an8}", "{\i1}"): only the placement is kept.
            const qsizetype close = next_close_brace.at_or_after(text, i);
            if (close > 0) {
                const QStringView block = text.sliced(i, close - i);
                at_top = at_top || block.contains(QLatin1String("\\an7")) ||
                         block.contains(QLatin1String("\\an8")) || block.contains(QLatin1String("\\an9"));
                ++tags;
                i = close;
                continue;
            }
        }
        if (c == QLatin1Char('<')) {
            const qsizetype close = next_close_angle.at_or_after(text, i);
            const QStringView inside =
                close > 0 ? text.sliced(i + 1, close - i - 1).trimmed() : QStringView();
            const bool closing = inside.startsWith(QLatin1Char('/'));
            const QStringView name = (closing ? inside.mid(1) : inside).trimmed();
            // A tag starts with a letter or "/": <i>, </b> are kept, the rest (<font>, <u>,
            // <c.x>, <v Name>, a WebVTT time) goes. "a < b" is text.
            if (!name.isEmpty() &&
                (name[0].isLetter() || (name[0].isDigit() && !closing && inside == name))) {
                if (name.compare(QLatin1String("i"), Qt::CaseInsensitive) == 0 ||
                    name.compare(QLatin1String("b"), Qt::CaseInsensitive) == 0) {
                    out += closing ? QLatin1String("</") : QLatin1String("<");
                    out += name.toString().toLower();
                    out += QLatin1Char('>');
                }
                ++tags;
                i = close;
                continue;
            }
        }
        ++shown;
        if (c == QLatin1Char('\\') && i + 1 < n &&
            (text[i + 1] == QLatin1Char('N') || text[i + 1] == QLatin1Char('n'))) {
            out += QLatin1String("<br>"); // ASS's own line break
            ++i;
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("<br>");
        } else if (c == QLatin1Char('<')) {
            out += QLatin1String("&lt;");
        } else if (c == QLatin1Char('>')) {
            out += QLatin1String("&gt;");
        } else if (c == QLatin1Char('&')) {
            out += QLatin1String("&amp;");
        } else if (c == QLatin1Char('"')) {
            out += QLatin1String("&quot;");
        } else if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else {
            out += c;
        }
    }
    if (cut) {
        out += SUBTITLE_CUT_MARK;
    }
    if (top) {
        *top = at_top;
    }
    return out;
}

QString subtitle_plain_text(const QString& fragment)
{
    QString text = fragment;
    text.replace(QLatin1String("<br>"), QLatin1String("\n"));
    for (const char* tag : {"<i>", "</i>", "<b>", "</b>"}) {
        text.remove(QLatin1String(tag));
    }
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

QList<SubtitleCue> parse_subtitle_text(const QString& text, const std::atomic<bool>* stop)
{
    QList<SubtitleCue> cues;
    // Views into the text: a film's subtitles are tens of thousands of lines.
    QList<QStringView> lines;
    lines.reserve(text.size() / 24);
    for (const QStringView line : QStringTokenizer(text, QLatin1Char('\n'))) {
        lines << (line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line);
    }
    // A cue takes four lines or so.
    cues.reserve(lines.size() / 4 + 1);
    bool in_cue = false;
    qint64 start = 0;
    qint64 end = 0;
    QString body;
    auto finish = [&] {
        if (in_cue && start >= 0 && end > start && !body.isEmpty()) {
            SubtitleCue cue;
            cue.start_ms = start;
            cue.end_ms = end;
            cue.text = subtitle_markup(body, &cue.top);
            // A cue of markup alone ("<v </i>") has nothing to show.
            if (!cue.text.isEmpty()) {
                cues.append(std::move(cue));
            }
        }
        in_cue = false;
        body.clear();
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (stop && (i & 1023) == 0 && stop->load(std::memory_order_relaxed)) {
            return cues;
        }
        const QStringView line = lines.at(i);
        if (const auto times = read_time_line(line)) {
            finish();
            in_cue = true;
            start = times->first;
            end = times->second;
            continue;
        }
        if (!in_cue) {
            continue; // a counter, a header, a note or junk between cues
        }
        if (line.trimmed().isEmpty()) {
            finish();
            continue;
        }
        // A counter straight after a cue's text, the blank line forgotten: it starts the next
        // cue, it is not text.
        if (is_counter(line) && i + 1 < lines.size() && read_time_line(lines.at(i + 1))) {
            finish();
            continue;
        }
        // Past what a cue shows, the rest of it is not kept: subtitle_markup() cuts and marks
        // a body longer than its limit.
        if (body.size() > SUBTITLE_CUE_RAW_LIMIT) {
            continue;
        }
        if (!body.isEmpty()) {
            body += QLatin1Char('\n');
        }
        body += line.first(std::min(line.size(), SUBTITLE_CUE_RAW_LIMIT + 1 - body.size()));
    }
    finish();
    return cues;
}

QList<SubtitleCue> read_subtitle_file(const QString& path, bool* cut, const std::atomic<bool>* stop)
{
    if (cut) {
        *cut = false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lc_playback) << "subtitle file not readable:" << path << file.errorString();
        return {};
    }
    QByteArray bytes = file.read(SUBTITLE_READ_LIMIT);
    const bool longer = !file.atEnd();
    if (longer) {
        qCInfo(lc_playback) << "subtitle file read up to" << SUBTITLE_READ_LIMIT << "bytes only:" << path;
        bytes = whole_lines(std::move(bytes));
    }
    if (cut) {
        *cut = longer;
    }
    if (stop && stop->load()) {
        return {};
    }
    return parse_subtitle_text(decode_subtitle_text(bytes), stop);
}

SubtitleCueList::SubtitleCueList(QList<SubtitleCue> cues) : m_cues(std::move(cues))
{
    std::stable_sort(m_cues.begin(), m_cues.end(),
                     [](const SubtitleCue& a, const SubtitleCue& b) { return a.start_ms < b.start_ms; });
    const int n = int(m_cues.size());
    if (n == 0) {
        return;
    }
    int leaves = 1;
    while (leaves < n) {
        leaves *= 2;
    }
    m_max_end.fill(-1, 2 * leaves);
    for (int i = 0; i < n; ++i) {
        m_max_end[leaves + i] = m_cues.at(i).end_ms;
    }
    for (int node = leaves - 1; node >= 1; --node) {
        m_max_end[node] = std::max(m_max_end.at(2 * node), m_max_end.at(2 * node + 1));
    }
}

void SubtitleCueList::collect(int node, int lo, int hi, int last, qint64 position_ms,
                              QList<SubtitleCue>& out) const
{
    // Nothing below this node starts in time, or everything below it has ended.
    if (lo > last || m_max_end.at(node) <= position_ms || out.size() >= MAX_SHOWN) {
        return;
    }
    if (hi - lo == 1) {
        out << m_cues.at(lo);
        return;
    }
    const int mid = (lo + hi) / 2;
    collect(2 * node, lo, mid, last, position_ms, out);
    collect(2 * node + 1, mid, hi, last, position_ms, out);
}

QList<SubtitleCue> SubtitleCueList::cues_at(qint64 position_ms) const
{
    QList<SubtitleCue> out;
    if (m_cues.isEmpty()) {
        return out;
    }
    // The last cue that has started: the ones after it cannot show.
    const auto after = std::upper_bound(m_cues.cbegin(), m_cues.cend(), position_ms,
                                        [](qint64 t, const SubtitleCue& c) { return t < c.start_ms; });
    const int last = int(after - m_cues.cbegin()) - 1;
    if (last < 0) {
        return out;
    }
    collect(1, 0, int(m_max_end.size() / 2), last, position_ms, out);
    return out;
}

} // namespace orvela
