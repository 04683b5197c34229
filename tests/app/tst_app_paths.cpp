// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_paths.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using namespace orvela;

// Checks where the program keeps its data and finds its files: which names count as videos, which
// folders are made and with what permissions, whether data goes beside the executable or to the
// user's own location, and where helpers and icons are looked up. The paths come from one
// process-wide setting, so a test that needs them first points it at a sandbox folder and then
// asks for DB_FILE() or THUMBS_DIR(). Read-only folders, the working directory and XDG_DATA_HOME
// are put back even when a check fails, because a failed QCOMPARE leaves the function at once.
class TestAppPaths : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data first and then its partner once per row, so the two
    // names have to match.
    void extensions_data();
    void extensions();
    void data_folders_created();
    void data_folder_blocked_by_file();
    void data_is_kept_to_its_owner_data();
    void data_is_kept_to_its_owner();
    void data_folder_in_read_only_parent();
    void writable_folder_data();
    void writable_folder();
    void app_dir_choice_data();
    void app_dir_choice();
    void user_data_dir_is_the_users_data_location();
    void program_file_is_found_beside_the_executable_or_among_the_helpers();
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
    // The whole name is the word mkv: without a dot there is no suffix to match.
    QTest::newRow("no suffix") << "mkv" << false;
    // Only the last suffix counts, so a partly downloaded film is not taken for a video.
    QTest::newRow("suffix in middle") << "film.mkv.part" << false;
    // The leading dot hides the file but does not start its suffix; the webm after the last dot
    // still decides.
    QTest::newRow("hidden file") << ".hidden.webm" << true;
}

void TestAppPaths::extensions()
{
    QFETCH(QString, name);
    QFETCH(bool, video);
    QCOMPARE(is_video_file_name(name), video);
    // Pins the length of the list: adding or dropping an extension has to be followed here.
    QCOMPARE(VIDEO_EXTENSIONS().size(), 17);
}

void TestAppPaths::data_folders_created()
{
    // The folder becomes the program's data folder, which is why THUMBS_DIR() already lies inside
    // it on the next line.
    const QString dir = test::make_app_dir(QStringLiteral("fresh"));
    // An earlier run may have left these folders in the sandbox, and the checks below would then
    // pass without create_data_folders() making anything.
    QDir(THUMBS_DIR()).removeRecursively();
    QDir(HOVER_PREVIEWS_DIR()).removeRecursively();
    QString error;
    QVERIFY(create_data_folders(&error));
    QVERIFY(QFileInfo(dir + "/video_previews").isDir());
    QVERIFY(QFileInfo(dir + "/video_hover_previews").isDir());
    // The models folder is not made by this call, so its absence is part of the expected result.
    QVERIFY(!QFileInfo(dir + "/models").exists());
    QCOMPARE(DB_FILE(), dir + "/orvela_video_qt.sqlite3");
    // A second run finds them and changes nothing.
    QVERIFY(create_data_folders(&error));
}

namespace {

// Mode 755, which lets other accounts list and enter the folder; the test expects 700 in the end.
constexpr QFile::Permissions kOpenFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther;
// Mode 644, readable by other accounts; the test expects 600 in the end.
constexpr QFile::Permissions kOpenFile =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

// The owner, group and other bits (not the "current user" ones Qt adds).
QFile::Permissions mode_of(const QString& path)
{
    // Qt gives each class of user its own hex digit: owner 0x7000, current user 0x0700, group
    // 0x0070, other 0x0007. The mask drops the second, so a 600 file gives 0x6000 and not the
    // 0x6600 its owner would otherwise see.
    return QFileInfo(path).permissions() & QFile::Permissions(0x7077);
}

} // namespace

void TestAppPaths::data_is_kept_to_its_owner_data()
{
    QTest::addColumn<bool>("older_version"); // its folders 755, its library and WAL files 644
    QTest::newRow("a first run") << false;
    QTest::newRow("an older version's open library, tightened") << true;
}

// Prepares either a new data folder or one as an older version left it, calls make_data_private(),
// then checks the modes both before and after a library is opened there.
void TestAppPaths::data_is_kept_to_its_owner()
{
    QFETCH(bool, older_version);
    const QString dir = test::make_app_dir(older_version ? QStringLiteral("open-library")
                                                         : QStringLiteral("private-library"));
    const QStringList folders{dir, THUMBS_DIR(), HOVER_PREVIEWS_DIR(), MODELS_DIR(),
                              dir + "/video_subtitles"};
    const QStringList side_files{DB_FILE() + "-wal", DB_FILE() + "-shm"};
    // Declared outside the if so that the connection stays open until the test ends: SQLite
    // removes the WAL files when the last connection closes.
    Database older;
    if (older_version) {
        for (const QString& folder : folders) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, kOpenFolder));
        }
        // Left open, as a session that was killed leaves it: its WAL files are still there.
        older.open(DB_FILE());
        // The order matters: the table has to exist before the insert, and write-ahead logging has
        // to be on before it so that the row goes through the WAL file.
        setup_database(older);
        QVERIFY(older.enable_write_ahead_log());
        older.execute("INSERT INTO videos (path, title) VALUES ('/videos/secret.mkv', 'Secret')");
        // The modes are widened last, once SQLite has made all three files.
        for (const QString& file : QStringList{DB_FILE()} + side_files) {
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
            QVERIFY(QFile::setPermissions(file, kOpenFile));
        }
    }

    // In the second row the older connection is still open here, so the tightening has to work on
    // a library in use.
    make_data_private();

    for (const QString& folder : folders) {
        // A first run may not have made each of these folders, and a missing one has no mode to
        // compare.
        if (QFileInfo::exists(folder)) {
            QCOMPARE(mode_of(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    // A missing file would read as mode 0, so this also requires the library file to exist,
    // although on a first run the test has not opened a database yet.
    QCOMPARE(mode_of(DB_FILE()), QFile::ReadOwner | QFile::WriteOwner);
    // A new library's side files take the library's own mode.
    Database db;
    db.open(DB_FILE());
    setup_database(db);
    QVERIFY(db.enable_write_ahead_log());
    db.execute("INSERT INTO videos (path, title) VALUES ('/videos/other.mkv', 'Other')");
    for (const QString& file : QStringList{DB_FILE()} + side_files) {
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        QCOMPARE(mode_of(file), QFile::ReadOwner | QFile::WriteOwner);
    }
    // Two when the older library was there: its row survived the tightening and the new one joined
    // it. A first run holds only the new row.
    QCOMPARE(db.query_value("SELECT COUNT(*) FROM videos").toInt(), older_version ? 2 : 1);
}

void TestAppPaths::data_folder_blocked_by_file()
{
    test::make_app_dir(QStringLiteral("blocked"));
    QDir(THUMBS_DIR()).removeRecursively();
    // A plain file takes the name the previews folder needs, so the folder cannot be made, and the
    // error has to name that path.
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
    // Without write permission no entry can be added to the folder; read and execute still let it
    // be listed and entered.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
    QString error;
    const bool created = create_data_folders(&error);
    // Given back before the checks, since a failed check returns early and would leave a folder
    // that a later run cannot empty.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // An account such as root writes in spite of the mode. The case cannot be set up there, so it
    // is skipped and not failed.
    if (created) {
        QSKIP("running with rights that ignore folder permissions");
    }
    QVERIFY(error.contains(QStringLiteral("video_previews")));
}

namespace {

// Takes the write permission away from a folder for the time it lives; as this program
// reads permissions, that makes it read-only for root as well.
class ReadOnlyFolder {
public:
    // The folder must already exist, as it is not created here. Mode 555 still allows listing and
    // entering it.
    explicit ReadOnlyFolder(const QString& dir) : m_dir(dir)
    {
        QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                         QFile::ReadOther | QFile::ExeOther);
    }
    // Sets 700 and not the mode found at the start, so it suits only folders that belong to the
    // test. It also runs when a failed check returns early.
    ~ReadOnlyFolder()
    {
        QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Two copies would share one path, and the first to be destroyed would make the folder
    // writable while the other still counts on it being read-only.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    QString m_dir;
};

// Returns an empty, writable folder in the sandbox and discards what was there under that name, so
// two folders in use together need different names.
QString fresh_folder(const QString& name)
{
    const QString dir = test::sandbox_root() + QStringLiteral("/choice/") + name;
    // A run stopped while a ReadOnlyFolder was alive leaves the folder read-only, and its entries
    // could then not be removed. For a folder that does not exist the call fails, which is
    // ignored.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

} // namespace

void TestAppPaths::writable_folder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("writable");
    QTest::newRow("writable folder") << "writable" << true;
    QTest::newRow("read-only folder") << "read-only" << false;
    QTest::newRow("missing folder") << "missing" << false;
    QTest::newRow("a file") << "file" << false;
}

void TestAppPaths::writable_folder()
{
    QFETCH(QString, kind);
    QFETCH(bool, writable);
    // The "missing" and "file" kinds go on to name something inside this folder; the other two use
    // the folder itself.
    QString dir = fresh_folder(QStringLiteral("writable-") + kind);
    // Held outside the branches so that the folder is still read-only when is_writable_folder() is
    // asked.
    std::unique_ptr<ReadOnlyFolder> read_only;
    if (kind == QLatin1String("read-only")) {
        read_only = std::make_unique<ReadOnlyFolder>(dir);
    } else if (kind == QLatin1String("missing")) {
        dir += QStringLiteral("/absent");
    } else if (kind == QLatin1String("file")) {
        dir += QStringLiteral("/plain");
        QFile file(dir);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(is_writable_folder(dir), writable);
}

// A library beside the executable decides for that folder in each row that has one, read-only or
// installed. Without a library, the executable's folder is chosen only if it is writable and the
// program is not installed; the other rows fall to the user's folder.
void TestAppPaths::app_dir_choice_data()
{
    QTest::addColumn<bool>("read_only");
    QTest::addColumn<bool>("installed"); // the program's helpers folder is beside its bin/
    QTest::addColumn<bool>("library_beside");
    QTest::addColumn<bool>("beside");
    QTest::newRow("writable, first run") << false << false << false << true;
    QTest::newRow("writable, library there") << false << false << true << true;
    QTest::newRow("read-only, first run") << true << false << false << false;
    QTest::newRow("read-only, library there") << true << false << true << true;
    QTest::newRow("installed where it may write, first run") << false << true << false << false;
    QTest::newRow("installed where it may write, library there") << false << true << true << true;
    QTest::newRow("installed read-only, first run") << true << true << false << false;
}

void TestAppPaths::app_dir_choice()
{
    QFETCH(bool, read_only);
    QFETCH(bool, installed);
    QFETCH(bool, library_beside);
    QFETCH(bool, beside);
    // The row's tag is part of the folder name, so the rows do not share leftovers.
    const QString prefix = fresh_folder(QStringLiteral("program-") + QTest::currentDataTag());
    const QString exe_dir = prefix + QStringLiteral("/bin");
    QVERIFY(QDir().mkpath(exe_dir));
    if (installed) {
        // Making this folder is all that sets an installed row apart; nothing is put in it.
        QVERIFY(QDir().mkpath(program_helpers_dir(exe_dir)));
    }
    // The last parts of this path are not created here, so their presence at the end shows that
    // this folder was the one chosen.
    const QString user_dir = fresh_folder(QStringLiteral("user-") + QTest::currentDataTag()) +
                             QStringLiteral("/share/orvela-video-rozir");
    if (library_beside) {
        // Holds only the first words of an SQLite header. The test opens no database, so it needs
        // no more.
        QFile library(exe_dir + QStringLiteral("/orvela_video_qt.sqlite3"));
        QVERIFY(library.open(QIODevice::WriteOnly));
        library.write("SQLite format 3");
    }
    std::unique_ptr<ReadOnlyFolder> guard;
    if (read_only) {
        // Comes after the library is written, since a read-only folder would not take the new
        // file.
        guard = std::make_unique<ReadOnlyFolder>(exe_dir);
    }
    const QString chosen = choose_app_dir(exe_dir, user_dir);
    QCOMPARE(chosen, beside ? exe_dir : user_dir);

    // Every data path follows the one choice, and the first start makes what is missing.
    set_app_dir(chosen);
    QCOMPARE(APP_DIR(), chosen);
    QCOMPARE(DB_FILE(), chosen + "/orvela_video_qt.sqlite3");
    QCOMPARE(THUMBS_DIR(), chosen + "/video_previews");
    QCOMPARE(HOVER_PREVIEWS_DIR(), chosen + "/video_hover_previews");
    QCOMPARE(MODELS_DIR(), chosen + "/models");
    QString error;
    QVERIFY2(create_data_folders(&error), qPrintable(error));
    QVERIFY(QFileInfo(chosen + "/video_previews").isDir());
    QVERIFY(QFileInfo(chosen + "/video_hover_previews").isDir());
    // Nothing lands in the folder that was not chosen.
    QCOMPARE(QFileInfo::exists(exe_dir + "/video_previews"), beside);
    QCOMPARE(QFileInfo::exists(user_dir), !beside);
}

void TestAppPaths::user_data_dir_is_the_users_data_location()
{
#ifdef Q_OS_UNIX
    // A null value means the variable was not set, which the restore below keeps apart from one
    // that is set but empty.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const QString data_home = test::sandbox_root() + QStringLiteral("/xdg-data");
    QDir().mkpath(data_home);
    qputenv("XDG_DATA_HOME", QFile::encodeName(data_home));
    const QString with_variable = user_data_dir();
    qunsetenv("XDG_DATA_HOME");
    // Both answers are taken first and compared after the restore, so a failure does not leave a
    // changed variable to the later tests.
    const QString without_variable = user_data_dir();
    if (saved.isNull()) {
        qunsetenv("XDG_DATA_HOME");
    } else {
        qputenv("XDG_DATA_HOME", saved);
    }
    QCOMPARE(with_variable, data_home + QStringLiteral("/orvela-video-rozir"));
    QCOMPARE(without_variable, QDir::homePath() + QStringLiteral("/.local/share/orvela-video-rozir"));
#else
    QVERIFY(user_data_dir().endsWith(QStringLiteral("/orvela-video-rozir")));
#endif
}

void TestAppPaths::program_file_is_found_beside_the_executable_or_among_the_helpers()
{
    // The folder is worked out from the path alone, without either one having to exist: bin gives
    // way to libexec and the program's name under the same prefix.
    QCOMPARE(program_helpers_dir(QStringLiteral("/usr/bin")),
             QStringLiteral("/usr/libexec/orvela-video-rozir"));
    const QString root = fresh_folder(QStringLiteral("prefix"));
    const QString exe_dir = root + QStringLiteral("/bin");
    const QString helpers = program_helpers_dir(exe_dir);
    QVERIFY(QDir().mkpath(exe_dir));
    QVERIFY(QDir().mkpath(helpers));
    const QString name = QStringLiteral("install_voice_components.sh");
    // Both folders exist but neither holds the script yet, and the answer is then an empty string,
    // not a path that leads nowhere.
    QCOMPARE(program_file(name, exe_dir), QString());
    auto touch = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    };
    // The helpers copy is made first and stays, so the last check shows it being passed over while
    // it is still there.
    QVERIFY(touch(helpers + "/" + name));
    QCOMPARE(program_file(name, exe_dir), helpers + "/" + name);
    // A copy beside the executable (a build folder, a portable copy) comes first.
    QVERIFY(touch(exe_dir + "/" + name));
    QCOMPARE(program_file(name, exe_dir), exe_dir + "/" + name);
}

void TestAppPaths::icon_lookup_data()
{
    // Files to create (relative to a root holding app/ as APP_DIR), sizes, and the
    // expected winner relative to the root ("" = none).
    QTest::addColumn<QStringList>("files");
    // Runs in step with the files column: sizes[i] is the number of bytes written to files[i].
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{} << QList<int>{} << QString();
    // The order of the folders comes before the order of the names: app_icon.ico is the earlier
    // name, yet it loses because it lies in assets.
    QTest::newRow("app dir beats assets even for a later name")
        << QStringList{"app/orvela_video_icon.ico", "app/assets/app_icon.ico"} << QList<int>{4, 4}
        << "app/orvela_video_icon.ico";
    // The expected winner is listed and created second, so the order of creation cannot explain
    // the result.
    QTest::newRow("name order inside one folder")
        << QStringList{"app/orvela_video_icon.ico", "app/orvela_video_icon_premium_v3.ico"}
        << QList<int>{4, 4} << "app/orvela_video_icon_premium_v3.ico";
    // The earlier name would win, but its file is empty, so the search goes on to the next one.
    QTest::newRow("zero-byte skipped") << QStringList{"app/app_icon.ico", "app/orvela_video_icon.ico"}
                                       << QList<int>{0, 4} << "app/orvela_video_icon.ico";
    QTest::newRow("parent then parent assets") << QStringList{"assets/app_icon.ico", "orvela_video_icon.ico"}
                                               << QList<int>{4, 4} << "orvela_video_icon.ico";
    QTest::newRow("assets of app dir")
        << QStringList{"app/assets/app_icon.ico"} << QList<int>{4} << "app/assets/app_icon.ico";
    // Creating x turns app_icon.ico into a directory, which must not be returned as an icon.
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
    // An empty working directory keeps an icon lying where the tests were started from out of the
    // result.
    QDir::setCurrent(root + "/cwd");
    const QString found = find_app_icon_file();
    QDir::setCurrent(previous);
    // The lookup returns a path with symbolic links resolved, so the expected one is put in the
    // same form; a sandbox reached through a link would not match otherwise.
    QCOMPARE(found, expected.isEmpty() ? QString() : QFileInfo(root + "/" + expected).canonicalFilePath());
}

void TestAppPaths::logging_rules_kept_when_set()
{
    // A value that is already set has to stay as it is, with none of the defaults added to it.
    qputenv("QT_LOGGING_RULES", "custom.rule=true");
    apply_environment_defaults();
    QCOMPARE(qgetenv("QT_LOGGING_RULES"), QByteArray("custom.rule=true"));
    qunsetenv("QT_LOGGING_RULES");
    apply_environment_defaults();
    // Semicolons separate the rules. The multimedia rules name no level and so cover warnings too,
    // while the last one silences only debug messages, in all categories.
    QCOMPARE(qgetenv("QT_LOGGING_RULES"),
             QByteArray("qt.multimedia.ffmpeg=false;qt.multimedia.*=false;*.debug=false"));
}

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_app_paths.moc"
