// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/process_launcher.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "library/library_writer_lock.h"
#include "support/test_clips.h"
#include "support/program_copy.h"
#include "support/test_environment.h"
#include "support/test_files.h"
#include "support/unwritable_place.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <memory>

using namespace orvela;

namespace {

// Waits until the program ends or the time is up. Most callers take timed_out as a failure,
// because the program should have ended by itself. The second-program test expects it, as proof
// that the program kept running.
ProcessResult run_program(const QString& exe, double seconds, const QStringList& arguments = {})
{
    ProcessOptions options;
    options.capture_stderr = true;
    options.capture_stdout = true;
    options.timeout_seconds = seconds;
    return orvela_subprocess_run(QStringList{exe} + arguments, options);
}

// Runs the program until it has painted its window (its folders and library are made before
// it), then stops it. timed_out tells that it was still running then, as a run stopped at a
// time limit tells: the program runs until its window is closed.
ProcessResult run_until_painted(const QString& exe)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The wait below looks for a line in the program's log, and this rule turns on the debug
    // output of its shell category.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("orvela.shell.debug=true"));
    program.setProcessEnvironment(env);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(exe, {});
    ProcessResult result;
    // Without a process there is nothing to wait for, so a failed start returns at once with the
    // reason in error_text. Callers check started first.
    result.started = program.waitForStarted(20000);
    if (!result.started) {
        result.error_text = program.errorString();
        return result;
    }
    // Each poll appends to stderr_data before searching it, so a line split between two reads is
    // still found. The wait also ends when the process does, so an early exit is reported at once
    // and not after the full minute.
    const bool painted = QTest::qWaitFor(
        [&] {
            result.stderr_data += program.readAllStandardError();
            return result.stderr_data.contains("start-up: window painted") ||
                   program.state() == QProcess::NotRunning;
        },
        60000);
    // painted is also true when the process ended by itself, so the state is checked again.
    // timed_out stays false after an early exit, and also when a minute passes without the line.
    result.timed_out = painted && program.state() == QProcess::Running;
    program.kill();
    // The process has to be gone before the last output is read and before the caller looks at the
    // files it left.
    program.waitForFinished(10000);
    result.stderr_data += program.readAllStandardError();
    return result;
}

// Sets an environment variable (or unsets it, for a null value) while it lives.
class ScopedEnv {
public:
    // The name is kept as a pointer and not copied, so it must outlive the object. The callers
    // pass string literals.
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name), m_saved(qgetenv(name))
    {
        // Read before the variable is changed below. The saved bytes alone can't tell a variable
        // that was unset from one that was set but empty, and the destructor has to restore either
        // state.
        m_had = qEnvironmentVariableIsSet(name);
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    ~ScopedEnv()
    {
        if (m_had) {
            qputenv(m_name, m_saved);
        } else {
            qunsetenv(m_name);
        }
    }
    // A copy would restore the variable a second time, possibly over a newer value.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    QByteArray m_saved;
    bool m_had = false;
};

} // namespace

// Runs the real executable as a child process and judges it by its exit code, its output and the
// files it leaves. Each test works on a program copy under its own name, because the library and
// the preview folders are normally made beside the executable and would otherwise carry over from
// one test to another.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void first_run_creates_its_files();
    void log_recipe_shows_each_step();
    void installed_program_uses_its_shipped_speech_library();
    void answers_without_a_window_or_a_library_data();
    void answers_without_a_window_or_a_library();
    void data_goes_to_the_users_folder_data();
    void data_goes_to_the_users_folder();
    void refused_starts_data();
    void refused_starts();
    void unwritable_library_stops_start_up_data();
    void unwritable_library_stops_start_up();
    void a_second_program_reads_and_writes_nothing();
};

void TestStartup::first_run_creates_its_files()
{
    const QString exe = test::install_program_copy(QStringLiteral("installs"), QStringLiteral("first-run"));
    QVERIFY(!exe.isEmpty());
    // The program runs until its window is closed; it is stopped once it has painted it.
    const ProcessResult result = run_until_painted(exe);
    QVERIFY2(result.started, qPrintable(result.error_text));
    // True only if the window was painted and the program was still running. Otherwise the
    // program's own error output becomes the failure message.
    QVERIFY2(result.timed_out, result.stderr_data.constData());
    const QString dir = QFileInfo(exe).absolutePath();
    QVERIFY(QFileInfo(dir + "/video_previews").isDir());
    QVERIFY(QFileInfo(dir + "/video_hover_previews").isDir());
    QVERIFY(QFileInfo(dir + "/orvela_video_qt.sqlite3").size() > 0);
    // A first start must not make a folder for models.
    QVERIFY(!QFileInfo(dir + "/models").exists());
}

// Starts the program on one file and one folder, then waits for a log line from each stage: data
// folder, library, view, scan and player. The media lie outside the program's folder.
void TestStartup::log_recipe_shows_each_step()
{
    const QString exe = test::install_program_copy(QStringLiteral("installs"), QStringLiteral("log-recipe"));
    QVERIFY(!exe.isEmpty());
    const QString media = test::sandbox_root() + QStringLiteral("/log-recipe-media");
    QVERIFY(QDir().mkpath(media + "/Dossier"));
    QVERIFY(test::copy_clip(test::Clip::Mp4_5s, media + "/Film.mp4"));
    // This clip is reached only through its folder, so the scan has something to find.
    QVERIFY(test::copy_clip(test::Clip::Mp4_NoAudio, media + "/Dossier/Episode.mp4"));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The README's recipe, as it stands there.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("orvela.*.debug=true"));
    program.setProcessEnvironment(env);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(exe, {media + "/Film.mp4", media + "/Dossier"});
    QByteArray said;
    // Keeps all the output so far and searches the whole of it. A line that came before its turn
    // in the list is still found, so the loop below checks that each step is logged, not in which
    // order.
    const auto has_said = [&program, &said](const char* words) {
        said += program.readAllStandardError();
        return said.contains(words);
    };
    // The path is turned into bytes as file names are, because the comparison is made on the raw
    // output.
    const QByteArray data_folder =
        "orvela.app: data folder " + QFile::encodeName(QFileInfo(exe).absolutePath());
    for (const char* step : {data_folder.constData(), "orvela.app: library opened for writing",
                             "orvela.shell: view read:", "orvela.library: library read",
                             "orvela.library: scan started:", "orvela.library: scan: added",
                             "orvela.library: scan ended:", "orvela.media: player source:"}) {
        // The macro evaluates has_said again and again for up to a minute, and each evaluation
        // reads new output. The wait applies to each step, not to the whole list.
        QTRY_VERIFY2_WITH_TIMEOUT(has_said(step),
                                  qPrintable(QStringLiteral("no line %1 in:\n%2")
                                                 .arg(QString::fromUtf8(step), QString::fromLocal8Bit(said))),
                                  60000);
    }
    program.kill();
    program.waitForFinished(10000);
}

// Builds an installed layout by hand, starts the program in it and waits for the log line that
// names the speech library it found. That path must be the one under libexec.
void TestStartup::installed_program_uses_its_shipped_speech_library()
{
    const QString built = QStringLiteral(ORVELA_APP_BUILD_DIR "/libvosk.so");
    if (!QFileInfo::exists(built)) {
        QSKIP("no speech library in this build (scripts/setup.sh fetches it)");
    }
    // The package's layout: bin/ and libexec/orvela-video-rozir/ with the library in it.
    const QString prefix = test::sandbox_root() + QStringLiteral("/installs/shipped-voice");
    // QFile::copy refuses to overwrite, so the files of an earlier run must go before the copies
    // below.
    QDir(prefix).removeRecursively();
    const QString helpers = prefix + QStringLiteral("/libexec/orvela-video-rozir");
    QVERIFY(QDir().mkpath(prefix + QStringLiteral("/bin")));
    QVERIFY(QDir().mkpath(helpers));
    const QString exe = prefix + QStringLiteral("/bin/orvela_video_rozir");
    QVERIFY(QFile::copy(QStringLiteral(ORVELA_APP_EXE), exe));
    QVERIFY(QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QFile::copy(built, helpers + QStringLiteral("/libvosk.so")));
    const QString data = QDir::homePath() + QStringLiteral("/.local/share/orvela-video-rozir");
    // A library left in the user's folder could be found in place of the shipped one, and would
    // make the last check of this test fail.
    QDir(data).removeRecursively();

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("orvela.app.debug=true"));
    // Without this variable the data folder falls back to .local/share under the home folder,
    // which is the path held in data. Only the child's environment is changed.
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    program.setProcessEnvironment(env);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(exe, {});
    QByteArray said;
    const QByteArray expected = "voice components available: " + QFile::encodeName(helpers) + "/libvosk.so";
    // The condition itself appends the new output at each poll, so the expected line may arrive in
    // pieces.
    QTRY_VERIFY2_WITH_TIMEOUT((said += program.readAllStandardError()).contains(expected), said.constData(),
                              60000);
    program.kill();
    program.waitForFinished(10000);
    // Nothing for "Installer vocal" to put in the user's folder but the model.
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("/libvosk.so")));
}

// Each row gives the arguments, the exit code, the stream that must carry the answer and a piece
// of text to find in it. The other stream must stay empty.
void TestStartup::answers_without_a_window_or_a_library_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<bool>("on_stdout");
    QTest::addColumn<QString>("says");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << true << "Utilisation : orvela_video_rozir";
    // Help is given even though a file is named as well. The text looked for is another option's
    // name, which the help has to list.
    QTest::newRow("-h, with a file") << QStringList{"-h", "/nowhere/a.mkv"} << 0 << true << "--version";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << true << "orvela-video-rozir 1.0";
    QTest::newRow("-v") << QStringList{"-v"} << 0 << true << "GPL-3.0-or-later";
    QTest::newRow("unknown option") << QStringList{"--plein-ecran"} << 2 << false
                                    << "option inconnue « --plein-ecran »";
}

// Takes away each display the program could open, runs it and checks its answer. At the end it
// lists the program's folder to show that nothing was created there.
void TestStartup::answers_without_a_window_or_a_library()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QFETCH(bool, on_stdout);
    QFETCH(QString, says);
    const QString exe = test::install_program_copy(QStringLiteral("installs"), QStringLiteral("answers"));
    QVERIFY(!exe.isEmpty());
    ProcessResult result;
    {
        // No display to open: a program that made its application object would end in the
        // toolkit's abort instead of answering.
        const ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
        // A null array unsets the variable, where an empty but non-null one would set it to
        // nothing.
        const ScopedEnv display("DISPLAY", QByteArray());
        const ScopedEnv wayland("WAYLAND_DISPLAY", QByteArray());
        // The child inherits the changed environment. The three guards restore it when this block
        // closes, before the checks.
        result = run_program(exe, 20, arguments);
    }
    QVERIFY2(result.started, qPrintable(result.error_text));
    QVERIFY2(!result.timed_out, "the program opened its window");
    QCOMPARE(result.exit_code, exit_code);
    const QString said = QString::fromLocal8Bit(on_stdout ? result.stdout_data : result.stderr_data);
    QVERIFY2(said.contains(says), qPrintable(said));
    QVERIFY2((on_stdout ? result.stderr_data : result.stdout_data).isEmpty(),
             (on_stdout ? result.stderr_data : result.stdout_data).constData());
    // No library, no data folder.
    const QString dir = QFileInfo(exe).absolutePath();
    // Hidden entries are listed too, so a dot file left behind would also be noticed.
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("orvela_video_rozir")});
}

// Two different reasons lead to the same data folder: the program can't write beside itself, or it
// can but has the layout of an installed program.
void TestStartup::data_goes_to_the_users_folder_data()
{
    QTest::addColumn<bool>("read_only");
    QTest::addColumn<bool>("installed"); // with the helpers folder an install puts beside bin/
    QTest::newRow("program folder read-only") << true << false;
    QTest::newRow("installed where it may write (an install into ~/.local)") << false << true;
}

// Prepares one of the two situations, runs the program, puts everything back and only then checks.
// A failed QVERIFY returns from the function at once, so a check placed before the clean-up could
// leave a read-only folder or a changed environment to later tests.
void TestStartup::data_goes_to_the_users_folder()
{
    QFETCH(bool, read_only);
    QFETCH(bool, installed);
    const QString exe = test::install_program_copy(QStringLiteral("installs"),
                                                   read_only ? QStringLiteral("read-only")
                                                             : QStringLiteral("installed-writable"));
    QVERIFY(!exe.isEmpty());
    const QString dir = QFileInfo(exe).absolutePath();
    // This lies in the parent of the program's folder, so it doesn't show in the listing at the
    // end, and it has to be removed separately.
    const QString helpers = dir + QStringLiteral("/../libexec/orvela-video-rozir");
    if (installed) {
        QVERIFY(QDir().mkpath(helpers));
    }
    // HOME is the sandbox's own; the data folder is looked for where a desktop user has it.
    const QString data = QDir::homePath() + QStringLiteral("/.local/share/orvela-video-rozir");
    // The folder must be absent at the start, or files from an earlier run could satisfy the
    // checks below.
    QDir(data).removeRecursively();
    // The array is null if the variable was unset, and then nothing is put back after the run.
    const QByteArray saved_data_home = qgetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_HOME");
    // No write bit for anyone: the program treats the folder as read-only even when it runs as
    // root, whom the bits do not stop.
    if (read_only) {
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::ExeOther);
    }
    const ProcessResult result = run_until_painted(exe);
    // Gives the owner the write bit again. In the other row it does no more than set the owner's
    // usual rights.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!saved_data_home.isNull()) {
        qputenv("XDG_DATA_HOME", saved_data_home);
    }
    QDir(helpers).removeRecursively();
    QVERIFY2(result.started, qPrintable(result.error_text));
    QVERIFY2(result.timed_out, result.stderr_data.constData());
    QVERIFY(QFileInfo(data + "/video_previews").isDir());
    QVERIFY(QFileInfo(data + "/video_hover_previews").isDir());
    QVERIFY(QFileInfo(data + "/orvela_video_qt.sqlite3").size() > 0);
    // The user's library is theirs alone, whatever the home folder lets others read.
    const auto mode_of = [](const QString& path) {
        // Keeps the owner, group and other bits and drops the 0x0700 group, in which Qt reports
        // what the current user may do. A folder with mode 0700 reads as 0x7700 and becomes
        // 0x7000, which is exactly the three owner flags.
        return QFileInfo(path).permissions() & QFile::Permissions(0x7077);
    };
    for (const QString& folder : {data, data + "/video_previews", data + "/video_hover_previews"}) {
        QCOMPARE(mode_of(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The library file has no execute bit, so the masked value must be 0x6000.
    QCOMPARE(mode_of(data + "/orvela_video_qt.sqlite3"), QFile::ReadOwner | QFile::WriteOwner);
    // Nothing was added beside the program.
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("orvela_video_rozir")});
}

// kind only names the program copy. named is the entry the program needs and which the test fills
// with unusable bytes.
void TestStartup::refused_starts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("named");
    QTest::newRow("a file blocks the thumbnail folder") << "blocked-folder"
                                                        << "video_previews";
    QTest::newRow("damaged library file") << "damaged-db"
                                          << "orvela_video_qt.sqlite3";
}

// Puts a file of 4096 identical bytes where the program expects a folder or a library. The program
// has to end with an error that names the full path, and must leave the file as it was.
void TestStartup::refused_starts()
{
    QFETCH(QString, kind);
    QFETCH(QString, named);
    const QString exe = test::install_program_copy(QStringLiteral("installs"), kind);
    QVERIFY(!exe.isEmpty());
    const QString target = QFileInfo(exe).absolutePath() + "/" + named;
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'Z'));
    file.close();
    const QByteArray before = QFile(target).exists() ? QByteArray(4096, 'Z') : QByteArray();

    // The 20 seconds are a limit that must not be reached.
    const ProcessResult result = run_program(exe, 20);
    QVERIFY2(!result.timed_out, "a start-up that cannot work must end, not wait");
    QVERIFY(result.exit_code != 0);
    QVERIFY2(QString::fromLocal8Bit(result.stderr_data).contains(target), result.stderr_data.constData());
    // Nothing was written to the file that was in the way.
    QFile after(target);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}

// reason is the French wording expected inside the message, which must tell a read-only file from
// a read-only folder.
void TestStartup::unwritable_library_stops_start_up_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only library file") << "file"
                                            << "fichier en lecture seule";
    QTest::newRow("read-only program folder") << "folder"
                                              << "dossier en lecture seule";
}

// First makes a valid library with one video, then takes away the right to write and starts the
// program. The library itself is sound, so the refusal has to come from the missing write access.
void TestStartup::unwritable_library_stops_start_up()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString exe =
        test::install_program_copy(QStringLiteral("installs"), QStringLiteral("unwritable-") + kind);
    QVERIFY(!exe.isEmpty());
    const QString dir = QFileInfo(exe).absolutePath();
    // Both preview folders exist beforehand. In the read-only folder case the program then has no
    // folder left to make, and the library is what stops it.
    QVERIFY(QDir().mkpath(dir + "/video_previews"));
    QVERIFY(QDir().mkpath(dir + "/video_hover_previews"));
    const QString library = dir + "/orvela_video_qt.sqlite3";
    {
        // The connection lives only in this block, so it is closed before the first digest is
        // taken and before the place is made read-only.
        Database db;
        db.open(library);
        setup_database(db);
        db.execute("INSERT INTO videos (path, title) VALUES ('/videos/a.mkv', 'A')");
    }
    const auto digest = [&library] { return test::file_digest(library); };
    const QByteArray before = digest();
    // Comes after the library has been written, as it couldn't be filled later. The object stays
    // in scope for the run and for the final digest.
    test::UnwritablePlace place(kind == QLatin1String("file") ? library : dir);
    // Where the place can't be made read-only the test would prove nothing, so it is skipped with
    // the reason.
    if (!place.ok()) {
        QSKIP(qPrintable(QStringLiteral("read-only place not made: ") + place.why_not()));
    }

    // Before any window: the program says why and ends, instead of starting and then
    // dropping every change of the session.
    const ProcessResult result = run_program(exe, 20);
    QVERIFY2(!result.timed_out, "the program started on a library it cannot write");
    QVERIFY(result.exit_code != 0);
    const QString said = QString::fromLocal8Bit(result.stderr_data);
    // Passing both values to one arg() call fills them in a single pass, so a percent sign in the
    // path isn't taken for a placeholder.
    QVERIFY2(
        said.contains(
            QStringLiteral("La vidéothèque « %1 » ne peut pas être enregistrée : %2.").arg(library, reason)),
        qPrintable(said));
    QCOMPARE(digest(), before);
}

// Holds the writer lock in this process while the program runs on the same library. The program
// must notice the lock, keep running and change nothing.
void TestStartup::a_second_program_reads_and_writes_nothing()
{
    const QString exe =
        test::install_program_copy(QStringLiteral("installs"), QStringLiteral("second-program"));
    QVERIFY(!exe.isEmpty());
    const QString dir = QFileInfo(exe).absolutePath();
    const QString library = dir + "/orvela_video_qt.sqlite3";
    {
        Database db;
        db.open(library);
        setup_database(db);
        // The poster path gives the start-up repair a reason to write, so an unchanged file means
        // something.
        db.execute(
            "INSERT INTO videos (path, title, poster_path) VALUES ('/videos/a.mkv', 'A', '/gone.jpg')");
    }
    const auto digest = [&library] { return test::file_digest(library); };
    const QByteArray before = digest();
    // This test stands for the program that writes the library.
    const LibraryWriterLock first(library);
    QVERIFY(first.held());

    // The second one starts and runs (its start-up repair of posters would write) until it
    // is stopped, and leaves the file as it found it.
    const ProcessResult result = run_program(exe, 6);
    QVERIFY2(result.timed_out, result.stderr_data.constData());
    QVERIFY2(result.stderr_data.contains("library held by another program"), result.stderr_data.constData());
    QCOMPARE(digest(), before);
    // In SQLite's WAL mode a write goes to the -wal file first and may not reach the library file
    // yet. An unchanged digest is therefore not enough, and this file must be absent or empty too.
    QVERIFY(!QFileInfo::exists(library + "-wal") || QFileInfo(library + "-wal").size() == 0);
}

// The windows belong to the child processes, so the test itself needs no GUI application object.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
