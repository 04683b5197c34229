#include "app/app_paths.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace orvela;

class TestAppPaths : public QObject {
    Q_OBJECT

private slots:
    void extensions_data();
    void extensions();
    void data_folders_created();
    void data_folder_blocked_by_file();
    void data_folder_in_read_only_parent();
    void icon_lookup_data();
    void icon_lookup();
    void logging_rules_kept_when_set();
};

void TestAppPaths::extensions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("video");
    QTest::newRow("mkv") << "film.mkv" << true;
    QTest::newRow("upper MKV") << "FILM.MKV" << true;
    QTest::newRow("mixed Mp4") << "clip.Mp4" << true;
    QTest::newRow("ts") << "a.ts" << true;
    QTest::newRow("m2ts") << "a.m2ts" << true;
    QTest::newRow("mp3") << "song.mp3" << false;
    QTest::newRow("txt") << "notes.txt" << false;
    QTest::newRow("no suffix") << "mkv" << false;
    QTest::newRow("suffix in middle") << "film.mkv.part" << false;
    QTest::newRow("hidden file") << ".hidden.webm" << true;
}

void TestAppPaths::extensions()
{
    QFETCH(QString, name);
    QFETCH(bool, video);
    QCOMPARE(is_video_file_name(name), video);
    QCOMPARE(VIDEO_EXTENSIONS().size(), 17);
}

void TestAppPaths::data_folders_created()
{
    const QString dir = test::make_app_dir(QStringLiteral("fresh"));
    QDir(THUMBS_DIR()).removeRecursively();
    QDir(HOVER_PREVIEWS_DIR()).removeRecursively();
    QString error;
    QVERIFY(create_data_folders(&error));
    QVERIFY(QFileInfo(dir + "/video_previews").isDir());
    QVERIFY(QFileInfo(dir + "/video_hover_previews").isDir());
    QVERIFY(!QFileInfo(dir + "/models").exists());
    QCOMPARE(DB_FILE(), dir + "/orvela_video_qt.sqlite3");
    // A second run finds them and changes nothing.
    QVERIFY(create_data_folders(&error));
}

void TestAppPaths::data_folder_blocked_by_file()
{
    test::make_app_dir(QStringLiteral("blocked"));
    QDir(THUMBS_DIR()).removeRecursively();
    QFile blocker(THUMBS_DIR());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    QVERIFY(!create_data_folders(&error));
    QVERIFY2(error.contains(THUMBS_DIR()), qPrintable(error));
}

void TestAppPaths::data_folder_in_read_only_parent()
{
    const QString dir = test::make_app_dir(QStringLiteral("readonly"));
    QDir(THUMBS_DIR()).removeRecursively();
    QDir(HOVER_PREVIEWS_DIR()).removeRecursively();
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
    QString error;
    const bool created = create_data_folders(&error);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (created) {
        QSKIP("running with rights that ignore folder permissions");
    }
    QVERIFY(error.contains(QStringLiteral("video_previews")));
}

void TestAppPaths::icon_lookup_data()
{
    // Files to create (relative to a root holding app/ as APP_DIR), sizes, and the
    // expected winner relative to the root ("" = none).
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{} << QList<int>{} << QString();
    QTest::newRow("app dir beats assets even for a later name")
        << QStringList{"app/orvela_video_icon.ico", "app/assets/app_icon.ico"} << QList<int>{4, 4}
        << "app/orvela_video_icon.ico";
    QTest::newRow("name order inside one folder")
        << QStringList{"app/orvela_video_icon.ico", "app/orvela_video_icon_premium_v3.ico"}
        << QList<int>{4, 4} << "app/orvela_video_icon_premium_v3.ico";
    QTest::newRow("zero-byte skipped") << QStringList{"app/app_icon.ico", "app/orvela_video_icon.ico"}
                                       << QList<int>{0, 4} << "app/orvela_video_icon.ico";
    QTest::newRow("parent then parent assets") << QStringList{"assets/app_icon.ico", "orvela_video_icon.ico"}
                                               << QList<int>{4, 4} << "orvela_video_icon.ico";
    QTest::newRow("assets of app dir")
        << QStringList{"app/assets/app_icon.ico"} << QList<int>{4} << "app/assets/app_icon.ico";
    QTest::newRow("folder of that name is not a file")
        << QStringList{"app/app_icon.ico/x"} << QList<int>{4} << QString();
}

void TestAppPaths::icon_lookup()
{
    QFETCH(QStringList, files);
    QFETCH(QList<int>, sizes);
    QFETCH(QString, expected);
    const QString root = test::sandbox_root() + "/icons/" + QTest::currentDataTag();
    QDir(root).removeRecursively();
    QDir().mkpath(root + "/app");
    QDir().mkpath(root + "/cwd");
    for (int i = 0; i < files.size(); ++i) {
        const QString path = root + "/" + files[i];
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(sizes[i], 'x'));
    }
    set_app_dir(root + "/app");
    const QString previous = QDir::currentPath();
    QDir::setCurrent(root + "/cwd");
    const QString found = find_app_icon_file();
    QDir::setCurrent(previous);
    QCOMPARE(found, expected.isEmpty() ? QString() : QFileInfo(root + "/" + expected).canonicalFilePath());
}

void TestAppPaths::logging_rules_kept_when_set()
{
    qputenv("QT_LOGGING_RULES", "custom.rule=true");
    apply_environment_defaults();
    QCOMPARE(qgetenv("QT_LOGGING_RULES"), QByteArray("custom.rule=true"));
    qunsetenv("QT_LOGGING_RULES");
    apply_environment_defaults();
    QCOMPARE(qgetenv("QT_LOGGING_RULES"),
             QByteArray("qt.multimedia.ffmpeg=false;qt.multimedia.*=false;*.debug=false"));
}

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_app_paths.moc"
