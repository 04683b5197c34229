// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <memory>

#include "app/process_launcher.h"
#include "app/ui/dialog_service.h"
#include "media/ui/video_canvas.h"
#include "playback/subtitle_store.h"
#include "playback/ui/orvela_video_player.h"
#include "playback/ui/stream_report_source.h"
#include "playback/ui/subtitle_chooser.h"
#include "support/fake_player_host.h"
#include "support/player_fixture.h"
#include "support/test_files.h"

using namespace orvela;
using test::Clip;

namespace {

constexpr int kLoadTimeoutMs = 20000;

class TestHost : public test::FakePlayerHost {
public:
    using FakePlayerHost::FakePlayerHost;

    qint64 add(const QString& path)
    {
        db->execute(QStringLiteral("INSERT INTO videos (path, title) VALUES (?, ?)"),
                    {path, QFileInfo(path).completeBaseName()});
        return db->last_insert_id();
    }
};

// What the player draws over its picture, as plain text.
QString shown_text(OrvelaVideoPlayer* p)
{
    auto* chooser = p->findChild<SubtitleChooser*>(QStringLiteral("Subtitles"));
    return chooser ? chooser->shown_text() : QString();
}

// What a rendered area of the picture shows of the text: where its dark outline is, and the
// white letter strokes framed by that outline.
struct Ink {
    QRect dark_box;
    // White pixels with a dark one within kStroke on their left and on their right, and above
    // and below: the inside of an outlined letter (or of its loops).
    int framed_white = 0;
};

constexpr int kStroke = 14;

bool dark(QRgb pixel)
{
    return qGray(pixel) < 70;
}

bool white(QRgb pixel)
{
    return qGray(pixel) > 225;
}

Ink ink_in(const QImage& image, const QRect& area)
{
    Ink ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (dark(image.pixel(x, y))) {
                ink.dark_box |= QRect(x, y, 1, 1);
            }
        }
    }
    const auto dark_within = [&](int x, int y, int dx, int dy) {
        for (int step = 1; step <= kStroke; ++step) {
            const QPoint at(x + dx * step, y + dy * step);
            if (!ink.dark_box.contains(at)) {
                return false;
            }
            if (dark(image.pixel(at))) {
                return true;
            }
        }
        return false;
    };
    for (int y = ink.dark_box.top(); y <= ink.dark_box.bottom(); ++y) {
        for (int x = ink.dark_box.left(); x <= ink.dark_box.right(); ++x) {
            if (white(image.pixel(x, y)) && dark_within(x, y, -1, 0) && dark_within(x, y, 1, 0) &&
                dark_within(x, y, 0, -1) && dark_within(x, y, 0, 1)) {
                ++ink.framed_white;
            }
        }
    }
    return ink;
}

// An ASS script of one line over the whole of a 10 s clip: its style's colour (ASS's
// &HBBGGRR) and alignment (numpad places), the line's own override tags, and its text.
QByteArray styled_script(const QString& colour, int alignment, const QString& overrides, const QString& text)
{
    return QStringLiteral(
               "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n"
               "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
               "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
               "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
               "Style: Default,DejaVu Sans,30,&H00%1,&H000000FF,&H00000000,&H00000000,-1,0,0,0,100,100,0,0,"
               "1,2,0,%2,12,12,12,1\n\n"
               "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
               "Dialogue: 0,0:00:00.00,0:00:10.00,Default,,0,0,0,,%3%4\n")
        .arg(colour)
        .arg(alignment)
        .arg(overrides, text)
        .toUtf8();
}

// Where the pixels of a colour lie in an image (within 60 a channel).
QRect colour_box(const QImage& image, const QRect& area, QRgb colour, int* count)
{
    QRect box;
    *count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAbs(qRed(p) - qRed(colour)) < 60 && qAbs(qGreen(p) - qGreen(colour)) < 60 &&
                qAbs(qBlue(p) - qBlue(colour)) < 60) {
                box |= QRect(x, y, 1, 1);
                ++*count;
            }
        }
    }
    return box;
}

} // namespace

class TestPlayerSubtitles : public QObject, private test::PlayerFixture {
    Q_OBJECT

private:
    std::unique_ptr<TestHost> m_host;
    std::unique_ptr<OrvelaVideoPlayer> m_player;

    OrvelaVideoPlayer* open(const QString& path, qint64 id)
    {
        m_player = std::make_unique<OrvelaVideoPlayer>(path, QString(), m_host.get(), id, QList<qint64>{id});
        m_player->show();
        return m_player.get();
    }

    SubtitleChooser* chooser() const
    {
        return m_player->findChild<SubtitleChooser*>(QStringLiteral("Subtitles"));
    }

    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < chooser()->count(); ++i) {
            out << chooser()->itemText(i);
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        DialogService::set_instance(&m_dialogs);
        check_headless_playback(kLoadTimeoutMs);
    }

    void init()
    {
        start_fixture(QStringLiteral("subtitles"));
        m_host = std::make_unique<TestHost>(m_calls);
    }

    void cleanup()
    {
        m_player.reset();
        m_host.reset();
    }

    void tracks_are_listed_and_french_shows_by_default()
    {
        const QString path = copy(Clip::Mkv_Subtitles, QStringLiteral("Film.mkv"));
        // A Windows-1252 file beside it, and one that belongs to another video.
        test::write_file(QDir(m_videos).filePath(QStringLiteral("Film.en.sdh.srt")),
                         QByteArray("1\r\n00:00:00,000 --> 00:00:05,000\r\nCaf\xE9 cr\xE8me\r\n"));
        test::write_file(QDir(m_videos).filePath(QStringLiteral("Film2.srt")),
                         QByteArray("1\n00:00:00,000 --> 00:00:05,000\nPas le sien\n"));
        const qint64 id = m_host->add(path);
        OrvelaVideoPlayer* p = open(path, id);
        QSignalSpy listed(chooser(), &SubtitleChooser::listed);
        QTRY_VERIFY_WITH_TIMEOUT(listed.count() == 1 || chooser()->count() > 1, kLoadTimeoutMs);
        QCOMPARE(items(), (QStringList{"Aucun", "Français", "Anglais", "Anglais (SDH) · fichier"}));
        // The clip's audio has no language: French subtitles are shown.
        QCOMPARE(chooser()->currentText(), QStringLiteral("Français"));
        QTRY_COMPARE_WITH_TIMEOUT(shown_text(p), QStringLiteral("Bonjour, ça va ?"), kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(shown_text(p), QStringLiteral("Très bien, merci."), kLoadTimeoutMs);

        // The file beside the video, with its accents right.
        chooser()->setCurrentIndex(3);
        emit chooser()->activated(3);
        p->player()->setPosition(1000);
        QTRY_COMPARE_WITH_TIMEOUT(shown_text(p), QStringLiteral("Café crème"), kLoadTimeoutMs);

        // The file goes while the video plays: its text goes with it.
        QVERIFY(QFile::remove(QDir(m_videos).filePath(QStringLiteral("Film.en.sdh.srt"))));
        QTRY_COMPARE_WITH_TIMEOUT(shown_text(p), QString(), kLoadTimeoutMs);
        p->player()->setPosition(2000);
        QTest::qWait(500);
        QCOMPARE(shown_text(p), QString());
    }

    void choice_and_offset_are_remembered()
    {
        const QString path = copy(Clip::Mkv_Subtitles, QStringLiteral("Film.mkv"));
        const qint64 id = m_host->add(path);
        OrvelaVideoPlayer* p = open(path, id);
        QTRY_VERIFY_WITH_TIMEOUT(chooser()->count() == 3 && chooser()->isEnabled(), kLoadTimeoutMs);
        QCOMPARE(chooser()->currentIndex(), 1);

        // S moves to the next track, H moves the text later and says so.
        QTest::keyClick(p, Qt::Key_S);
        QCOMPARE(chooser()->currentText(), QStringLiteral("Anglais"));
        QTest::keyClick(p, Qt::Key_H);
        QTest::keyClick(p, Qt::Key_H);
        QCOMPARE(shown_text(p), QStringLiteral("Sous-titres : +200 ms"));
        QCOMPARE(fetch_subtitle_choice(*m_host->library(), id),
                 (SubtitleChoice{QStringLiteral("stream:3"), 200}));
        // S past the last track: none.
        QTest::keyClick(p, Qt::Key_S);
        QCOMPARE(chooser()->currentText(), QStringLiteral("Aucun"));
        QTest::keyClick(p, Qt::Key_S);
        QCOMPARE(chooser()->currentText(), QStringLiteral("Français"));
        QTest::keyClick(p, Qt::Key_S);
        QTest::keyClick(p, Qt::Key_S);
        QCOMPARE(fetch_subtitle_choice(*m_host->library(), id), (SubtitleChoice{QString(), 200}));

        // Played again: none, as chosen, instead of the French default.
        m_player.reset();
        p = open(path, id);
        QTRY_VERIFY_WITH_TIMEOUT(chooser()->count() == 3 && chooser()->isEnabled(), kLoadTimeoutMs);
        QCOMPARE(chooser()->currentText(), QStringLiteral("Aucun"));
        QCOMPARE(chooser()->offset_ms(), 200);
        QTest::qWait(1500);
        QCOMPARE(shown_text(p), QString());
    }

    void text_is_readable_over_a_white_picture_data()
    {
        QTest::addColumn<bool>("fullscreen");
        QTest::newRow("window") << false;
        QTest::newRow("fullscreen") << true;
    }

    // The player's own picture, grabbed: white letters with a dark outline over a white film,
    // two lines at the bottom centre, an {\an8} line at the top.
    void text_is_readable_over_a_white_picture()
    {
        QFETCH(bool, fullscreen);
        const QString path = copy(Clip::Mp4_White, QStringLiteral("Blanc.mp4"));
        test::write_file(QDir(m_videos).filePath(QStringLiteral("Blanc.fr.srt")),
                         QByteArray("1\n00:00:00,000 --> 00:00:10,000\nO\xC3\xB9 est le ch\xC3\xA2teau ?\n"
                                    "Dans la neige\n\n"
                                    "2\n00:00:00,000 --> 00:00:10,000\n{\\an8}En haut\n"));
        const qint64 id = m_host->add(path);
        OrvelaVideoPlayer* p = open(path, id);
        if (fullscreen) {
            p->toggle_fullscreen();
            QVERIFY(p->isFullScreen());
        }
        auto* canvas = qobject_cast<VideoCanvas*>(p->video());
        QVERIFY(canvas);
        QTRY_VERIFY_WITH_TIMEOUT(shown_text(p).contains(QStringLiteral("Dans la neige")), kLoadTimeoutMs);
        QVERIFY(shown_text(p).contains(QStringLiteral("En haut")));
        // The film's own white is drawn (not the black before the first frame).
        const auto grabbed = [canvas] {
            return canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        QTRY_VERIFY_WITH_TIMEOUT(canvas->has_picture() &&
                                     white(grabbed().pixel(canvas->picture_rect().topLeft() + QPoint(4, 4))),
                                 kLoadTimeoutMs);
        const QImage image = grabbed();
        const QRect picture = canvas->picture_rect();
        QVERIFY2(picture.height() > 200, qPrintable(QString::number(picture.height())));

        const QRect lower(picture.left(), picture.center().y(), picture.width(), picture.height() / 2);
        const Ink bottom = ink_in(image, lower);
        QVERIFY2(bottom.dark_box.isValid(), "no outline at the bottom");
        QVERIFY2(bottom.framed_white > 300, qPrintable(QString::number(bottom.framed_white)));
        QVERIFY(bottom.dark_box.top() > picture.top() + picture.height() * 3 / 5);
        QVERIFY(bottom.dark_box.bottom() < picture.bottom() - picture.height() / 50);
        QVERIFY2(qAbs(bottom.dark_box.center().x() - picture.center().x()) < picture.width() / 25,
                 qPrintable(
                     QStringLiteral("%1 vs %2").arg(bottom.dark_box.center().x()).arg(picture.center().x())));

        const QRect upper(picture.left(), picture.top(), picture.width(), picture.height() / 2);
        const Ink top = ink_in(image, upper);
        QVERIFY2(top.dark_box.isValid(), "no outline at the top");
        QVERIFY(top.framed_white > 50);
        QVERIFY(top.dark_box.bottom() < picture.top() + picture.height() / 4);
        QVERIFY(qAbs(top.dark_box.center().x() - picture.center().x()) < picture.width() / 25);
        // Two lines at the bottom take about twice the height of the one at the top; all of it
        // sized from the picture.
        QVERIFY2(
            bottom.dark_box.height() > top.dark_box.height() * 8 / 5,
            qPrintable(QStringLiteral("%1 vs %2").arg(bottom.dark_box.height()).arg(top.dark_box.height())));
        QVERIFY(top.dark_box.height() > picture.height() / 30);
        // Away from the text the film shows untouched.
        QVERIFY(white(image.pixel(picture.left() + 4, picture.center().y())));
    }

    void styled_lines_show_in_their_place_and_colour_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QRgb>("colour");
        // Where the coloured letters' centre lies, as a part of the picture.
        QTest::addColumn<QRectF>("centre_in");
        QTest::newRow("file, red, top left") << false << styled_script("0000FF", 7, {}, "Rouge")
                                             << qRgb(255, 0, 0) << QRectF(0.0, 0.0, 0.3, 0.2);
        QTest::newRow("file, yellow, placed at a quarter")
            << false << styled_script("00FFFF", 2, "{\\an5\\pos(96,72)}", "Jaune") << qRgb(255, 255, 0)
            << QRectF(0.2, 0.2, 0.1, 0.1);
        QTest::newRow("stream in the film, green, bottom right")
            << true << styled_script("00C000", 3, {}, "Vert") << qRgb(0, 192, 0)
            << QRectF(0.75, 0.8, 0.25, 0.2);
    }

    // A styled script is drawn by libass over the player's own picture: its colour, its place,
    // and nothing of the plain painter's white letters.
    void styled_lines_show_in_their_place_and_colour()
    {
        QFETCH(bool, embedded);
        QFETCH(QByteArray, script);
        QFETCH(QRgb, colour);
        QFETCH(QRectF, centre_in);
        QString path = copy(Clip::Mp4_White, QStringLiteral("Blanc.mp4"));
        const QString ass = QDir(m_videos).filePath(QStringLiteral("Blanc.fr.ass"));
        test::write_file(ass, script);
        if (embedded) {
            const QString film = QDir(m_videos).filePath(QStringLiteral("Styled.mkv"));
            ProcessOptions options;
            options.timeout_seconds = 60;
            QVERIFY(orvela_subprocess_check_call({QStringLiteral("ffmpeg"), "-v", "error", "-y", "-i", path,
                                                  "-i", ass, "-map", "0:v", "-map", "1:s", "-c:v", "copy",
                                                  "-c:s", "copy", "-metadata:s:s:0", "language=fre", film},
                                                 options)
                        .ok);
            QVERIFY(QFile::remove(ass));
            QVERIFY(QFile::remove(path));
            path = film;
        }
        const qint64 id = m_host->add(path);
        OrvelaVideoPlayer* p = open(path, id);
        auto* canvas = qobject_cast<VideoCanvas*>(p->video());
        QVERIFY(canvas);
        QTRY_VERIFY_WITH_TIMEOUT(chooser()->styled() && !shown_text(p).isEmpty(), kLoadTimeoutMs);
        QCOMPARE(chooser()->styled()->event_count(), 1);
        // The plain painter draws nothing of it.
        QVERIFY(chooser()->shown_cues().isEmpty());
        const auto grabbed = [canvas] {
            return canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        QTRY_VERIFY_WITH_TIMEOUT(canvas->has_picture() &&
                                     white(grabbed().pixel(canvas->picture_rect().topLeft() + QPoint(4, 4))),
                                 kLoadTimeoutMs);
        const QRect picture = canvas->picture_rect();
        int count = 0;
        QRect box;
        QTRY_VERIFY_WITH_TIMEOUT((box = colour_box(grabbed(), picture, colour, &count), count > 200),
                                 kLoadTimeoutMs);
        const QPointF centre((box.center().x() - picture.left()) / qreal(picture.width()),
                             (box.center().y() - picture.top()) / qreal(picture.height()));
        QVERIFY2(centre_in.contains(centre),
                 qPrintable(QStringLiteral("%1, %2 (%3 pixels)").arg(centre.x()).arg(centre.y()).arg(count)));
        // Its black outline, and no other ink: the dark pixels lie around the letters only.
        const QImage image = grabbed();
        const Ink ink = ink_in(image, picture);
        QVERIFY(ink.dark_box.isValid());
        const int margin = picture.height() / 20;
        QVERIFY2(box.adjusted(-margin, -margin, margin, margin).contains(ink.dark_box),
                 qPrintable(QStringLiteral("dark %1,%2 %3x%4 vs letters %5,%6 %7x%8")
                                .arg(ink.dark_box.x())
                                .arg(ink.dark_box.y())
                                .arg(ink.dark_box.width())
                                .arg(ink.dark_box.height())
                                .arg(box.x())
                                .arg(box.y())
                                .arg(box.width())
                                .arg(box.height())));
    }

    // ffmpeg's report on a file is read once and serves both choosers of the player.
    void one_report_serves_both_choosers()
    {
        StreamReportSource reports;
        QSignalSpy ready(&reports, &StreamReportSource::ready);
        const QString two_audio = test::clip_path(Clip::Mkv_TwoAudio);
        reports.request(two_audio);
        reports.request(two_audio);
        QTRY_VERIFY_WITH_TIMEOUT(reports.report_for(two_audio), kLoadTimeoutMs);
        // Asked again once read: answered from what is kept, no new run.
        reports.request(two_audio);
        QCOMPARE(ready.count(), 1);
        QCOMPARE(reports.report_for(two_audio)->audio.size(), 2);
        // Another file: the first report is let go, and a late answer for it is not heard.
        const QString subtitled = test::clip_path(Clip::Mkv_Subtitles);
        reports.request(subtitled);
        QVERIFY(!reports.report_for(two_audio));
        reports.request(two_audio);
        reports.request(subtitled);
        QTRY_VERIFY_WITH_TIMEOUT(reports.report_for(subtitled), kLoadTimeoutMs);
        QCOMPARE(reports.report_for(subtitled)->subtitles.size(), 2);

        // While the picture is awaited nothing runs; its first frame lets the report go.
        QVideoSink sink;
        StreamReportSource held;
        QSignalSpy held_ready(&held, &StreamReportSource::ready);
        held.hold_until_frame(&sink);
        held.request(two_audio);
        QVERIFY(held.waiting());
        QVERIFY(!held.report_for(two_audio));
        sink.setVideoFrame(QVideoFrame(QVideoFrameFormat(QSize(16, 16), QVideoFrameFormat::Format_YUV420P)));
        QTRY_VERIFY_WITH_TIMEOUT(held.report_for(two_audio), kLoadTimeoutMs);
        QVERIFY(!held.waiting());
        QCOMPARE(held_ready.count(), 1);

        // In the player, the subtitle listing and the audio names come from the player's one
        // source.
        const QString path = copy(Clip::Mkv_Subtitles, QStringLiteral("Film.mkv"));
        OrvelaVideoPlayer* p = open(path, m_host->add(path));
        const QList<StreamReportSource*> sources = p->findChildren<StreamReportSource*>();
        QCOMPARE(sources.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(chooser()->count() == 3, kLoadTimeoutMs);
        QVERIFY(sources.first()->report_for(path));
    }

    void unreadable_files_are_marked_and_show_nothing()
    {
        const QString path = copy(Clip::Mp4_5s, QStringLiteral("Film.mp4"));
        test::write_file(QDir(m_videos).filePath(QStringLiteral("Film.fr.srt")), QByteArray(4096, '\x01'));
        const qint64 id = m_host->add(path);
        OrvelaVideoPlayer* p = open(path, id);
        QTRY_VERIFY_WITH_TIMEOUT(chooser()->count() == 2, kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(chooser()->currentText(), QStringLiteral("Français · fichier (illisible)"),
                                  kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->position() > 500, kLoadTimeoutMs);
        QCOMPARE(shown_text(p), QString());
    }

    void a_file_past_the_read_limit_is_marked_cut_and_shows_its_start()
    {
        const QString path = copy(Clip::Mp4_5s, QStringLiteral("Film.mp4"));
        QByteArray huge = "1\n00:00:00,000 --> 00:00:30,000\nPremière ligne\n\n";
        const QByteArray filler = "2\n01:00:00,000 --> 01:00:01,000\nPlus tard\n\n";
        while (huge.size() <= SUBTITLE_READ_LIMIT) {
            huge += filler;
        }
        test::write_file(QDir(m_videos).filePath(QStringLiteral("Film.fr.srt")), huge);
        OrvelaVideoPlayer* p = open(path, m_host->add(path));
        QTRY_VERIFY_WITH_TIMEOUT(chooser()->count() == 2, kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(chooser()->currentText(), QStringLiteral("Français · fichier (tronqué)"),
                                  kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(shown_text(p), QStringLiteral("Première ligne"), kLoadTimeoutMs);
    }
};

QTEST_MAIN(TestPlayerSubtitles)
#include "tst_player_subtitles.moc"
