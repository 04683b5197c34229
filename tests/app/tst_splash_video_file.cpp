// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_paths.h"
#include "app/splash_video_file.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace orvela;

namespace {

// The program lives in <root>/<name>/bin; its parent and the working folder are under root.
struct Layout {
    QString app;
    QString parent;
    QString cwd;
};

// Deletes what an earlier run left under the same name, so an old clip can't be found by a new
// search. The program folder and the working folder it sets are process-wide, so each test calls
// this before searching.
Layout make_layout(const QString& name)
{
    const QString root = test::sandbox_root() + QStringLiteral("/splash/") + name;
    QDir(root).removeRecursively();
    Layout layout{root + QStringLiteral("/install/bin"), root + QStringLiteral("/install"),
                  root + QStringLiteral("/cwd")};
    QDir().mkpath(layout.app);
    QDir().mkpath(layout.cwd);
    set_app_dir(layout.app);
    QDir::setCurrent(layout.cwd);
    return layout;
}

// Returns the canonical path, the form the tests expect from the search, or an empty string when
// the file can't be opened or fully written.
QString put(const QString& folder, const QString& name, const QByteArray& bytes = "intro")
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return {};
    }
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

class TestSplashVideoFile : public QObject {
    Q_OBJECT

private slots:
    void nothing_installed()
    {
        make_layout(QStringLiteral("none"));
        QCOMPARE(find_splash_video_file(), std::nullopt);
    }

    // Folders first, then names: a later name in an earlier folder wins.
    void folder_major_order()
    {
        const Layout l = make_layout(QStringLiteral("order"));
        // Candidates are added from lowest to highest priority and none is removed, so each new
        // file has to win over those already there.
        const QString cwdFile = put(l.cwd, "splash_video.mp4");
        QCOMPARE(find_splash_video_file(), std::optional<QString>(cwdFile));
        const QString parentFile = put(l.parent + "/assets", "intro.mp4");
        QCOMPARE(find_splash_video_file(), std::optional<QString>(parentFile));
        const QString appFile = put(l.app, "splash_video.mp4");
        QCOMPARE(find_splash_video_file(), std::optional<QString>(appFile));
        // Here intro.mp4 in assets must beat splash_video.mp4 in the program folder: the folder
        // outranks the name.
        const QString assetsFile = put(l.app + "/assets", "intro.mp4");
        QCOMPARE(find_splash_video_file(), std::optional<QString>(assetsFile));
        const QString firstName = put(l.app + "/assets", "orvela_video_splash.mp4");
        QCOMPARE(find_splash_video_file(), std::optional<QString>(firstName));
    }

    // Empty files, folders and dangling links are skipped; the search goes on.
    void unusable_candidates_are_skipped()
    {
        const Layout l = make_layout(QStringLiteral("skip"));
        put(l.app + "/assets", "splash_video.mp4", QByteArray());
        QDir().mkpath(l.app + "/assets/video_splash.mp4");
        // absent.mp4 is never created, so this link points at nothing.
        QVERIFY(QFile::link(l.app + "/absent.mp4", l.app + "/assets/orvela_video_splash.mp4"));
        QCOMPARE(find_splash_video_file(), std::nullopt);
        const QString next = put(l.app, "intro.mp4");
        QCOMPARE(find_splash_video_file(), std::optional<QString>(next));
    }

    // The expected path is that of the clip in media, not that of the link in the program folder.
    void links_are_resolved()
    {
        const Layout l = make_layout(QStringLiteral("link"));
        const QString real = put(l.parent + "/media", "clip.mp4");
        QVERIFY(QFile::link(real, l.app + "/intro.mp4"));
        QCOMPARE(find_splash_video_file(), std::optional<QString>(real));
    }
};

QTEST_GUILESS_MAIN(TestSplashVideoFile)
#include "tst_splash_video_file.moc"
