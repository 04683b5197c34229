#include "playback/subtitle_cues.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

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

QString detected_charset(const QByteArray& bytes)
{
    uchardet_t detector = uchardet_new();
    if (!detector) {
        return QString();
    }
    QString charset;
    if (uchardet_handle_data(detector, bytes.constData(), size_t(bytes.size())) == 0) {
        uchardet_data_end(detector);
        charset = QString::fromLatin1(uchardet_get_charset(detector));
    }
    uchardet_delete(detector);
    return charset;
}

// "01:02:03,456", "01:02:03.456", "02:03.456" (WebVTT leaves out the hours), "1:02:03,4".
const QRegularExpression& time_line_pattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(?:(\\d{1,3}):)?(\\d{1,2}):(\\d{1,2})[,.](\\d{1,3})\\s*-->\\s*"
                       "(?:(\\d{1,3}):)?(\\d{1,2}):(\\d{1,2})[,.](\\d{1,3})(?:\\s.*)?$"));
    return pattern;
}

qint64 time_ms(const QRegularExpressionMatch& m, int first)
{
    const qint64 hours = m.captured(first).isEmpty() ? 0 : m.captured(first).toLongLong();
    const qint64 minutes = m.captured(first + 1).toLongLong();
    const qint64 seconds = m.captured(first + 2).toLongLong();
    // A fraction of one or two digits is tenths or hundredths: ",5" is half a second.
    QString fraction = m.captured(first + 3);
    while (fraction.size() < 3) {
        fraction += QLatin1Char('0');
    }
    if (minutes > 59 || seconds > 59) {
        return -1;
    }
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + fraction.toLongLong();
}

bool is_counter(const QString& line)
{
    const QString t = line.trimmed();
    return !t.isEmpty() && std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit(); });
}

} // namespace

QString decode_subtitle_text(const QByteArray& bytes)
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
    {
        QStringDecoder utf8(QStringConverter::Utf8);
        const QString text = utf8(bytes);
        if (!utf8.hasError()) {
            return text;
        }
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

QString subtitle_markup(const QString& raw, bool* top)
{
    // ASS override blocks ("{\an8}", "{\i1}"): only the placement is kept.
    static const QRegularExpression override_block(QStringLiteral("\\{\\\\[^}]*\\}"));
    static const QRegularExpression top_placement(QStringLiteral("\\\\an[789]"));
    static const QRegularExpression tag(QStringLiteral("<\\s*(/?)\\s*([a-zA-Z]+)[^>]*>"));
    QString text = raw;
    bool at_top = false;
    for (auto it = override_block.globalMatch(text); it.hasNext();) {
        if (top_placement.match(it.next().captured(0)).hasMatch()) {
            at_top = true;
        }
    }
    text.remove(override_block);
    text.replace(QLatin1String("\\N"), QLatin1String("\n"));

    QString out;
    qsizetype from = 0;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(from, m.capturedStart() - from).toHtmlEscaped();
        from = m.capturedEnd();
        const QString name = m.captured(2).toLower();
        if (name == QLatin1String("i") || name == QLatin1String("b")) {
            out += QLatin1Char('<') + m.captured(1) + name + QLatin1Char('>');
        }
    }
    out += text.mid(from).toHtmlEscaped();
    out.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    if (top) {
        *top = at_top;
    }
    return out;
}

QList<SubtitleCue> parse_subtitle_text(const QString& text)
{
    QList<SubtitleCue> cues;
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool in_cue = false;
    qint64 start = 0;
    qint64 end = 0;
    QStringList body;
    auto finish = [&] {
        if (in_cue && start >= 0 && end > start) {
            while (!body.isEmpty() && body.constLast().trimmed().isEmpty()) {
                body.removeLast();
            }
            if (!body.isEmpty()) {
                SubtitleCue cue;
                cue.start_ms = start;
                cue.end_ms = end;
                cue.text = subtitle_markup(body.join(QLatin1Char('\n')), &cue.top);
                cues << cue;
            }
        }
        in_cue = false;
        body.clear();
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        const QRegularExpressionMatch times = time_line_pattern().match(line);
        if (times.hasMatch()) {
            finish();
            in_cue = true;
            start = time_ms(times, 1);
            end = time_ms(times, 5);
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
        if (is_counter(line) && i + 1 < lines.size() &&
            time_line_pattern().match(lines.at(i + 1)).hasMatch()) {
            finish();
            continue;
        }
        body << line;
    }
    finish();
    return cues;
}

QList<SubtitleCue> read_subtitle_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lc_playback) << "subtitle file not readable:" << path << file.errorString();
        return {};
    }
    return parse_subtitle_text(decode_subtitle_text(file.read(SUBTITLE_READ_LIMIT)));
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
