// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QStringEncoder>
#include <QTemporaryDir>

#include "media/language_names.h"
#include "playback/subtitle_cues.h"
#include "playback/subtitle_tracks.h"
#include "support/test_files.h"

using namespace orvela;

namespace {

// A French passage long enough for a charset detector, with the letters Windows-1252 and
// UTF-8 write differently.
const QString kFrench =
    QStringLiteral("1\n00:00:01,000 --> 00:00:03,500\nÀ la télé, Amélie regarde l'été s'achever.\n\n"
                   "2\n00:00:04,000 --> 00:00:06,000\nÇa coûte cent euros : c'est très cher, dit Zoë.\n\n"
                   "3\n00:00:07,000 --> 00:00:09,000\nLe cœur de la forêt, où l'on s'égare déjà.\n");

// The encoder writes no byte order mark by default, so the rows that need one put its bytes in
// front themselves, and a plain call gives text whose encoding can only be told from its content.
QByteArray encoded(const QString& text, const char* encoding)
{
    QStringEncoder encoder(encoding);
    return encoder(text);
}

// Times are in milliseconds. The text is the markup expected after parsing, so a line break is
// written "<br>" and a literal "<" is written "&lt;".
SubtitleCue cue(qint64 start, qint64 end, const QString& text, bool top = false)
{
    return SubtitleCue{start, end, text, top};
}

// The path is built from the language, so an empty language gives "/v/Film..srt"; a test that
// looks at the file name sets its own path afterwards.
SubtitleTrack file_track(const QString& language, bool forced = false, bool sdh = false)
{
    SubtitleTrack t;
    t.source = SubtitleTrack::Source::File;
    t.path = QStringLiteral("/v/Film.%1.srt").arg(language);
    t.language = language;
    t.forced = forced;
    t.sdh = sdh;
    return t;
}

// Every stream made here has the same path, that of the video, so only the stream index tells two
// of them apart.
SubtitleTrack stream_track(int index, const QString& language, bool forced = false, bool image = false)
{
    SubtitleTrack t;
    t.source = SubtitleTrack::Source::Embedded;
    t.path = QStringLiteral("/v/Film.mkv");
    t.stream_index = index;
    t.language = language;
    t.forced = forced;
    t.image = image;
    return t;
}

using Cues = QList<SubtitleCue>;
using Tracks = QList<SubtitleTrack>;

} // namespace

// These let QtTest carry both types, and lists of them, in data columns. They stand outside any
// namespace and before the first addColumn or QFETCH that uses them.
Q_DECLARE_METATYPE(SubtitleCue)
Q_DECLARE_METATYPE(SubtitleTrack)

namespace QTest {
// QCOMPARE calls this to print a cue that differs, and frees the result with delete[], hence the
// copy made by qstrdup. The text and the "top" suffix go into one arg() call: in two calls, a cue
// whose text held "%4" would have it replaced by the suffix.
template <> char* toString(const SubtitleCue& c)
{
    return qstrdup(QStringLiteral("{%1-%2 '%3'%4}")
                       .arg(c.start_ms)
                       .arg(c.end_ms)
                       .arg(c.text, c.top ? QStringLiteral(" top") : QString())
                       .toUtf8());
}
} // namespace QTest

// QtTest runs each slot whose name ends in "_data" first, then the slot of the same name once for
// each row it made. The class has no fields, so every test builds its own input and none depends
// on the order they run in. Most go from raw bytes or text through decoding and parsing to a list
// of cues; the last ones check how tracks are found, labelled and chosen.
class TestSubtitles : public QObject {
    Q_OBJECT

private slots:
    void languages_are_read_from_codes_and_names_data()
    {
        // The names and types here must match the QFETCH lines of the test exactly, and each row
        // gives its values in the order the columns were added. A mismatch shows up only when the
        // test runs.
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("french");
        QTest::newRow("iso 639-2/B") << "fre"
                                     << "fr"
                                     << "Français";
        QTest::newRow("iso 639-2/T") << "fra"
                                     << "fr"
                                     << "Français";
        QTest::newRow("two letters, capitals") << "FR"
                                               << "fr"
                                               << "Français";
        QTest::newRow("english name") << "French"
                                      << "fr"
                                      << "Français";
        QTest::newRow("french name") << "français"
                                     << "fr"
                                     << "Français";
        QTest::newRow("release habit") << "VFF"
                                       << "fr"
                                       << "Français";
        QTest::newRow("english") << "eng"
                                 << "en"
                                 << "Anglais";
        QTest::newRow("german, B form") << "ger"
                                        << "de"
                                        << "Allemand";
        QTest::newRow("german, T form") << "deu"
                                        << "de"
                                        << "Allemand";
        QTest::newRow("japanese") << "jpn"
                                  << "ja"
                                  << "Japonais";
        // The last four words name no language: both functions must then give an empty string and
        // not hand the word back.
        QTest::newRow("undetermined") << "und"
                                      << ""
                                      << "";
        QTest::newRow("a flag, not a language") << "sdh"
                                                << ""
                                                << "";
        QTest::newRow("a number") << "2"
                                  << ""
                                  << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void languages_are_read_from_codes_and_names()
    {
        QFETCH(QString, word);
        QFETCH(QString, code);
        QFETCH(QString, french);
        QCOMPARE(language_code(word), code);
        // The name is looked up from the raw word, not from the code found above, so both
        // functions have to understand the same spellings.
        QCOMPARE(french_language_name(word), french);
    }

    void encodings_come_out_as_written_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("utf-8") << kFrench.toUtf8();
        // The expected text is kFrench alone, so the mark must be taken off and not left as a
        // first character, here and in the two UTF-16 rows that follow.
        QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF") + kFrench.toUtf8();
        QTest::newRow("utf-16 le with bom") << QByteArray("\xFF\xFE") + encoded(kFrench, "UTF-16LE");
        QTest::newRow("utf-16 be with bom") << QByteArray("\xFE\xFF") + encoded(kFrench, "UTF-16BE");
        // With no mark, the byte order has to be worked out from the content.
        QTest::newRow("utf-16 le without bom") << encoded(kFrench, "UTF-16LE");
        // These bytes cannot pass for UTF-8: "À " is 0xC0 0x20, and no UTF-8 sequence looks like
        // that. The "œ" is 0x9C, which is a control character in ISO-8859-1, so decoding as that
        // would fail the comparison too.
        QTest::newRow("windows-1252") << encoded(kFrench, "windows-1252");
    }
    void encodings_come_out_as_written()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(decode_subtitle_text(bytes), kFrench);
    }

    void iso_8859_15_keeps_its_accents()
    {
        // No œ or € here: ISO-8859-15 and Windows-1252 write these the same way.
        const QString text = QStringLiteral(
            "1\n00:00:01,000 --> 00:00:02,000\nÉté, à côté de la fenêtre, il lisait.\n\n"
            "2\n00:00:03,000 --> 00:00:04,000\nQu'est-ce que tu préfères ? Le thé ou le café ?\n");
        QCOMPARE(decode_subtitle_text(encoded(text, "ISO-8859-15")), text);
    }

    void cues_are_read_leniently_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Cues>("expected");
        QTest::newRow("srt")
            << "1\n00:00:01,000 --> 00:00:02,500\nBonjour\n\n2\n00:01:00,000 --> 00:01:02,000\n"
               "Deux\nlignes\n"
            << Cues{cue(1000, 2500, "Bonjour"), cue(60000, 62000, "Deux<br>lignes")};
        QTest::newRow("crlf, no counters") << "00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n01:00:00,000 --> "
                                              "01:00:01,000\r\nB\r\n"
                                           << Cues{cue(1000, 2000, "A"), cue(3600000, 3601000, "B")};
        // The "2" stands right under the text of the first cue. It must be seen as the counter of
        // the time line after it, or the first cue would read "A<br>2".
        QTest::newRow("blank line forgotten") << "1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> "
                                                 "00:00:04,000\nB\n"
                                              << Cues{cue(1000, 2000, "A"), cue(3000, 4000, "B")};
        // An end before its start, a minute above 59 and times that are not numbers each lose
        // their cue, text included, without stopping the cues after them.
        QTest::newRow("bad times skipped")
            << "1\n00:00:05,000 --> 00:00:04,000\nBackwards\n\n2\n00:99:00,000 --> "
               "00:99:01,000\nNo such minute\n\n3\nxx --> yy\nJunk\n\n4\n"
               "00:00:07,000 --> 00:00:08,000\nKept\n"
            << Cues{cue(7000, 8000, "Kept")};
        // The digits after the comma are a decimal fraction, not a count of milliseconds: ",5" is
        // 500 ms and ",25" is 250 ms.
        QTest::newRow("short fractions") << "00:00:01,5 --> 00:00:02,25\nA\n" << Cues{cue(1500, 2250, "A")};
        // Italic and bold tags stay, font and underline tags go but leave their text, and a bare
        // "<" or "&" is escaped so that it cannot be taken for markup later. The {\an8} block
        // disappears from the text and comes out as the top flag.
        QTest::newRow("markup") << "1\n00:00:01,000 --> 00:00:02,000\n{\\an8}<i>Haut</i> <b>gras</b> "
                                   "<font color=\"red\">rouge</font> <u>x</u> a < b & c\n"
                                << Cues{cue(1000, 2000, "<i>Haut</i> <b>gras</b> rouge x a &lt; b &amp; c",
                                            true)};
        // The time line inside the NOTE block must not make a cue. "intro" and "id-2" are cue
        // identifiers and stay out of the text, the hours may be missing ("00:01.000" is 1000 ms),
        // and the settings after the end time are passed over: line:0 does not set the top flag.
        QTest::newRow("webvtt") << "WEBVTT - titre\n\nNOTE une note\n00:00:00.500 --> 00:00:01.000\n\nintro\n"
                                   "00:01.000 --> 00:02.000 line:0 align:center\n<v Marie>Salut</v> "
                                   "<c.jaune>toi</c>\n\n"
                                   "id-2\n00:00:03.000 --> 00:00:04.000\n<i>fin</i>\n"
                                << Cues{cue(1000, 2000, "Salut toi"), cue(3000, 4000, "<i>fin</i>")};
        QTest::newRow("empty") << "" << Cues{};
        QTest::newRow("no cue at all") << "hello\nworld\n-->\n" << Cues{};
        // Once its markup is removed the first cue has no text left, so it is dropped and not kept
        // as an empty one.
        QTest::newRow("a cue of markup alone") << "00:00:01,000 --> 00:00:02,000\n<v </i>\n\n"
                                                  "00:00:03,000 --> 00:00:04,000\n{\\an8}B\n"
                                               << Cues{cue(3000, 4000, "B", true)};
    }
    void cues_are_read_leniently()
    {
        QFETCH(QString, text);
        QFETCH(Cues, expected);
        QCOMPARE(parse_subtitle_text(text), expected);
    }

    void overlapping_and_long_cues_all_show()
    {
        Cues cues;
        // A sign on screen for the whole film, under a thousand short lines.
        cues << cue(0, 10'000'000, "panneau");
        for (int i = 0; i < 1000; ++i) {
            cues << cue(i * 5000 + 1000, i * 5000 + 3000, QString::number(i));
        }
        cues << cue(2'001'500, 2'002'500, "chevauche"); // overlaps line 400
        std::reverse(cues.begin(), cues.end());         // file order does not matter
        const SubtitleCueList list(cues);

        QCOMPARE(list.cues_at(500), (Cues{cue(0, 10'000'000, "panneau")}));
        // The three cues come back in order of their start, although the list was given in
        // reverse. The sign began long before the others, so looking only at cues that start near
        // the asked time would miss it.
        QCOMPARE(list.cues_at(2'002'000),
                 (Cues{cue(0, 10'000'000, "panneau"), cue(2'001'000, 2'003'000, "400"),
                       cue(2'001'500, 2'002'500, "chevauche")}));
        // The end is not shown: the next line can start on the same millisecond.
        QCOMPARE(list.cues_at(2'003'000).size(), 1);
        // A time before the start and the exact end of the longest cue both give an empty list.
        QCOMPARE(list.cues_at(-1), Cues{});
        QCOMPARE(list.cues_at(10'000'000), Cues{});
    }

    void a_pile_of_cues_shows_a_few()
    {
        Cues cues;
        // Each cue starts one millisecond after the one before and all end together, so at 600 ms
        // all 500 are active. The list must stop at MAX_SHOWN and keep those that started first,
        // which is why "0" leads.
        for (int i = 0; i < 500; ++i) {
            cues << cue(i, 1'000'000, QString::number(i));
        }
        const Cues shown = SubtitleCueList(cues).cues_at(600);
        QCOMPARE(shown.size(), SubtitleCueList::MAX_SHOWN);
        QCOMPARE(shown.first().text, QStringLiteral("0"));
    }

    void broken_files_show_what_can_be_read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("cues");
        QByteArray junk(3 * 1024 * 1024, '\0');
        for (qsizetype i = 0; i < junk.size(); ++i) {
            // The bytes follow from the index alone, so a failing run can be repeated exactly. The
            // sum is done in an unsigned type because the product passes 32 bits well before the
            // last index, and unsigned overflow wraps by definition.
            const quint32 u = quint32(i);
            junk[i] = char((u * 7919u + (u >> 5)) & 0xffu);
        }
        QTest::newRow("binary junk") << junk << 0;
        QTest::newRow("empty file") << QByteArray() << 0;
        // Only one cue is expected: the junk adds none and does not cost the file the good cue
        // before it.
        QTest::newRow("good cue, then junk")
            << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nA\n\n") + junk << 1;
        // Bigger than what is read: the first part shows.
        QByteArray huge;
        const QByteArray one = "1\n00:00:01,000 --> 00:00:02,000\nLigne\n\n";
        // Going a whole mebibyte past the limit makes sure that the reader has to stop early.
        while (huge.size() < SUBTITLE_READ_LIMIT + 1024 * 1024) {
            huge += one;
        }
        // One record is 39 bytes, and the integer division leaves out the record that the limit
        // cuts through. Changing the text of the record changes its length, and so the number
        // expected here.
        QTest::newRow("past the read limit") << huge << int(SUBTITLE_READ_LIMIT / one.size());
    }
    void broken_files_show_what_can_be_read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, cues);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Film.srt"));
        // The bytes go through a real file because the read limit is applied when a file is read,
        // not when text is parsed.
        test::write_file(path, bytes);
        QCOMPARE(read_subtitle_file(path).size(), cues);
    }

    void hostile_markup_is_read_in_one_pass_data()
    {
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<qsizetype>("file_bytes");
        // Cues of 32 KiB, each with thousands of openings never closed: read by looking for
        // the end once per opening, 4 MiB of them would take hours.
        QTest::newRow("unclosed <, 400 KiB") << QByteArray("a <b ") << qsizetype(400 * 1024);
        // Nothing here measures time. A reader whose work grows with the square of the cue's
        // length would show as a run that drags on until QtTest's own time limit for a test
        // function ends it.
        QTest::newRow("unclosed <, 4 MiB") << QByteArray("a <b ") << qsizetype(4 * 1024 * 1024);
        QTest::newRow("unclosed {\\, 400 KiB") << QByteArray("a {\\i1 ") << qsizetype(400 * 1024);
        QTest::newRow("unclosed {\\, 4 MiB") << QByteArray("a {\\i1 ") << qsizetype(4 * 1024 * 1024);
    }
    void hostile_markup_is_read_in_one_pass()
    {
        QFETCH(QByteArray, piece);
        QFETCH(qsizetype, file_bytes);
        constexpr qsizetype kCueBytes = 32 * 1024;
        QByteArray body;
        // Whole pieces are added, so the body ends slightly over 32 KiB: "a <b " is 5 bytes, which
        // makes 6554 pieces and 32,770 bytes.
        while (body.size() < kCueBytes) {
            body += piece;
        }
        QByteArray file;
        int written = 0;
        while (file.size() < file_bytes) {
            file += QByteArray::number(++written) + "\n00:00:01,000 --> 00:00:02,000\n" + body + "\n\n";
        }
        const Cues cues = parse_subtitle_text(decode_subtitle_text(file));
        // Every cue in the file has the same times, yet each must come out as its own. At 400 KiB
        // with the first piece that makes 13 cues.
        QCOMPARE(cues.size(), written);
        for (const SubtitleCue& c : cues) {
            // The openings are text, every one shown as written up to the cut.
            QVERIFY(c.text.startsWith(QString::fromLatin1(piece.replace("<", "&lt;").repeated(3))));
            QVERIFY(c.text.endsWith(SUBTITLE_CUT_MARK));
            // The limit is checked on the plain text, since in markup each "<" takes the four
            // characters of "&lt;". The extra one is for the cut mark.
            QVERIFY(subtitle_plain_text(c.text).size() <= SUBTITLE_CUE_TEXT_LIMIT + 1);
        }
    }

    void huge_cues_are_cut_and_marked_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("starts");
        QTest::addColumn<qsizetype>("plain_at_most");
        QTest::addColumn<int>("tags_at_most");
        // A row's plain_at_most leaves out the cut mark, which the test allows for itself. Its
        // tags_at_most counts opening and closing tags together.
        QTest::newRow("15 MiB of text") << QString(15 * 1024 * 1024, QLatin1Char('x'))
                                        << QStringLiteral("xxx") << SUBTITLE_CUE_TEXT_LIMIT << 0;
        QString nested;
        for (int i = 0; i < 20000; ++i) {
            nested += QStringLiteral("<i><b><font color=\"red\">x");
        }
        // The tag limit must end this cue, not the text limit: of 20,000 letters at most 200 may
        // remain. The font tags are dropped, so only the italic and bold ones can appear in the
        // result.
        QTest::newRow("20,000 nested tags")
            << nested << QStringLiteral("<i><b>x<i><b>x") << qsizetype(200) << SUBTITLE_CUE_TAG_LIMIT;
        QString blocks;
        for (int i = 0; i < 20000; ++i) {
            blocks += QStringLiteral("{\\i1}y");
        }
        // Override blocks give no tags in the result, hence the 0, but they still cannot go on
        // without end: 20,000 of them must stop the cue by 400 letters.
        QTest::newRow("20,000 override blocks") << blocks << QStringLiteral("yyy") << qsizetype(400) << 0;
        // A character outside the first plane counts once and is never cut between its two
        // halves.
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        // The first emoji is the last character allowed and takes two UTF-16 units, so the text
        // may reach the limit plus one, and one more with the mark.
        QTest::newRow("a pair of surrogates at the cut")
            << QString(SUBTITLE_CUE_TEXT_LIMIT - 1, QLatin1Char('a')) + emoji.repeated(10)
            << QStringLiteral("aaa") << SUBTITLE_CUE_TEXT_LIMIT + 1 << 0;
    }
    void huge_cues_are_cut_and_marked()
    {
        QFETCH(QString, raw);
        QFETCH(QString, starts);
        QFETCH(qsizetype, plain_at_most);
        QFETCH(int, tags_at_most);
        // Starting from true proves that the function writes the flag itself, even when the cue
        // has no position block.
        bool top = true;
        const QString text = subtitle_markup(raw, &top);
        QVERIFY(!top);
        QVERIFY2(text.startsWith(starts), qPrintable(text.left(40)));
        QVERIFY(text.endsWith(SUBTITLE_CUT_MARK));
        const QString plain = subtitle_plain_text(text);
        QVERIFY2(plain.size() <= plain_at_most + 1, qPrintable(QString::number(plain.size())));
        // A "<" that belongs to the text is escaped, so every one counted here starts a real tag.
        QVERIFY(text.count(QLatin1Char('<')) <= tags_at_most);
        QCOMPARE(decode_subtitle_text(text.toUtf8()), text); // valid UTF-16 all through
        // The same cue inside a file comes out the same.
        const QString file = QStringLiteral("00:00:01,000 --> 00:00:02,000\n") + raw + QStringLiteral("\n");
        const Cues cues = parse_subtitle_text(file);
        QCOMPARE(cues.size(), 1);
        QCOMPARE(cues.first().text, text);
    }

    void short_cues_are_not_marked()
    {
        const QString whole = QString(SUBTITLE_CUE_TEXT_LIMIT, QLatin1Char('z'));
        // A text of exactly the limit is still whole: the cut and its mark begin one character
        // later. The null pointer shows that a caller who does not need the top flag can leave it
        // out.
        QCOMPARE(subtitle_markup(whole, nullptr), whole);
        // Each copy has an opening and a closing tag, so half the limit in copies uses up the tag
        // limit without going over it.
        QCOMPARE(subtitle_markup(QStringLiteral("<i>a</i>").repeated(SUBTITLE_CUE_TAG_LIMIT / 2), nullptr),
                 QStringLiteral("<i>a</i>").repeated(SUBTITLE_CUE_TAG_LIMIT / 2));
    }

    void decoded_text_is_valid_utf16_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString replaced = QString(QChar::ReplacementCharacter);
        // The length is given because the bytes contain zeros, where a plain C string would end.
        // The literal is split because a hex escape takes in every hex digit after it: "\xFE"
        // followed directly by "a" would be read as one longer escape.
        QTest::newRow("lone high surrogate, utf-16 le")
            << QByteArray("\xFF\xFE"
                          "a\0\x00\xD8"
                          "b\0",
                          8)
            << QStringLiteral("a") + replaced + QStringLiteral("b");
        QTest::newRow("lone low surrogate, utf-16 be")
            << QByteArray("\xFE\xFF\0a\xDC\x00\0b", 8)
            << QStringLiteral("a") + replaced + QStringLiteral("b");
        // Each stray half is replaced on its own, so two units in the wrong order give two
        // replacement characters.
        QTest::newRow("reversed pair, utf-16 le")
            << QByteArray("\xFF\xFE\x00\xDC\x00\xD8", 6) << replaced + replaced;
        QTest::newRow("high surrogate last, utf-16 le") << QByteArray("\xFF\xFE"
                                                                      "a\0\x3D\xD8",
                                                                      6)
                                                        << QStringLiteral("a") + replaced;
        // The units are 0xD83D and 0xDE00, which together make U+1F600; a valid pair must not be
        // touched by the replacement of stray halves.
        QTest::newRow("a real pair stays")
            << QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6) << QString::fromUcs4(U"\U0001F600");
    }
    void decoded_text_is_valid_utf16()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decode_subtitle_text(bytes), text);
    }

    void a_file_cut_at_the_read_limit_keeps_its_charset()
    {
        // UTF-8 with an accent across the cut: read as Windows-1252, every "é" would be "Ã©".
        QByteArray bytes;
        const QByteArray one = "1\n00:00:01,000 --> 00:00:02,000\nL'été déjà\n\n";
        while (bytes.size() < SUBTITLE_READ_LIMIT - 3) {
            bytes += one;
        }
        // Stopping one byte short of the limit leaves room for only the first of the two bytes of
        // "é" added next; its second byte falls past the limit.
        bytes.truncate(SUBTITLE_READ_LIMIT - 1);
        bytes += "\xC3\xA9 and more past the limit\n";
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Film.srt"));
        test::write_file(path, bytes);
        bool cut = false;
        const Cues cues = read_subtitle_file(path, &cut);
        QVERIFY(cut);
        QVERIFY(cues.size() > 1000);
        QCOMPARE(cues.last().text, QStringLiteral("L'été déjà"));

        test::write_file(path, one);
        // Set to true first, so that the check below passes only if reading a short file clears
        // the flag.
        cut = true;
        QCOMPARE(read_subtitle_file(path, &cut).size(), 1);
        QVERIFY(!cut);
    }

    void parsing_ends_when_asked()
    {
        QString text;
        for (int i = 0; i < 5000; ++i) {
            text += QStringLiteral("00:00:01,000 --> 00:00:02,000\nA\n\n");
        }
        std::atomic<bool> stop{false};
        QCOMPARE(parse_subtitle_text(text, &stop).size(), 5000);
        // A flag that is already set gives an empty list, not the cues up to some point. It is
        // atomic so that another thread can set it while a parse is running.
        stop = true;
        QCOMPARE(parse_subtitle_text(text, &stop).size(), 0);
    }

    void a_missing_file_reads_as_none()
    {
        // A file that cannot be opened gives the same empty list as a file without cues, so
        // callers cannot tell the two apart from the result alone.
        QCOMPARE(read_subtitle_file(QStringLiteral("/nonexistent/Film.srt")), Cues{});
    }

    void file_names_tell_owner_language_and_flags_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("belongs");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("sdh");
        // An empty language on a file that belongs means the name does not tell it, which is not
        // the same as the file being refused.
        QTest::newRow("same name") << "Film.srt" << true << "" << false << false;
        QTest::newRow("code") << "Film.fr.srt" << true << "fr" << false << false;
        QTest::newRow("english name") << "Film.french.srt" << true << "fr" << false << false;
        QTest::newRow("forced") << "Film.fr.forced.srt" << true << "fr" << true << false;
        QTest::newRow("sdh") << "Film.en.sdh.srt" << true << "en" << false << true;
        // "hi" has two meanings, settled by what stands before it: after a language it is the
        // hearing impaired flag, while alone, as in the next row, it is the code for Hindi.
        QTest::newRow("hearing impaired after a language")
            << "Film.en.hi.srt" << true << "en" << false << true;
        QTest::newRow("hindi alone") << "Film.hi.srt" << true << "hi" << false << false;
        QTest::newRow("capitals") << "film.FR.SRT" << true << "fr" << false << false;
        QTest::newRow("webvtt") << "Film.eng.vtt" << true << "en" << false << false;
        QTest::newRow("ass") << "Film.ass" << true << "" << false << false;
        // Starting with the video's name is not enough; what follows it must be a dot. For the
        // rows refused here the last three columns are never compared.
        QTest::newRow("another video") << "Film2.srt" << false << "" << false << false;
        QTest::newRow("another video, spaced") << "Film 2.srt" << false << "" << false << false;
        QTest::newRow("not subtitles") << "Film.fr.txt" << false << "" << false << false;
        QTest::newRow("the video itself") << "Film.mkv" << false << "" << false << false;
    }
    void file_names_tell_owner_language_and_flags()
    {
        QFETCH(QString, name);
        QFETCH(bool, belongs);
        QFETCH(QString, language);
        QFETCH(bool, forced);
        QFETCH(bool, sdh);
        const auto track = subtitle_file_track(QStringLiteral("Film"), QStringLiteral("/v/") + name);
        QCOMPARE(track.has_value(), belongs);
        if (track) {
            QCOMPARE(track->language, language);
            QCOMPARE(track->forced, forced);
            QCOMPARE(track->sdh, sdh);
            QCOMPARE(track->path, QStringLiteral("/v/") + name);
        }
    }

    void files_beside_and_in_subtitle_folders_are_found()
    {
        QTemporaryDir dir;
        for (const char* name : {"Film.mkv", "Film.fr.srt", "Film2.srt", "Film2.mkv", "Subs/Film.en.srt",
                                 "SUBTITLES/Film.de.ass", "Subtitles/Other.srt", "Extras/Film.es.srt"}) {
            // The content is a single letter, so the files can only be found by their names and
            // folders.
            test::write_file(dir.filePath(QString::fromLatin1(name)), "x");
        }
        QStringList found;
        for (const SubtitleTrack& t : find_subtitle_files(dir.filePath(QStringLiteral("Film.mkv")))) {
            found << QDir(dir.path()).relativeFilePath(t.path);
        }
        // The order in which folders are listed is not part of what is tested. After sorting,
        // "SUBTITLES" comes before "Subs" because capitals sort before small letters.
        found.sort();
        QCOMPARE(found, (QStringList{"Film.fr.srt", "SUBTITLES/Film.de.ass", "Subs/Film.en.srt"}));
    }

    void labels_are_french_data()
    {
        QTest::addColumn<SubtitleTrack>("track");
        QTest::addColumn<QString>("label");
        QTest::newRow("stream") << stream_track(2, "fr") << "Français";
        // The helper has no parameter for this flag, so a lambda called on the spot changes the
        // track before it goes into the row.
        QTest::newRow("sdh stream") << [] {
            SubtitleTrack t = stream_track(3, "en");
            t.sdh = true;
            return t;
        }() << "Anglais (SDH)";
        QTest::newRow("forced file") << file_track("fr", true) << "Français (forcé) · fichier";
        QTest::newRow("image") << stream_track(4, "en", false, true) << "Anglais (image, non pris en charge)";
        // Without a language the label falls back on something that still tells tracks apart: the
        // stream index here, the file name in the next row.
        QTest::newRow("stream without language") << stream_track(5, "") << "Piste 5";
        QTest::newRow("file without language") << [] {
            SubtitleTrack t = file_track("");
            t.path = QStringLiteral("/v/Film.srt");
            return t;
        }() << "Film.srt";
    }
    void labels_are_french()
    {
        QFETCH(SubtitleTrack, track);
        QFETCH(QString, label);
        QCOMPARE(subtitle_track_label(track), label);
    }

    void default_choice_follows_the_audio_data()
    {
        QTest::addColumn<Tracks>("tracks");
        QTest::addColumn<QString>("audio");
        // The number is a position in the list of tracks, not the stream index a track carries.
        QTest::addColumn<int>("chosen"); // -1: none
        // By position: 0 is the English stream, 1 the forced French file, 2 the SDH French file
        // and 3 the plain French file. The SDH one stands before the plain one so that taking the
        // first French match would give the wrong answer.
        const Tracks all{stream_track(2, "en"), file_track("fr", true), file_track("fr", false, true),
                         file_track("fr")};
        QTest::newRow("french audio: forced french") << all << "fre" << 1;
        // A full French track is not turned on over French audio; only a forced one would be.
        QTest::newRow("french audio, no forced: none")
            << Tracks{file_track("fr"), stream_track(2, "en")} << "fr" << -1;
        QTest::newRow("english audio: full french, not sdh") << all << "eng" << 3;
        // SDH is a fallback: it is taken when no plain French track exists, while a forced track
        // alone, as in the next row, is not enough.
        QTest::newRow("english audio, only sdh french") << Tracks{file_track("fr", false, true)} << "en" << 0;
        QTest::newRow("english audio, only forced french: none")
            << Tracks{file_track("fr", true)} << "en" << -1;
        QTest::newRow("untagged audio counts as foreign")
            << Tracks{stream_track(2, "en"), file_track("fr")} << "" << 1;
        QTest::newRow("image french track is never chosen")
            << Tracks{stream_track(3, "fr", false, true)} << "en" << -1;
        QTest::newRow("no french at all") << Tracks{stream_track(2, "en")} << "en" << -1;
        QTest::newRow("no tracks") << Tracks{} << "en" << -1;
    }
    void default_choice_follows_the_audio()
    {
        QFETCH(Tracks, tracks);
        QFETCH(QString, audio);
        QFETCH(int, chosen);
        // No choice is an empty optional, which becomes -1 here; that can never be a real
        // position.
        QCOMPARE(default_subtitle_track(tracks, audio).value_or(-1), chosen);
    }
};

// This main creates a core application only, so the tests run without a display.
QTEST_GUILESS_MAIN(TestSubtitles)
#include "tst_subtitles.moc"
