// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/process_launcher.h"
#include "library/database.h"
#include "support/test_clips.h"
#include "support/program_copy.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <memory>
#include <vector>

using namespace orvela;
using test::Clip;

namespace {

// Long enough for a loaded machine to start the program and play a clip.
constexpr int kWaitMs = 60000;

// The program as a desktop runs it, with the start-up steps it reports on its error stream.
class Program {
public:
    // Starts the program at once. Environment, channels and working folder are all set before
    // start(), since a process takes them over only when it is launched.
    Program(const QString& exe, const QStringList& arguments, const QString& working_dir = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The tests follow the program by its debug messages. Everything is silenced first and the
        // two categories they read are turned on after that, because the last matching rule wins.
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("*.debug=false;qt.*=false;orvela.app.debug=true;orvela.shell.debug=true"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        // Without a folder the program inherits the test's own. Only a start given relative paths
        // depends on this.
        if (!working_dir.isEmpty()) {
            m_process.setWorkingDirectory(working_dir);
        }
        m_process.start(exe, arguments);
    }
    // A failed check returns from the test function early, so the destructor is what keeps a
    // started program from outliving its test.
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Everything it has said so far.
    QString log()
    {
        // Reading empties QProcess's buffer, so the pieces are gathered in m_log; otherwise words
        // seen by one poll would be missing from the next. The bytes are decoded as a whole each
        // time, so a character split between two reads still comes out right.
        m_log += m_process.readAllStandardError();
        return QString::fromLocal8Bit(m_log);
    }
    bool said(const QString& words) { return log().contains(words); }
    // QProcess notices an exit only while events are processed or in one of its waitFor calls. The
    // QTRY macros process events between tries, which is why the tests poll this through them.
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // A crash counts as a bad end too, whatever the exit code says.
    bool ended_well() const
    {
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }
    // Ends the program without letting it run any shutdown step, and returns once it is gone or
    // after 10 s.
    void kill_now()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_log;
};

// These texts must match the program's log messages word for word. A changed message makes the
// waits run into their timeout.
const QString kOpened = QStringLiteral("library opened for writing");
const QString kListening = QStringLiteral("listening for later starts");

// The library's rows for that path and their play counts, read beside the running program.
int play_count_of(const QString& library, const QString& path)
{
    try {
        Database db;
        db.open(library, true);
        const QVariant count = db.query_value("SELECT play_count FROM videos WHERE path = ?", {path});
        // -1 means that the path has no row, while 0 means a row that was never played. The folder
        // case relies on the difference: it waits for -1 to become 0 once the scan has added the
        // video.
        return count.isValid() ? count.toInt() : -1;
    } catch (const DatabaseError&) {
        // The running program may not have created the library yet, or may be busy with it. An
        // error reads as "not there yet", and the polling caller tries again.
        return -1;
    }
}

} // namespace

// Each case asks for a program copy under its own name and starts it as a separate process. The
// tests see only what a user's system would see: the error stream, the exit status and, in the
// hand-over case, the library file beside the copy.
class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void later_start_hands_over_data();
    void later_start_hands_over();
    void starts_at_once_open_the_library_once();
    void start_after_a_killed_one_takes_the_library();
};

void TestSingleInstance::later_start_hands_over_data()
{
    QTest::addColumn<QStringList>("arguments"); // names inside the test's media folder
    QTest::addColumn<bool>("relative");         // given from that folder, as a shell does
    QTest::addColumn<QString>("video");         // a video the running program must have, or none
    QTest::addColumn<int>("plays");             // how often it was played
    QTest::newRow("nothing: the window comes up") << QStringList{} << false << QString() << 0;
    QTest::newRow("a video: played") << QStringList{"Film.mp4"} << false << "Film.mp4" << 1;
    // The bare name is looked up in the later start's working folder. The first program runs in
    // another one, so passing the name on unresolved would not find the film.
    QTest::newRow("a relative path, from the later start's folder")
        << QStringList{"Film.mp4"} << true << "Film.mp4" << 1;
    QTest::newRow("a folder: scanned") << QStringList{"Dossier"} << false << "Dossier/Episode.mp4" << 0;
}

void TestSingleInstance::later_start_hands_over()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, relative);
    QFETCH(QString, video);
    QFETCH(int, plays);
    // The first 12 characters of the row's name become the copy's name: "a video: played" gives "a
    // video: pla". A new row must differ from the others within those 12 to get a name of its own.
    const QString exe = test::install_program_copy(
        QStringLiteral("one-program"), QString::fromLatin1(QTest::currentDataTag()).left(12).simplified());
    QVERIFY(!exe.isEmpty());
    const QString library = QFileInfo(exe).absolutePath() + QStringLiteral("/orvela_video_qt.sqlite3");
    const QString media = test::sandbox_root() + QStringLiteral("/one-program-media");
    QVERIFY(QDir().mkpath(media + "/Dossier"));
    // The media folder is the same for every row, so a clip is copied only if an earlier row has
    // not already done so.
    QVERIFY(QFileInfo::exists(media + "/Film.mp4") || test::copy_clip(Clip::Mp4_5s, media + "/Film.mp4"));
    QVERIFY(QFileInfo::exists(media + "/Dossier/Episode.mp4") ||
            test::copy_clip(Clip::Mp4_NoAudio, media + "/Dossier/Episode.mp4"));

    Program first(exe, {});
    // Waits until the first program can receive a hand-over. Starts that race each other are the
    // subject of starts_at_once_open_the_library_once().
    QTRY_VERIFY_WITH_TIMEOUT(first.said(kListening), kWaitMs);

    QStringList given;
    for (const QString& name : arguments) {
        given << (relative ? name : media + "/" + name);
    }
    Program later(exe, given, media);
    QTRY_VERIFY_WITH_TIMEOUT(!later.running(), kWaitMs);
    QVERIFY2(later.ended_well(), qPrintable(later.log()));
    // The later start must leave without having opened the library, not open it and then give up.
    QVERIFY2(!later.said(kOpened), qPrintable(later.log()));
    QTRY_VERIFY_WITH_TIMEOUT(first.said(QStringLiteral("window raised for a later start")), kWaitMs);
    QVERIFY(first.running());
    if (!video.isEmpty()) {
        // The later start has ended by now, but the first program may still be playing or
        // scanning, so the count is polled until it reaches the expected value.
        QTRY_COMPARE_WITH_TIMEOUT(play_count_of(library, media + "/" + video), plays, kWaitMs);
    }
    // Counted last, so that a second opening at any moment of the hand-over would show.
    QCOMPARE(first.log().count(kOpened), 1);
}

void TestSingleInstance::starts_at_once_open_the_library_once()
{
    const QString exe = test::install_program_copy(QStringLiteral("one-program"), QStringLiteral("at-once"));
    QVERIFY(!exe.isEmpty());
    std::vector<std::unique_ptr<Program>> starts;
    for (int i = 0; i < 4; ++i) {
        starts.push_back(std::make_unique<Program>(exe, QStringList{}));
    }
    // One keeps the library; the others hand over to it once it listens, and end.
    auto still_running = [&starts] {
        int running = 0;
        for (const auto& start : starts) {
            running += start->running() ? 1 : 0;
        }
        return running;
    };
    // A process counts as running from the moment start() is called, so the number begins at 4 and
    // falls as the others end. It cannot pass early because some have not come up yet.
    QTRY_COMPARE_WITH_TIMEOUT(still_running(), 1, kWaitMs);
    int opened = 0;
    for (const auto& start : starts) {
        if (start->running()) {
            QVERIFY2(start->said(kOpened), qPrintable(start->log()));
            // Four starts less the one that stayed make three hand-overs, and each must raise the
            // window once.
            QTRY_COMPARE_WITH_TIMEOUT(start->log().count(QStringLiteral("window raised for a later start")),
                                      3, kWaitMs);
        } else {
            QVERIFY2(start->ended_well(), qPrintable(start->log()));
        }
        // Adds up the openings of all four, so one that opened the library and then ended would be
        // noticed as well.
        opened += start->log().count(kOpened);
    }
    QCOMPARE(opened, 1);
}

void TestSingleInstance::start_after_a_killed_one_takes_the_library()
{
    const QString exe =
        test::install_program_copy(QStringLiteral("one-program"), QStringLiteral("after-kill"));
    QVERIFY(!exe.isEmpty());
    {
        Program killed(exe, {});
        QTRY_VERIFY_WITH_TIMEOUT(killed.said(kListening), kWaitMs);
        killed.kill_now(); // its lock and its socket stay behind
    }
    Program next(exe, {});
    // Getting as far as listening shows that neither leftover of the killed program held this one
    // up.
    QTRY_VERIFY_WITH_TIMEOUT(next.said(kListening), kWaitMs);
    QVERIFY(next.running());
    QCOMPARE(next.log().count(kOpened), 1);
    // And it answers the start after it.
    Program later(exe, {});
    QTRY_VERIFY_WITH_TIMEOUT(!later.running(), kWaitMs);
    QVERIFY2(later.ended_well(), qPrintable(later.log()));
    QTRY_VERIFY_WITH_TIMEOUT(next.said(QStringLiteral("window raised for a later start")), kWaitMs);
}

// The test needs an event loop for QProcess and the polling but shows no window itself; the
// programs it starts are processes of their own.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
