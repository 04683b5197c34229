// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_paths.h"
#include "browser/missing_media_resolver.h"
#include "library/database.h"
#include "library/video_row.h"
#include "library/video_rules.h"
#include "media/video_duration.h"
#include "support/library_fixture.h"
#include "support/test_clips.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace orvela;
using test::write_file;

namespace {

// ffmpeg on a small clip, on a busy machine.
constexpr int kLookUpTimeoutMs = 30000;

// A row as the browser reads it back from the library.
VideoRow stored(test::LibraryFixture& library, const QVariantMap& values)
{
    // The row is read back from the database instead of being built from the values, so columns
    // the caller leaves out hold what the library gives them, and its id is the real one that
    // later column look-ups need.
    const std::optional<VideoRow> row = fetch_video_by_id(library.db(), library.add(values));
    Q_ASSERT(row);
    return *row;
}

} // namespace

// What a shown video lacks is found on a worker and written back: the duration and the poster.
class TestMissingMediaResolver : public QObject {
    Q_OBJECT

private slots:
    void duration_label_data();
    void duration_label();
    void poster_path_data();
    void poster_path();
};

void TestMissingMediaResolver::duration_label_data()
{
    QTest::addColumn<QString>("file"); // clip, junk or missing
    QTest::addColumn<double>("stored_before");
    QTest::addColumn<QString>("label");
    // A negative value cannot be a real duration, so it tells duration_label() to check a range
    // instead of an exact number.
    QTest::addColumn<double>("stored_after"); // -1: about the clip's 5 s
    QTest::newRow("measured and stored") << "clip" << 0.0 << "0:05" << -1.0;
    QTest::newRow("unreadable file: not stored") << "junk" << 0.0 << "" << 0.0;
    QTest::newRow("missing file: not stored") << "missing" << 0.0 << "" << 0.0;
    // The file is junk and cannot be measured, so 125 can only come from the row: 125 s is 2 min 5
    // s, shown as "2:05".
    QTest::newRow("stored value is used") << "junk" << 125.0 << "2:05" << 125.0;
}

void TestMissingMediaResolver::duration_label()
{
    QFETCH(QString, file);
    QFETCH(double, stored_before);
    QFETCH(double, stored_after);
    test::LibraryFixture library(QStringLiteral("duration"));
    // For "missing" nothing is written at this path, yet the row still names it.
    const QString path = APP_DIR() + QStringLiteral("/videos/film.mp4");
    if (file == QLatin1String("clip")) {
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, path));
    } else if (file == QLatin1String("junk")) {
        write_file(path, QByteArray(4096, 'x'));
    }
    const VideoRow row = stored(library, {{"path", path}, {"duration", stored_before}});

    MissingMediaResolver resolver(library.db());
    // The spy has to be in place before request(), or a result announced early would go uncounted.
    QSignalSpy resolved(&resolver, &MissingMediaResolver::media_resolved);
    resolver.request(row);
    QTRY_VERIFY_WITH_TIMEOUT(resolver.idle(), kLookUpTimeoutMs);

    // What a view shows once the look-up is over: the stored value, or the one announced.
    double shown = MissingMediaResolver::stored_duration(row);
    // Argument 2 carries the duration. Zero means nothing was found and must not overwrite the
    // stored value taken from the row.
    for (const QList<QVariant>& signal : resolved) {
        if (signal.at(2).toDouble() > 0) {
            shown = signal.at(2).toDouble();
        }
    }
    QTEST(format_duration_seconds(shown), "label");
    // The database is read again because the label only proves what was announced, not what was
    // saved.
    const double after = library.column(row.id(), QStringLiteral("duration")).toDouble();
    if (stored_after < 0) {
        QVERIFY2(after > 4.9 && after < 5.5, qPrintable(QString::number(after)));
    } else {
        QCOMPARE(after, stored_after);
    }
}

void TestMissingMediaResolver::poster_path_data()
{
    QTest::addColumn<QString>("stored_poster"); // relative to the video's folder, or empty
    QTest::addColumn<bool>("local_poster");     // a poster.jpg beside the video
    QTest::addColumn<QString>("expected");      // relative to the video's folder, or empty
    QTest::addColumn<bool>("written");
    // The placeholder file exists on disk, so this case shows that existing is not enough for a
    // stored poster to be kept.
    QTest::newRow("generic poster replaced") << "../icons/placeholder.jpg" << true << "poster.jpg" << true;
    QTest::newRow("missing poster replaced") << "gone.jpg" << true << "poster.jpg" << true;
    QTest::newRow("good poster kept") << "../art/affiche.jpg" << true << "../art/affiche.jpg" << false;
    // An empty poster that stays empty must not cause a write, which the unchanged updated_at
    // confirms.
    QTest::newRow("nothing to show, already empty") << "" << false << "" << false;
}

void TestMissingMediaResolver::poster_path()
{
    QFETCH(QString, stored_poster);
    QFETCH(bool, local_poster);
    QFETCH(QString, expected);
    QFETCH(bool, written);
    test::LibraryFixture library(QStringLiteral("poster"));
    const QDir folder(APP_DIR() + QStringLiteral("/videos"));
    const QString video = folder.filePath(QStringLiteral("film.mkv"));
    // The content is plain text, so no picture can be taken from the video itself and a poster has
    // to come from the image files written below.
    write_file(video, "not really a video");
    write_file(folder.filePath(QStringLiteral("../icons/placeholder.jpg")), "jpg");
    write_file(folder.filePath(QStringLiteral("../art/affiche.jpg")), "jpg");
    if (local_poster) {
        write_file(folder.filePath(QStringLiteral("poster.jpg")), "jpg");
    }
    // A date far in the past differs from any stamp written during the run, so comparing with it
    // tells whether the row was touched.
    const QString old_stamp = QStringLiteral("2001-01-01 00:00:00");
    const VideoRow row =
        stored(library, {{"path", video},
                         {"poster_path", stored_poster.isEmpty()
                                             ? QVariant()
                                             : QVariant(QDir::cleanPath(folder.filePath(stored_poster)))},
                         {"updated_at", old_stamp}});

    MissingMediaResolver resolver(library.db());
    QSignalSpy resolved(&resolver, &MissingMediaResolver::media_resolved);
    // The card shows the stored poster at once when it is good; the rest comes from the worker.
    QString shown = MissingMediaResolver::stored_poster(row);
    resolver.request(row);
    QTRY_VERIFY_WITH_TIMEOUT(resolver.idle(), kLookUpTimeoutMs);
    for (const QList<QVariant>& signal : resolved) {
        // Only one row was requested, so each signal must carry its id.
        QCOMPARE(signal.at(0).toLongLong(), row.id());
        if (!signal.at(1).toString().isEmpty()) {
            shown = signal.at(1).toString();
        }
    }

    // An empty name is kept apart because filePath("") gives the folder itself. cleanPath() turns
    // "videos/../art/affiche.jpg" into "art/affiche.jpg", the same form the row was stored in.
    const QString want = expected.isEmpty() ? QString() : QDir::cleanPath(folder.filePath(expected));
    QCOMPARE(shown, want);
    const QString in_library = library.column(row.id(), QStringLiteral("poster_path")).toString();
    QCOMPARE(in_library, written ? want : row.text(QStringLiteral("poster_path")));
    // The stamp must change exactly when the poster was written: a missing update and a needless
    // one both fail here.
    QCOMPARE(library.column(row.id(), QStringLiteral("updated_at")).toString() != old_stamp, written);
}

// The guiless main provides a core application without a display, and its event loop is what the
// timed waits above run on.
QTEST_GUILESS_MAIN(TestMissingMediaResolver)
#include "tst_missing_media_resolver.moc"
