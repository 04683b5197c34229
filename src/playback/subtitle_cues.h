// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>

namespace orvela {

// One line of text on screen and when. text is a small HTML fragment: characters escaped,
// <i> and <b> kept, lines broken by <br>; every other markup of the file is dropped.
struct SubtitleCue {
    qint64 start_ms = 0;
    qint64 end_ms = 0;
    QString text;
    // {\an7}, {\an8} or {\an9}: drawn at the top of the picture instead of the bottom.
    bool top = false;

    bool operator==(const SubtitleCue&) const = default;
};

// A subtitle file's bytes as text. A byte-order mark decides (UTF-8, UTF-16 LE or BE); else
// valid UTF-8 is UTF-8; else the charset detector's guess (most French files are
// Windows-1252 or ISO-8859-15), and Windows-1252 when it has none. The text is always valid
// UTF-16: a surrogate without its pair becomes U+FFFD. Never throws.
QString decode_subtitle_text(const QByteArray& bytes);

// The cues of an SRT or WebVTT text (a "WEBVTT" first line decides), in file order. Lenient
// as players are: a cue without its blank line, a missing counter or stray lines between cues
// are read; a cue whose times cannot be read, or that ends before it starts, is skipped.
// Linear in the text, however its markup is tangled. Once *stop is set (the player closed),
// it ends soon with what it has read. Never throws; junk gives an empty list.
QList<SubtitleCue> parse_subtitle_text(const QString& text, const std::atomic<bool>* stop = nullptr);

// What one cue shows at most: past SUBTITLE_CUE_TEXT_LIMIT characters of text or
// SUBTITLE_CUE_TAG_LIMIT tags (kept or dropped), the cue is cut there and ends in
// SUBTITLE_CUT_MARK. A real cue is two lines; a longer one is a broken or hostile file, and
// laying it out would hold the player's thread for seconds.
inline constexpr qsizetype SUBTITLE_CUE_TEXT_LIMIT = 3000;
inline constexpr int SUBTITLE_CUE_TAG_LIMIT = 300;
// The raw text of one cue read at most: enough for the limits above with long tags.
inline constexpr qsizetype SUBTITLE_CUE_RAW_LIMIT = 64 * 1024;
inline constexpr QChar SUBTITLE_CUT_MARK = QChar(0x2026); // "…"

// A cue's raw text as its fragment (see SubtitleCue::text), cut as said above; *top tells an
// {\an8}-like tag. Linear in the raw text.
QString subtitle_markup(const QString& raw, bool* top);

// A cue's fragment as plain text: tags dropped, <br> as a line break, characters unescaped.
QString subtitle_plain_text(const QString& fragment);

// The most a subtitle file is read of: a real one is well under 1 MiB, and a huge or binary
// file shows what its first part holds.
inline constexpr qint64 SUBTITLE_READ_LIMIT = 16 * 1024 * 1024;

// The cues of the file at path: read (up to SUBTITLE_READ_LIMIT, then back to the last whole
// line), decoded and parsed. Empty when the file cannot be read or holds no cue; *cut (when
// given) tells a file longer than what was read. Stops soon once *stop is set. Blocks on the
// disk: call it off the UI thread.
QList<SubtitleCue> read_subtitle_file(const QString& path, bool* cut = nullptr,
                                      const std::atomic<bool>* stop = nullptr);

// The cues of one track, ready to be asked what shows at a position. Lookup costs
// O(log n) per cue shown, however long or tangled the cues are.
class SubtitleCueList {
public:
    SubtitleCueList() = default;
    explicit SubtitleCueList(QList<SubtitleCue> cues);

    bool isEmpty() const { return m_cues.isEmpty(); }
    qsizetype size() const { return m_cues.size(); }

    // The cues showing at position_ms (start <= position < end), earliest start first; at most
    // MAX_SHOWN, so a broken file cannot fill the picture.
    QList<SubtitleCue> cues_at(qint64 position_ms) const;

    static constexpr int MAX_SHOWN = 6;

private:
    void collect(int node, int lo, int hi, int last, qint64 position_ms, QList<SubtitleCue>& out) const;

    QList<SubtitleCue> m_cues; // by start time
    QList<qint64> m_max_end;   // segment tree over m_cues: the latest end below each node
};

} // namespace orvela
