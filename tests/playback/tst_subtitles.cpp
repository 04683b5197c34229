/*
 * These tests cover the steps that turn subtitle data into something to show: naming languages,
 * decoding bytes, parsing cues, finding the cues for a given moment, recognising files by name,
 * labelling tracks and choosing a default. Most are tables in which a _data function lists the
 * inputs with their expected results and the function of the same name checks one row. Tracks are
 * built in memory by file_track and stream_track, whose paths need not exist. Only the tests that
 * read or search for files use a temporary directory.
 */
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

// QStringEncoder writes no byte order mark by default, so the rows that need one put it in front
// themselves.
QByteArray encoded(const QString& text, const char* encoding)
{
    QStringEncoder encoder(encoding);
    return encoder(text);
}

// The order of the values must follow the fields of SubtitleCue, since this is an aggregate:
// start, end, text, top.
SubtitleCue cue(qint64 start, qint64 end, const QString& text, bool top = false)
{
    return SubtitleCue{start, end, text, top};
}

// The language also goes into the path, so file_track("fr") points to /v/Film.fr.srt. A test that
// needs a plain name sets the path afterwards.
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

// All streams share the path of one video and differ by index. There is no parameter for sdh; a
// test sets that field itself.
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

// Qt Test carries table values in QVariant, which needs these types registered. The macro has to
// stand outside any namespace, and the list types follow from their elements.
Q_DECLARE_METATYPE(SubtitleCue)
Q_DECLARE_METATYPE(SubtitleTrack)

namespace QTest {
// Gives QCOMPARE readable output on a mismatch, for example {1000-2000 'A'}, with " top" added for
// a cue at the top.
template <> char* toString(const SubtitleCue& c)
{
    // Qt Test frees the result with delete[], so it must come from qstrdup. Text and suffix are
    // filled in by one arg() call, so that a percent sign with a digit in the text is not taken
    // for a marker.
    return qstrdup(QStringLiteral("{%1-%2 '%3'%4}")
                       .arg(c.start_ms)
                       .arg(c.end_ms)
                       .arg(c.text, c.top ? QStringLiteral(" top") : QString())
                       .toUtf8());
}
} // namespace QTest

class TestSubtitles : public QObject {
    Q_OBJECT

private slots:
    void languages_are_read_from_codes_and_names_data()
    {
        // One word is looked up twice: once for the two-letter code, once for the French name. A
        // word that is no language gives an empty string in both.
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("french");
        // Some languages have two three-letter codes, as "fre" and "fra" for French or "ger" and
        // "deu" for German; both must lead to the same two-letter code.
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
        QTest::newRow("undetermined") << "und"
                                      << ""
                                      << "";
        // Flags stand where a language can stand in a file name, so they must not be taken for
        // one.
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
        QCOMPARE(french_language_name(word), french);
    }

    void encodings_come_out_as_written_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Each row holds the same text in other bytes, and all must decode to the same string. The
        // mark at the start, where there is one, must not end up in the text.
        QTest::newRow("utf-8") << kFrench.toUtf8();
        QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF") + kFrench.toUtf8();
        QTest::newRow("utf-16 le with bom") << QByteArray("\xFF\xFE") + encoded(kFrench, "UTF-16LE");
        QTest::newRow("utf-16 be with bom") << QByteArray("\xFE\xFF") + encoded(kFrench, "UTF-16BE");
        // Without a mark the byte order has to be worked out from the content.
        QTest::newRow("utf-16 le without bom") << encoded(kFrench, "UTF-16LE");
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
        // Only the accents are at stake here, so a decoder may take the bytes for either encoding
        // and still pass.
        QCOMPARE(decode_subtitle_text(encoded(text, "ISO-8859-15")), text);
    }

    void cues_are_read_leniently_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Cues>("expected");
        // The two text lines become one cue joined by a break tag, and 00:01:02,000 is 62000 ms.
        QTest::newRow("srt")
            << "1\n00:00:01,000 --> 00:00:02,500\nBonjour\n\n2\n00:01:00,000 --> 00:01:02,000\n"
               "Deux\nlignes\n"
            << Cues{cue(1000, 2500, "Bonjour"), cue(60000, 62000, "Deux<br>lignes")};
        // The counter line is optional, and the carriage returns must not stay in the text.
        // 01:00:00,000 is 3600000 ms.
        QTest::newRow("crlf, no counters") << "00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n01:00:00,000 --> "
                                              "01:00:01,000\r\nB\r\n"
                                           << Cues{cue(1000, 2000, "A"), cue(3600000, 3601000, "B")};
        // The timing line starts a new cue by itself, and the "2" just above it is taken as its
        // counter and not as text of the first cue.
        QTest::newRow("blank line forgotten") << "1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> "
                                                 "00:00:04,000\nB\n"
                                              << Cues{cue(1000, 2000, "A"), cue(3000, 4000, "B")};
        // Three cues are dropped: one ends before it starts, one has minute 99, one has no times
        // at all. A bad cue does not stop the reading of those after it.
        QTest::newRow("bad times skipped")
            << "1\n00:00:05,000 --> 00:00:04,000\nBackwards\n\n2\n00:99:00,000 --> "
               "00:99:01,000\nNo such minute\n\n3\nxx --> yy\nJunk\n\n4\n"
               "00:00:07,000 --> 00:00:08,000\nKept\n"
            << Cues{cue(7000, 8000, "Kept")};
        // The digits are a decimal fraction and not a count of milliseconds: ",5" is 500 ms and
        // ",25" is 250 ms.
        QTest::newRow("short fractions") << "00:00:01,5 --> 00:00:02,25\nA\n" << Cues{cue(1500, 2250, "A")};
        // Italic and bold survive; font and underline tags go, but their text stays. The override
        // {\an8} sets the top flag. A loose < or & is escaped, because the result is itself
        // markup.
        QTest::newRow("markup") << "1\n00:00:01,000 --> 00:00:02,000\n{\\an8}<i>Haut</i> <b>gras</b> "
                                   "<font color=\"red\">rouge</font> <u>x</u> a < b & c\n"
                                << Cues{cue(1000, 2000, "<i>Haut</i> <b>gras</b> rouge x a &lt; b &amp; c",
                                            true)};
        // The note contains a timing line that must not become a cue: the block lasts until the
        // blank line. The next cue has a name above it, leaves out the hours and carries settings
        // after its times, and its voice and class tags are removed.
        QTest::newRow("webvtt") << "WEBVTT - titre\n\nNOTE une note\n00:00:00.500 --> 00:00:01.000\n\nintro\n"
                                   "00:01.000 --> 00:02.000 line:0 align:center\n<v Marie>Salut</v> "
                                   "<c.jaune>toi</c>\n\n"
                                   "id-2\n00:00:03.000 --> 00:00:04.000\n<i>fin</i>\n"
                                << Cues{cue(1000, 2000, "Salut toi"), cue(3000, 4000, "<i>fin</i>")};
        QTest::newRow("empty") << "" << Cues{};
        // An arrow alone is not a timing line.
        QTest::newRow("no cue at all") << "hello\nworld\n-->\n" << Cues{};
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
        // The sign started long before this moment, so a lookup that checks only the nearest start
        // times would miss it. The cues come out in order of their start.
        QCOMPARE(list.cues_at(2'002'000),
                 (Cues{cue(0, 10'000'000, "panneau"), cue(2'001'000, 2'003'000, "400"),
                       cue(2'001'500, 2'002'500, "chevauche")}));
        // The end is not shown: the next line can start on the same millisecond.
        QCOMPARE(list.cues_at(2'003'000).size(), 1);
        // Before the first start and at the last end there is nothing to show; both must give an
        // empty list.
        QCOMPARE(list.cues_at(-1), Cues{});
        QCOMPARE(list.cues_at(10'000'000), Cues{});
    }

    void a_pile_of_cues_shows_a_few()
    {
        Cues cues;
        for (int i = 0; i < 500; ++i) {
            // All 500 start before 600 and end much later, so all are active at the moment asked
            // for.
            cues << cue(i, 1'000'000, QString::number(i));
        }
        const Cues shown = SubtitleCueList(cues).cues_at(600);
        // The list is cut to the maximum, and the earliest cue comes first.
        QCOMPARE(shown.size(), SubtitleCueList::MAX_SHOWN);
        QCOMPARE(shown.first().text, QStringLiteral("0"));
    }

    void broken_files_show_what_can_be_read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("cues");
        // Three megabytes of bytes from a fixed formula: they look random but are the same on
        // every run, so a failure can be repeated. The first are 0, 239 and 222.
        QByteArray junk(3 * 1024 * 1024, '\0');
        for (qsizetype i = 0; i < junk.size(); ++i) {
            // Unsigned arithmetic is needed, since the product passes 32 bits within this range
            // and only unsigned overflow is defined to wrap.
            const quint32 u = quint32(i);
            junk[i] = char((u * 7919u + (u >> 5)) & 0xffu);
        }
        QTest::newRow("binary junk") << junk << 0;
        QTest::newRow("empty file") << QByteArray() << 0;
        // What follows the good cue must neither remove it nor add others.
        QTest::newRow("good cue, then junk")
            << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nA\n\n") + junk << 1;
        // Bigger than what is read: the first part shows.
        QByteArray huge;
        const QByteArray one = "1\n00:00:01,000 --> 00:00:02,000\nLigne\n\n";
        // Grows to at least one megabyte past the limit, so the end of the file lies well outside
        // what is read.
        while (huge.size() < SUBTITLE_READ_LIMIT + 1024 * 1024) {
            huge += one;
        }
        // One block is 39 bytes, and the division rounds down: a cue cut off by the limit is not
        // counted. The repeated cues are identical and still count one by one.
        QTest::newRow("past the read limit") << huge << int(SUBTITLE_READ_LIMIT / one.size());
    }
    void broken_files_show_what_can_be_read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, cues);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Film.srt"));
        test::write_file(path, bytes);
        QCOMPARE(read_subtitle_file(path).size(), cues);
    }

    void a_missing_file_reads_as_none()
    {
        // A file that cannot be opened gives an empty list, the same as one without cues.
        QCOMPARE(read_subtitle_file(QStringLiteral("/nonexistent/Film.srt")), Cues{});
    }

    void file_names_tell_owner_language_and_flags_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("belongs");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("sdh");
        QTest::newRow("same name") << "Film.srt" << true << "" << false << false;
        QTest::newRow("code") << "Film.fr.srt" << true << "fr" << false << false;
        QTest::newRow("english name") << "Film.french.srt" << true << "fr" << false << false;
        QTest::newRow("forced") << "Film.fr.forced.srt" << true << "fr" << true << false;
        QTest::newRow("sdh") << "Film.en.sdh.srt" << true << "en" << false << true;
        // "hi" has two meanings: after a language it marks subtitles for the hearing impaired,
        // while alone it is the code for Hindi.
        QTest::newRow("hearing impaired after a language")
            << "Film.en.hi.srt" << true << "en" << false << true;
        QTest::newRow("hindi alone") << "Film.hi.srt" << true << "hi" << false << false;
        // Neither the name of the video nor the extension depends on case.
        QTest::newRow("capitals") << "film.FR.SRT" << true << "fr" << false << false;
        QTest::newRow("webvtt") << "Film.eng.vtt" << true << "en" << false << false;
        QTest::newRow("ass") << "Film.ass" << true << "" << false << false;
        // A shared beginning is not enough: after the name of the video a dot must follow, or
        // "Film2" would belong to "Film".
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
        // For a name that does not belong there is no track, so the other columns of that row are
        // not used.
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
        // The wanted files are mixed with near misses: another video's subtitles, one of them in a
        // subtitle folder, and a matching name in a folder that is not searched. The content is
        // just "x", so the search must go by name alone.
        for (const char* name : {"Film.mkv", "Film.fr.srt", "Film2.srt", "Film2.mkv", "Subs/Film.en.srt",
                                 "SUBTITLES/Film.de.ass", "Subtitles/Other.srt", "Extras/Film.es.srt"}) {
            test::write_file(dir.filePath(QString::fromLatin1(name)), "x");
        }
        QStringList found;
        for (const SubtitleTrack& t : find_subtitle_files(dir.filePath(QStringLiteral("Film.mkv")))) {
            found << QDir(dir.path()).relativeFilePath(t.path);
        }
        // Sorting makes the comparison independent of the order in which folders are listed. It is
        // case-sensitive, so "SUBTITLES" comes before "Subs".
        found.sort();
        QCOMPARE(found, (QStringList{"Film.fr.srt", "SUBTITLES/Film.de.ass", "Subs/Film.en.srt"}));
    }

    void labels_are_french_data()
    {
        QTest::addColumn<SubtitleTrack>("track");
        QTest::addColumn<QString>("label");
        QTest::newRow("stream") << stream_track(2, "fr") << "Français";
        // The lambda is called on the spot to set the one field the helper has no parameter for.
        QTest::newRow("sdh stream") << [] {
            SubtitleTrack t = stream_track(3, "en");
            t.sdh = true;
            return t;
        }() << "Anglais (SDH)";
        // A track from a file is marked as such, which tells it apart from a stream in the same
        // language.
        QTest::newRow("forced file") << file_track("fr", true) << "Français (forcé) · fichier";
        QTest::newRow("image") << stream_track(4, "en", false, true) << "Anglais (image, non pris en charge)";
        // Without a language a stream is named by its index, and a file by its file name.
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
        // The result is a position in the list of tracks and not a stream index.
        QTest::addColumn<int>("chosen"); // -1: none
        // Positions: 0 is the English stream, 1 the forced French file, 2 the French SDH file, 3
        // the full French file.
        const Tracks all{stream_track(2, "en"), file_track("fr", true), file_track("fr", false, true),
                         file_track("fr")};
        // With French audio only the forced track is wanted, so position 1 wins over the full
        // track at 3.
        QTest::newRow("french audio: forced french") << all << "fre" << 1;
        QTest::newRow("french audio, no forced: none")
            << Tracks{file_track("fr"), stream_track(2, "en")} << "fr" << -1;
        QTest::newRow("english audio: full french, not sdh") << all << "eng" << 3;
        // An SDH track is taken when there is no plain one, but a forced track does not stand in
        // for a full one, as the next row shows.
        QTest::newRow("english audio, only sdh french") << Tracks{file_track("fr", false, true)} << "en" << 0;
        QTest::newRow("english audio, only forced french: none")
            << Tracks{file_track("fr", true)} << "en" << -1;
        // The empty audio language leads to the French track at position 1, just as English audio
        // would.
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
        // An empty result is turned into -1, which cannot be a position, so that "none" fits in
        // the same int column.
        QCOMPARE(default_subtitle_track(tracks, audio).value_or(-1), chosen);
    }
};

QTEST_GUILESS_MAIN(TestSubtitles)
#include "tst_subtitles.moc"
