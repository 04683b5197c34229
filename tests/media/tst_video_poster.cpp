// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include "app/app_paths.h"
#include "media/ffmpeg_locator.h"
#include "media/frame_grab.h"
#include "media/safe_media_names.h"
#include "media/video_duration.h"
#include "media/video_poster.h"
#include "media_test_tools.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

using namespace orvela;

namespace {

// Checks how a video gets its picture: from image files beside it, from a current poster that is
// still usable, or from a frame grabbed by ffmpeg and stored under THUMBS_DIR(). A test builds a
// small folder tree below m_root, calls the media functions on paths in it, and compares both the
// returned path and what is left on disk. The ffmpeg path is cached in the process, so init() and
// cleanup() reset that cache, and a test that changes the app folder or plants its own executable
// resets it again before asking for a picture.
QString write_file(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QByteArray(size, 'x'));
    return path;
}

// Makes a file that has a video's name but no decodable content. The fixed seed gives the same
// bytes on every run, so the result cannot change by chance from one run to the next.
QString random_bytes_video(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The array starts with undefined content, so the loop below has to write every one of its
    // 65536 bytes before the file is saved.
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(77);
    for (char& byte : noise) {
        byte = static_cast<char>(generator.bounded(256));
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(noise);
    return path;
}

// Works out the expected digest apart from the code under test: SHA-1 over the UTF-8 bytes, as
// lowercase hex. The full digest is 40 characters, so a length of 40 keeps all of it and 12 keeps
// the first 12.
QString sha1_prefix(const QString& text, int length)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex())
        .left(length);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name without that ending, which then runs once per row, with
// init() before and cleanup() after each row.
class TestVideoPoster : public QObject {
    Q_OBJECT

private:
    // App folder of the current test. The tests that record or replace ffmpeg work in this folder.
    QString m_app_dir;
    // Parent folder of the videos and pictures a test creates, emptied before each test and each
    // data row.
    QString m_root;

    // Creates the folder below m_root if needed and returns its path. Calling it again with the
    // same name gives the same folder with its files still there, which the last test relies on.
    QString folder(const QString& name) const
    {
        const QString path = QDir(m_root).filePath(name);
        QDir().mkpath(path);
        return path;
    }

private slots:
    // A failure here makes Qt Test skip all the other tests, so a machine without ffmpeg gives one
    // clear message instead of many failed grabs.
    void initTestCase()
    {
        QVERIFY2(!test::system_ffmpeg().isEmpty(), "the tests need ffmpeg on the search path");
    }

    void init()
    {
        m_app_dir = test::make_app_dir(QStringLiteral("posters"));
        m_root = test::sandbox_root() + QStringLiteral("/poster-videos");
        // Data rows share a folder name, such as "named" or "single". Without this removal, the
        // pictures of one row would still be there for the next and could change which one is
        // chosen.
        QDir(m_root).removeRecursively();
        QDir().mkpath(m_root);
        // The app folder has just changed, so an ffmpeg path found for the previous test must not
        // be reused.
        reset_ffmpeg_cache_for_tests();
    }

    void cleanup() { reset_ffmpeg_cache_for_tests(); }

    // ---- local posters

    void named_posters_in_order_data()
    {
        // Files in the first list are written with 10 KB, those in the second with no bytes at
        // all. An empty expected name means that no poster may be found.
        QTest::addColumn<QStringList>("non_empty");
        QTest::addColumn<QStringList>("empty");
        QTest::addColumn<QString>("expected");

        // Here poster.jpg ranks higher but has no bytes, so the search has to go on to cover.jpg.
        QTest::newRow("empty poster skipped")
            << QStringList{"cover.jpg"} << QStringList{"poster.jpg"} << QStringLiteral("cover.jpg");
        QTest::newRow("poster before cover")
            << QStringList{"cover.jpg", "poster.jpg"} << QStringList{} << QStringLiteral("poster.jpg");
        QTest::newRow("jpg before jpeg")
            << QStringList{"poster.jpeg", "poster.jpg"} << QStringList{} << QStringLiteral("poster.jpg");
        // The base name counts before the extension: folder.jpeg beats cover.jpg, although jpg
        // comes before jpeg when the base name is the same.
        QTest::newRow("folder before cover")
            << QStringList{"folder.jpeg", "cover.jpg"} << QStringList{} << QStringLiteral("folder.jpeg");
        QTest::newRow("png poster before folder")
            << QStringList{"folder.jpg", "poster.png"} << QStringList{} << QStringLiteral("poster.png");
        QTest::newRow("folder before front")
            << QStringList{"front.jpg", "folder.jpeg"} << QStringList{} << QStringLiteral("folder.jpeg");
        // With two pictures in the folder the single-image rule cannot decide, so Front.jpg can
        // only win by matching the name front without regard to case. It is returned with its
        // capital as on disk.
        QTest::newRow("capitalised front")
            << QStringList{"Front.jpg", "still.png"} << QStringList{} << QStringLiteral("Front.jpg");
        QTest::newRow("named poster wins over single image")
            << QStringList{"front.jpeg", "other.png"} << QStringList{} << QStringLiteral("front.jpeg");
        // The two named files are empty and drop out, which leaves a.png and b.webp. Neither has a
        // poster name and there are two of them, so nothing is chosen.
        QTest::newRow("all named empty, two other pictures")
            << QStringList{"a.png", "b.webp"} << QStringList{"poster.jpg", "cover.jpg"} << QString();
        QTest::newRow("nothing") << QStringList{} << QStringList{} << QString();
    }

    void named_posters_in_order()
    {
        QFETCH(QStringList, non_empty);
        QFETCH(QStringList, empty);
        QFETCH(QString, expected);
        const QString dir = folder(QStringLiteral("named"));
        const QString video = write_file(QDir(dir).filePath(QStringLiteral("film.mkv")), 10);
        for (const QString& name : non_empty) {
            write_file(QDir(dir).filePath(name), 10 * 1024);
        }
        for (const QString& name : empty) {
            write_file(QDir(dir).filePath(name), 0);
        }
        // The empty case is handled apart because joining an empty name to the folder would give
        // the folder's own path, not an empty string.
        QCOMPARE(find_local_poster(video), expected.isEmpty() ? QString() : QDir(dir).filePath(expected));
    }

    // When no file has a poster name, a picture is taken if it is the sole one in the folder. Two
    // candidates are ambiguous and give nothing.
    void single_image_rule_data()
    {
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one png") << QStringList{"still.png"} << QStringLiteral("still.png");
        QTest::newRow("one webp") << QStringList{"image.webp"} << QStringLiteral("image.webp");
        QTest::newRow("one jpeg") << QStringList{"affiche du film.jpeg"}
                                  << QStringLiteral("affiche du film.jpeg");
        QTest::newRow("two pictures") << QStringList{"still.png", "other.jpg"} << QString();
        QTest::newRow("none") << QStringList{} << QString();
        // The text, subtitle and GIF files are not counted as pictures, so still.png remains the
        // single candidate among four files.
        QTest::newRow("other kinds do not count")
            << QStringList{"still.png", "notes.txt", "still.gif", "sub.srt"} << QStringLiteral("still.png");
        QTest::newRow("hidden files do not count")
            << QStringList{"still.png", ".thumb.jpg"} << QStringLiteral("still.png");
    }

    // The extra picture in a subfolder is written for every row. If the search went into
    // subfolders, the one-picture rows would see two candidates and the "none" row would find one.
    void single_image_rule()
    {
        QFETCH(QStringList, pictures);
        QFETCH(QString, expected);
        const QString dir = folder(QStringLiteral("single"));
        const QString video = write_file(QDir(dir).filePath(QStringLiteral("film.mp4")), 10);
        for (const QString& name : pictures) {
            write_file(QDir(dir).filePath(name), 2048);
        }
        // Pictures further down do not belong to this folder.
        write_file(QDir(dir).filePath(QStringLiteral("extras/behind.jpg")), 2048);
        QCOMPARE(find_local_poster(video), expected.isEmpty() ? QString() : QDir(dir).filePath(expected));
    }

    // A folder of several films, each with pictures of its own, and pictures for the whole
    // folder: a film takes its own first, then the folder's; another film's never.
    void own_posters_before_the_folders_data()
    {
        // A season of -1 stands for a film, 0 for specials and a positive number for that season.
        // Picture names are relative to the video's folder, so "../" places a file one level up.
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QString>("video");
        QTest::addColumn<int>("season");
        QTest::addColumn<QString>("expected");
        const QStringList films{"Heat (1995)-poster.jpg", "Heat (1995).png", "Alien (1979).jpg",
                                "poster.jpg"};
        QTest::newRow("the film's -poster first")
            << films << "Heat (1995).mkv" << -1 << "Heat (1995)-poster.jpg";
        QTest::newRow("the film's named picture") << films << "Alien (1979).mkv" << -1 << "Alien (1979).jpg";
        QTest::newRow("the folder's for a film without its own")
            << films << "Ronin (1998).mkv" << -1 << "poster.jpg";
        QTest::newRow("-poster as png before the named jpg")
            << QStringList{"Heat.jpg", "Heat-poster.png"} << "Heat.mkv" << -1 << "Heat-poster.png";
        // The folder holds a single picture, but its name ties it to Alien (1979).mkv, which the
        // test always creates beside the video. It therefore does not qualify as the single image
        // for Heat.
        QTest::newRow("another film's only picture is not this one's")
            << QStringList{"Alien (1979)-poster.jpg"} << "Heat (1995).mkv" << -1 << "";
        // Of the two pictures, the one owned by Alien is left out of the count. That leaves
        // affiche.jpg as the only candidate, so the single-image rule applies after all.
        QTest::newRow("an unowned picture is still the folder's only one")
            << QStringList{"Alien (1979)-poster.jpg", "affiche.jpg"} << "Heat (1995).mkv" << -1
            << "affiche.jpg";
        QTest::newRow("season poster beside the episode")
            << QStringList{"season01-poster.jpg", "season02-poster.jpg", "poster.jpg"} << "Dark S02E01.mkv"
            << 2 << "season02-poster.jpg";
        // Both pictures lie one folder above the episode. The one for season 1 has to win over the
        // general poster.jpg beside it.
        QTest::newRow("season poster one folder up") << QStringList{"../season01-poster.png", "../poster.jpg"}
                                                     << "Dark S01E01.mkv" << 1 << "../season01-poster.png";
        QTest::newRow("specials") << QStringList{"season-specials-poster.jpg", "season01-poster.jpg"}
                                  << "Dark S00E01.mkv" << 0 << "season-specials-poster.jpg";
        // Both pictures fit this episode. The more specific one wins, so the order is the video's
        // own picture, then its season's, then the folder's.
        QTest::newRow("the episode's own before its season's")
            << QStringList{"season01-poster.jpg", "Dark S01E01-poster.jpg"} << "Dark S01E01.mkv" << 1
            << "Dark S01E01-poster.jpg";
        // With season -1 the season poster is passed over, even though it lies in the same folder,
        // and folder.jpg is used.
        QTest::newRow("a film takes no season poster")
            << QStringList{"season01-poster.jpg", "folder.jpg"} << "Heat.mkv" << -1 << "folder.jpg";
    }

    void own_posters_before_the_folders()
    {
        QFETCH(QStringList, pictures);
        QFETCH(QString, video);
        QFETCH(int, season);
        QFETCH(QString, expected);
        const QString dir = folder(QStringLiteral("show/Season"));
        // These three films are on disk in every row, because whether a picture belongs to another
        // film depends on that film being in the folder. Writing one of them again as the tested
        // video does no harm, since the content is the same.
        for (const char* other : {"Heat (1995).mkv", "Alien (1979).mkv", "Ronin (1998).mkv"}) {
            write_file(QDir(dir).filePath(QString::fromLatin1(other)), 10);
        }
        const QString path = write_file(QDir(dir).filePath(video), 10);
        for (const QString& name : pictures) {
            write_file(QDir(dir).filePath(name), 4096);
        }
        // The expected path is cleaned so that "show/Season/../season01-poster.png" becomes
        // "show/season01-poster.png". The function must return that short form, without the "..".
        QCOMPARE(find_local_poster(path, season),
                 expected.isEmpty() ? QString() : QDir::cleanPath(QDir(dir).filePath(expected)));
    }

    // Neither picture has a poster name and there are two of them, so the local search gives
    // nothing and the resolution goes on to ffmpeg. That needs a real clip, as the ten filler
    // bytes used elsewhere cannot be decoded.
    void two_pictures_fall_back_to_a_thumbnail()
    {
        const QString dir = folder(QStringLiteral("two"));
        const QString video = QDir(dir).filePath(QStringLiteral("film.mp4"));
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, video));
        write_file(QDir(dir).filePath(QStringLiteral("a.png")), 100);
        write_file(QDir(dir).filePath(QStringLiteral("b.png")), 100);
        QCOMPARE(resolve_video_visual(video), build_thumb_path(video));
        QVERIFY(QFileInfo(build_thumb_path(video)).size() > 0);
    }

    // ---- the generic / bad poster test

    void assets_rule()
    {
        // A picture in a folder called Assets is refused for a video that lives somewhere else,
        // but accepted for a video in that same folder.
        const QString assets = folder(QStringLiteral("Projet/Assets"));
        const QString picture = write_file(QDir(assets).filePath(QStringLiteral("still.jpg")), 500);
        const QString video_elsewhere =
            write_file(QDir(m_root).filePath(QStringLiteral("Projet/film.mp4")), 10);
        const QString video_beside = write_file(QDir(assets).filePath(QStringLiteral("film.mp4")), 10);

        QVERIFY(is_generic_or_bad_poster(picture, video_elsewhere));
        QVERIFY(!is_generic_or_bad_poster(picture, video_beside));
        // Without a video there is nothing to compare with.
        QVERIFY(!is_generic_or_bad_poster(picture));
        // A link into the same folder counts as that folder.
        const QString link = QDir(m_root).filePath(QStringLiteral("lien"));
        // The path through the link and the picture's path have different text, so comparing them
        // as strings would refuse the picture. The check has to follow the link to see that both
        // are in one folder.
        QVERIFY(QFile::link(assets, link));
        QVERIFY(!is_generic_or_bad_poster(picture, QDir(link).filePath(QStringLiteral("film.mp4"))));
        // A video in a folder that does not exist cannot be the picture's folder.
        QVERIFY(
            is_generic_or_bad_poster(picture, QDir(m_root).filePath(QStringLiteral("nulle/part/film.mp4"))));
        // Through the resolution: the only picture of its folder, kept or refused.
        QCOMPARE(resolve_video_visual(video_beside), picture);
    }

    // The test looks for certain words anywhere in the path, folders included, without regard to
    // case and also inside longer words. An empty file is bad whatever its name.
    void generic_or_bad_posters_data()
    {
        QTest::addColumn<QString>("relative_path");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("bad");

        QTest::newRow("ordinary picture") << QStringLiteral("films/affiche.jpg") << qint64(900) << false;
        QTest::newRow("empty file") << QStringLiteral("films/affiche0.jpg") << qint64(0) << true;
        QTest::newRow("app icon") << QStringLiteral("films/app_icon.png") << qint64(900) << true;
        QTest::newRow("no_preview") << QStringLiteral("films/No_Preview.jpg") << qint64(900) << true;
        QTest::newRow("no-preview") << QStringLiteral("films/no-preview.png") << qint64(900) << true;
        QTest::newRow("generic") << QStringLiteral("films/GenericCover.jpg") << qint64(900) << true;
        QTest::newRow("placeholder in a folder")
            << QStringLiteral("placeholder/affiche.jpg") << qint64(900) << true;
        QTest::newRow("default in a folder name")
            << QStringLiteral("Posters By Default/affiche.jpg") << qint64(900) << true;
        QTest::newRow("program icon")
            << QStringLiteral("films/orvela_video_icon_premium.png") << qint64(900) << true;
        QTest::newRow("splash video") << QStringLiteral("films/splash_video.jpg") << qint64(900) << true;
        QTest::newRow("video splash") << QStringLiteral("films/Video_Splash.webp") << qint64(900) << true;
        QTest::newRow("poster default") << QStringLiteral("films/poster_default.jpg") << qint64(900) << true;
        QTest::newRow("cover default") << QStringLiteral("films/cover_default.jpg") << qint64(900) << true;
        // "defaulting" contains "default", and being part of a longer word does not save it.
        QTest::newRow("token inside a word") << QStringLiteral("films/defaulting.jpg") << qint64(900) << true;
        // The forms with an underscore or a dash are refused, but a space between the two words
        // does not match.
        QTest::newRow("near miss") << QStringLiteral("films/no preview.jpg") << qint64(900) << false;
    }

    // Each row is checked without a video and then with one in the films folder. The answers must
    // agree, because the video's place matters for the Assets rule and not for these names. Folder
    // names count too, so the rows that expect false need a sandbox path free of those words.
    void generic_or_bad_posters()
    {
        QFETCH(QString, relative_path);
        QFETCH(qint64, size);
        QFETCH(bool, bad);
        const QString poster = write_file(QDir(m_root).filePath(relative_path), size);
        QCOMPARE(is_generic_or_bad_poster(poster), bad);
        QCOMPARE(is_generic_or_bad_poster(poster, QDir(m_root).filePath(QStringLiteral("films/film.mp4"))),
                 bad);
    }

    void missing_or_empty_paths()
    {
        QVERIFY(is_generic_or_bad_poster(QString()));
        QVERIFY(is_generic_or_bad_poster(QDir(m_root).filePath(QStringLiteral("absent.jpg"))));
        // The path exists and ends in .jpg but is a folder, so existence and extension are not
        // enough to pass.
        QVERIFY(is_generic_or_bad_poster(folder(QStringLiteral("dossier.jpg"))));
    }

    void resolution_keeps_a_good_current_poster()
    {
        const QString dir = folder(QStringLiteral("current"));
        const QString video = write_file(QDir(dir).filePath(QStringLiteral("film.mp4")), 10);
        const QString mine = write_file(QDir(m_root).filePath(QStringLiteral("ailleurs/mine.jpg")), 300);
        const QString local = write_file(QDir(dir).filePath(QStringLiteral("cover.jpg")), 300);
        // The current poster lies outside the video's folder and still wins over cover.jpg beside
        // the video, so a usable choice is not replaced by a local one.
        QCOMPARE(resolve_video_visual(video, mine), mine);
        // The current poster is returned in cleaned form: "ailleurs/./mine.jpg" comes back as
        // "ailleurs/mine.jpg".
        QCOMPARE(resolve_video_visual(video, QDir(m_root).filePath(QStringLiteral("ailleurs/./mine.jpg"))),
                 mine);
        const QString icon = write_file(QDir(m_root).filePath(QStringLiteral("ailleurs/app_icon.png")), 300);
        // A current poster that is refused as generic, or that no longer exists, is dropped and
        // the search starts again with the local files.
        QCOMPARE(resolve_video_visual(video, icon), local);
        QCOMPARE(resolve_video_visual(video, QDir(m_root).filePath(QStringLiteral("gone.jpg"))), local);
    }

    // ---- thumbnail names

    void thumbnail_names_data()
    {
        // The stem is the readable part of the older thumbnail name. A run of characters outside
        // the safe set becomes one underscore, the ends are trimmed, and a stem with nothing left
        // becomes "video".
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("stem");

        QTest::newRow("plain") << QStringLiteral("Film.2020.mkv") << QStringLiteral("Film.2020");
        // The three spaces give one underscore, the space and opening bracket give another, and
        // the one from the closing bracket is trimmed at the end, which leaves Mon_film_2020.
        QTest::newRow("spaces become one underscore")
            << QStringLiteral("Mon   film (2020).mp4") << QStringLiteral("Mon_film_2020");
        // The apostrophe and the first é form one run, and the second é, the spaces and the à form
        // another. Each run gives a single underscore, hence L_t_Paris.
        QTest::newRow("accents") << QStringLiteral("L'été à Paris.mp4") << QStringLiteral("L_t_Paris");
        QTest::newRow("ends trimmed") << QStringLiteral("--_.Film._-.mp4") << QStringLiteral("Film");
        QTest::newRow("nothing safe") << QStringLiteral("千と千尋.mp4") << QStringLiteral("video");
        QTest::newRow("only dashes") << QStringLiteral("---.avi") << QStringLiteral("video");
        QTest::newRow("only the last suffix goes") << QStringLiteral("a.b.c.mkv") << QStringLiteral("a.b.c");
        QTest::newRow("no suffix") << QStringLiteral("film") << QStringLiteral("film");
        QTest::newRow("cut at 64") << QString(70, QLatin1Char('a')) + QStringLiteral(".mp4")
                                   << QString(64, QLatin1Char('a'));
        // The stem has 63 letters, a dash and four more letters, 68 in all. The cut at 64 keeps
        // the dash, which shows that the ends are trimmed before the cut and not after it.
        QTest::newRow("a cut may end on a dash")
            << QString(63, QLatin1Char('b')) + QStringLiteral("-cdef.mp4")
            << QString(63, QLatin1Char('b')) + QStringLiteral("-");
        QTest::newRow("emoji") << QStringLiteral("🎬 Film 🍿.mp4") << QStringLiteral("Film");
    }

    // No video is created here, since both names are computed from the path text alone.
    void thumbnail_names()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, stem);
        const QString video = QDir(m_root).filePath(QStringLiteral("noms/") + fileName);
        // Named by the path's digest alone: nothing of the title on disk.
        QCOMPARE(build_thumb_path(video),
                 QDir(THUMBS_DIR()).filePath(sha1_prefix(video, 40) + QStringLiteral(".jpg")));
        // The name earlier versions gave it, which start-up renames.
        QCOMPARE(legacy_thumb_name(video),
                 stem + QLatin1Char('_') + sha1_prefix(video, 12) + QStringLiteral(".jpg"));
    }

    // A lone surrogate has no UTF-8 form. The digest must leave it out, so the expected value is
    // taken from the path without it instead of relying on how toUtf8() treats it.
    void digest_drops_what_utf8_cannot_hold()
    {
        const QString broken = QStringLiteral("/films/a") + QChar(0xD800) + QStringLiteral("b.mp4");
        QCOMPARE(path_digest_hex(broken, 12), sha1_prefix(QStringLiteral("/films/ab.mp4"), 12));
        QCOMPARE(path_digest_hex(QStringLiteral("/films/🎬.mp4"), 40).size(), 40);
        // The emoji is a valid surrogate pair, so its two halves have to be kept together and
        // encoded, not dropped like the lone one above.
        QCOMPARE(path_digest_hex(QStringLiteral("/films/🎬.mp4"), 40),
                 sha1_prefix(QStringLiteral("/films/🎬.mp4"), 40));
    }

    void same_name_in_two_folders_gives_two_thumbnails()
    {
        const QString first = QDir(folder(QStringLiteral("saison1"))).filePath(QStringLiteral("episode.mp4"));
        const QString second =
            QDir(folder(QStringLiteral("saison2"))).filePath(QStringLiteral("episode.mp4"));
        // The file names are equal, so the folder must go into the digest. Otherwise the second
        // episode would be shown with the first one's picture.
        QVERIFY(build_thumb_path(first) != build_thumb_path(second));
        QCOMPARE(build_thumb_path(first), build_thumb_path(first));
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, first));
        QVERIFY(test::copy_clip(test::Clip::Mp4_NoAudio, second));
        QCOMPARE(generate_video_preview(first), build_thumb_path(first));
        QCOMPARE(generate_video_preview(second), build_thumb_path(second));
        QCOMPARE(test::all_entries(THUMBS_DIR()).size(), 2);
    }

    // ---- thumbnails made by ffmpeg

    void five_second_clip_is_grabbed_at_three_seconds()
    {
        const test::RecordingFfmpeg ffmpeg(m_app_dir,
                                           test::sandbox_root() + QStringLiteral("/poster-calls.log"));
        const QString video = QDir(folder(QStringLiteral("clip"))).filePath(QStringLiteral("court.mp4"));
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, video));

        const QString thumb = generate_video_preview(video);
        QCOMPARE(thumb, build_thumb_path(video));
        // The grab at 10 seconds lies past the end of the 5 second clip and gives no picture, so
        // the next position, 3 seconds, is tried. It succeeds and the later positions are not
        // used.
        QCOMPARE(ffmpeg.seeks(), (QStringList{QStringLiteral("00:00:10"), QStringLiteral("00:00:03")}));
        QCOMPARE(test::jpeg_width(thumb), 640);
        // Only the finished thumbnail is left in the folder, no temporary file.
        QCOMPARE(test::all_entries(THUMBS_DIR()), QStringList{QFileInfo(thumb).fileName()});

        // The file is the cache: no second run.
        QCOMPARE(resolve_video_visual(video), thumb);
        // Still the two calls from the first grab, so the resolution above was answered from the
        // file on disk.
        QCOMPARE(ffmpeg.calls().size(), 2);
    }

    void undecodable_video_leaves_nothing()
    {
        const test::RecordingFfmpeg ffmpeg(m_app_dir,
                                           test::sandbox_root() + QStringLiteral("/poster-calls.log"));
        const QString video = random_bytes_video(QDir(m_root).filePath(QStringLiteral("bruit/bruit.mp4")));
        QCOMPARE(generate_video_preview(video), QString());
        // With nothing decodable, every position is tried in turn, down to the very start of the
        // file, before the function gives up with an empty result.
        QCOMPARE(ffmpeg.seeks(), (QStringList{QStringLiteral("00:00:10"), QStringLiteral("00:00:03"),
                                              QStringLiteral("00:00:01"), QStringLiteral("00:00:00")}));
        QCOMPARE(test::all_entries(THUMBS_DIR()), QStringList());
        QCOMPARE(resolve_video_visual(video), QString());
        const QString empty = write_file(QDir(m_root).filePath(QStringLiteral("bruit/vide.mkv")), 0);
        QCOMPARE(resolve_video_visual(empty), QString());
        QCOMPARE(test::all_entries(THUMBS_DIR()), QStringList());
    }

    void missing_video_or_ffmpeg_gives_nothing()
    {
        QCOMPARE(generate_video_preview(QDir(m_root).filePath(QStringLiteral("absent.mp4"))), QString());
        QCOMPARE(generate_video_preview(QString()), QString());
        const QString video = QDir(m_root).filePath(QStringLiteral("sans-ffmpeg.mp4"));
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, video));
        {
            // The search path has no ffmpeg while this object lives. The inner block ends it
            // early, so that the call further down can make the thumbnail with the real program.
            const test::NoFfmpeg no_ffmpeg(test::sandbox_root() + QStringLiteral("/empty-bin"));
            QCOMPARE(resolve_video_visual(video), QString());
        }
        QCOMPARE(test::all_entries(THUMBS_DIR()), QStringList());
        // A thumbnail already on disk needs no ffmpeg.
        QCOMPARE(generate_video_preview(video), build_thumb_path(video));
        const test::NoFfmpeg no_ffmpeg(test::sandbox_root() + QStringLiteral("/empty-bin"));
        // Same call as before but with ffmpeg gone again. It succeeds because the existing file is
        // looked up before an executable is needed.
        QCOMPARE(generate_video_preview(video), build_thumb_path(video));
    }

    void grab_cut_short_is_not_kept()
    {
        // A stand-in that dies half-way through writing its picture: JPEG start marker,
        // some data, no end marker, and a success status.
        const QString exe = QDir(m_app_dir).filePath(QStringLiteral("ffmpeg"));
        QFile script(exe);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(
            "#!/bin/sh\nfor last; do :; done\nprintf '\\377\\330\\377\\340 moiti' > \"$last\"\nexit 0\n");
        script.close();
        // Without the execute permission the file could not be run as a program.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        reset_ffmpeg_cache_for_tests();
        // Confirms that the copy in the app folder is preferred to the one on the search path.
        // Otherwise the test would run the real ffmpeg and prove nothing about broken pictures.
        QCOMPARE(get_ffmpeg_exe(), exe);

        const QString video = QDir(folder(QStringLiteral("coupe"))).filePath(QStringLiteral("film.mp4"));
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, video));
        // The run reported success and the file is not empty, so the picture's own content has to
        // be checked before it is kept.
        QCOMPARE(generate_video_preview(video), QString());
        QCOMPARE(test::all_entries(THUMBS_DIR()), QStringList());
    }

    void deleted_thumbnail_is_made_again()
    {
        const QString video = QDir(folder(QStringLiteral("refait"))).filePath(QStringLiteral("film.mp4"));
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, video));
        const QString thumb = resolve_video_visual(video);
        QCOMPARE(thumb, build_thumb_path(video));
        QVERIFY(QFile::remove(thumb));
        // The thumbnail just deleted is passed as the current poster, as a caller with a
        // remembered path would do. Being absent it is not accepted, and a new one is made at the
        // same path.
        QCOMPARE(resolve_video_visual(video, thumb), thumb);
        QVERIFY(test::jpeg_width(thumb) == 640);
        // An empty file under the thumbnail's name is no thumbnail either.
        write_file(thumb, 0);
        QCOMPARE(resolve_video_visual(video, thumb), thumb);
        QVERIFY(QFileInfo(thumb).size() > 0);
    }

    // The clip can be decoded, and a digest in hex cannot contain a word like "default". The
    // refusal therefore comes from the video's own name, and it has to hold on a repeated call and
    // with the thumbnail path passed as the current poster.
    void generic_video_name_never_gets_a_poster()
    {
        const QString video =
            QDir(folder(QStringLiteral("reglages"))).filePath(QStringLiteral("Default.Settings.mkv"));
        QVERIFY(test::copy_clip(test::Clip::Mkv_TwoAudio, video));
        QCOMPARE(resolve_video_visual(video), QString());
        QCOMPARE(resolve_video_visual(video), QString());
        QCOMPARE(resolve_video_visual(video, build_thumb_path(video)), QString());
    }

    // The word is now in the path of the app folder, which holds the thumbnails. Making the
    // picture still works, but the resolution applies the generic-name test to its full path and
    // refuses it.
    void app_folder_with_a_generic_token_rejects_every_thumbnail()
    {
        test::make_app_dir(QStringLiteral("placeholder-app"));
        reset_ffmpeg_cache_for_tests();
        const QString video = QDir(folder(QStringLiteral("normal"))).filePath(QStringLiteral("film.mp4"));
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, video));
        QVERIFY(!generate_video_preview(video).isEmpty());
        QCOMPARE(resolve_video_visual(video), QString());
    }

    void app_folder_with_a_percent_pattern()
    {
        // ffmpeg's image writer reads "%d" in a name as a frame number unless told not to.
        test::make_app_dir(QStringLiteral("app%02d"));
        reset_ffmpeg_cache_for_tests();
        const QString video = QDir(folder(QStringLiteral("pourcent"))).filePath(QStringLiteral("film.mp4"));
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, video));
        // The pattern is part of the output path through the app folder. If it were expanded, the
        // picture would land under another name and the expected file would be missing.
        const QString thumb = generate_video_preview(video);
        QCOMPARE(thumb, build_thumb_path(video));
        QCOMPARE(test::jpeg_width(thumb), 640);
    }

    void awkward_names_get_a_thumbnail_data()
    {
        QTest::addColumn<QString>("name");
        for (const auto& [tag, name] : test::awkward_video_names()) {
            QTest::newRow(tag.constData()) << name;
        }
    }

    void awkward_names_get_a_thumbnail()
    {
        QFETCH(QString, name);
        // The folder name adds spaces, an accent and both kinds of quotes to whatever the row's
        // file name holds, so a path that went through a shell or was split at spaces would break.
        const QString video = QDir(folder(QStringLiteral("noms bizarres 'à' \"ici\""))).filePath(name);
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, video));
        // Reading the length has to cope with the same names, and the clip is known to last 5
        // seconds, give or take a tenth.
        QVERIFY(qAbs(get_video_duration_seconds(video) - 5.0) < 0.1);
        const QString thumb = resolve_video_visual(video);
        QCOMPARE(thumb, build_thumb_path(video));
        QCOMPARE(test::jpeg_width(thumb), 640);
        QCOMPARE(test::all_entries(THUMBS_DIR()), QStringList{QFileInfo(thumb).fileName()});
    }

    // What a killed run leaves behind goes at the next start, once it is old enough.
    void stale_partial_frames_are_removed_at_start()
    {
        // One hour back, which has to be beyond the age at which a leftover partial file is
        // removed.
        const QDateTime old_time = QDateTime::currentDateTimeUtc().addSecs(-3600);
        // The file is opened for reading and writing because its time can be set only while it is
        // open, and this mode keeps the content. A failed check returns from the lambda, not from
        // the whole test.
        auto age = [&](const QString& path) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old_time, QFileDevice::FileModificationTime));
        };
        QDir().mkpath(THUMBS_DIR());
        // Hover frames lie one folder deeper than thumbnails, so the clean-up has to go into the
        // subfolders to find their partial files.
        const QString frames = QDir(HOVER_PREVIEWS_DIR()).filePath(QStringLiteral("film_0123456789abcdef"));
        QDir().mkpath(frames);
        const QString old_thumb_part = write_file(THUMBS_DIR() + QStringLiteral("/.a_1.jpg.part-9f.jpg"), 10);
        const QString old_frame_part = write_file(frames + QStringLiteral("/.frame_02.jpg.part-1a.jpg"), 10);
        // The name carries the process id of this test, which is running, and the file is new.
        // Both speak for a writer still at work, so it must stay.
        const QString young_part = write_file(
            THUMBS_DIR() + QStringLiteral("/.b_2.jpg.part-%1-77.jpg").arg(QCoreApplication::applicationPid()),
            10);
        // A writer that has ended: its partial goes however young it is.
        QProcess ended;
        ended.start(QStringLiteral("/bin/sleep"), {QStringLiteral("0.1")});
        QVERIFY(ended.waitForStarted());
        // The id has to be read while the process runs, as QProcess reports 0 once it has ended.
        // The short sleep leaves time for that.
        const qint64 ended_pid = ended.processId();
        QVERIFY(ended.waitForFinished());
        const QString orphan_part =
            write_file(THUMBS_DIR() + QStringLiteral("/.c_3.jpg.part-%1-5e.jpg").arg(ended_pid), 10);
        const QString old_thumb = write_file(THUMBS_DIR() + QStringLiteral("/a_1.jpg"), 10);
        const QString old_frame = write_file(frames + QStringLiteral("/frame_01.jpg"), 10);
        // The orphan is left out and stays new, so its removal can come only from the ended
        // process id in its name. The finished pictures are aged as well, to show that age alone
        // does not get a file removed.
        for (const QString& path : {old_thumb_part, old_frame_part, old_thumb, old_frame}) {
            age(path);
        }
        remove_stale_media_temporaries();
        QVERIFY(!QFile::exists(old_thumb_part));
        QVERIFY(!QFile::exists(old_frame_part));
        QVERIFY(!QFile::exists(orphan_part));
        QVERIFY(QFile::exists(young_part)); // perhaps being written right now
        QVERIFY(QFile::exists(old_thumb));
        QVERIFY(QFile::exists(old_frame));
    }

    void scan_grab_seeks_inside_the_video_data()
    {
        // The position is the latest of 10, 3 and 1 seconds that leaves at least half a second of
        // video, otherwise the start. So 3.49 gives 1 second, 3.5 gives 3, and 10.5 is the first
        // listed length to give 10.
        QTest::addColumn<double>("duration");
        QTest::addColumn<QString>("seek");
        // A length of zero or less means it is not known, and the start is the one position that
        // needs no assumption about it.
        QTest::newRow("unknown") << 0.0 << "00:00:00";
        QTest::newRow("negative") << -3.0 << "00:00:00";
        QTest::newRow("under a second") << 0.4 << "00:00:00";
        QTest::newRow("1.5 s") << 1.5 << "00:00:01";
        QTest::newRow("just short of 3.5 s") << 3.49 << "00:00:01";
        QTest::newRow("3.5 s") << 3.5 << "00:00:03";
        QTest::newRow("5 s") << 5.0 << "00:00:03";
        QTest::newRow("10.4 s") << 10.4 << "00:00:03";
        QTest::newRow("10.5 s") << 10.5 << "00:00:10";
        QTest::newRow("two hours") << 7200.0 << "00:00:10";
    }

    void scan_grab_seeks_inside_the_video()
    {
        QFETCH(double, duration);
        QFETCH(QString, seek);
        QCOMPARE(poster_seek_for_duration(duration), seek);
    }

    // The scan's thumbnail of a 5 s clip: one grab, the same picture file as the on-demand one.
    void scan_thumbnail_of_a_short_clip()
    {
        const QString video = QDir(folder(QStringLiteral("short"))).filePath(QStringLiteral("clip.mp4"));
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, video));
        // The known length picks 3 seconds directly, where the on-demand route first tries 10 and
        // fails. The result has the same path, so either route can reuse the other's file.
        const QString thumb = generate_video_preview_at_length(video, 5.0);
        QCOMPARE(thumb, build_thumb_path(video));
        QVERIFY(QFileInfo(thumb).size() > 0);
        QCOMPARE(resolve_scanned_video_visual(video, 5.0), thumb);
        // A local poster still comes first.
        write_file(QDir(folder(QStringLiteral("short"))).filePath(QStringLiteral("poster.jpg")), 10 * 1024);
        // The thumbnail already exists at this point, so the new poster.jpg has to be looked for
        // before the stored file is used. The expected path is given with the platform's own
        // separators.
        QCOMPARE(resolve_scanned_video_visual(video, 5.0),
                 QDir::toNativeSeparators(
                     QDir(folder(QStringLiteral("short"))).filePath(QStringLiteral("poster.jpg"))));
    }
};

// The main function made here starts a core application without a GUI, so the tests run without a
// display. The moc file has to be included below because the class with Q_OBJECT is defined in a
// source file, not a header.
QTEST_GUILESS_MAIN(TestVideoPoster)
#include "tst_video_poster.moc"
