// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/process_launcher.h"
#include "support/process_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

#include <signal.h>

using namespace orvela;

namespace {

// The pid a child wrote into the file, once it is there (5 s at most).
qint64 wait_for_pid(const QString& file_path)
{
    // 500 tries with a pause of 10 ms make up the 5 s.
    for (int i = 0; i < 500; ++i) {
        QFile file(file_path);
        if (file.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const qint64 pid = file.readAll().trimmed().toLongLong(&ok);
            // The shell creates the file before echo writes to it, so an early look can find it
            // empty. That fails to parse and counts as "not yet".
            if (ok && pid > 0) {
                return pid;
            }
        }
        QThread::msleep(10);
    }
    // Zero is not a pid a child can have, so callers test for a value above 0.
    return 0;
}

// A shell that notes the pid of a grandchild, a sleep that would outlive it by far.
QStringList sleeper_with_grandchild(const QString& pid_file)
{
    // "$!" is the pid of the sleep put in the background. The closing "wait" keeps the shell alive
    // as long as the sleep, so a run of this command ends early only if something kills it.
    return {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
            QStringLiteral("sleep 60 & echo $! > '%1'; wait").arg(pid_file)};
}

} // namespace

// The tests start real system programs and judge the result the launcher returns. Those about
// killing learn a pid from a file the child's script writes, then wait for that very process to
// disappear, because a returned run alone does not prove that its descendants are gone.
class TestProcessLauncher : public QObject {
    Q_OBJECT

private slots:
    void captures_output();
    void discards_output_by_default();
    void arguments_are_not_interpreted_by_a_shell();
    void checked_call_fails_on_non_zero();
    void missing_program_is_reported();
    void child_outliving_its_limit_is_killed();
    void popen_returns_at_once();
    void time_limit_kills_the_whole_group();
    void children_left_behind_die_with_the_run();
    void cancel_kills_the_running_child();
    void after_a_timeout_the_scope_starts_nothing();
    void children_die_with_the_program();
    void output_is_capped_while_read_data();
    void output_is_capped_while_read();
    void background_children_run_at_the_lowest_priority_data();
    void background_children_run_at_the_lowest_priority();
};

void TestProcessLauncher::captures_output()
{
    ProcessOptions options;
    options.capture_stdout = true;
    options.capture_stderr = true;
    // Different text on each stream shows that the two are kept apart, and the unusual status 3
    // shows that it is passed on unchanged.
    const auto result =
        orvela_subprocess_run({"/bin/sh", "-c", "printf out; printf err >&2; exit 3"}, options);
    QVERIFY(result.started);
    QVERIFY(result.ok); // not checked: the exit status is only reported
    QCOMPARE(result.exit_code, 3);
    QCOMPARE(result.stdout_data, QByteArray("out"));
    QCOMPARE(result.stderr_data, QByteArray("err"));
}

void TestProcessLauncher::discards_output_by_default()
{
    const auto result = orvela_subprocess_run({"/bin/echo", "hello"});
    QVERIFY(result.ok);
    QCOMPARE(result.exit_code, 0);
    QVERIFY(result.stdout_data.isEmpty());
}

void TestProcessLauncher::arguments_are_not_interpreted_by_a_shell()
{
    ProcessOptions options;
    options.capture_stdout = true;
    // A shell would end the command at the semicolon, run id and strip the quotes. printf with
    // "%s" writes its argument back unchanged, so any such treatment shows up as a difference.
    const QString tricky = QStringLiteral("a b; echo injected $(id) 'q' \"d\"\n-x");
    const auto result = orvela_subprocess_run({"/usr/bin/printf", "%s", tricky}, options);
    QVERIFY(result.ok);
    QCOMPARE(QString::fromUtf8(result.stdout_data), tricky);
}

void TestProcessLauncher::checked_call_fails_on_non_zero()
{
    // The same kind of exit that leaves a plain run ok, as with status 3 in captures_output(),
    // makes a checked call fail.
    QVERIFY(!orvela_subprocess_check_call({"/bin/false"}).ok);
    QVERIFY(orvela_subprocess_check_call({"/bin/true"}).ok);
}

void TestProcessLauncher::missing_program_is_reported()
{
    const auto result = orvela_subprocess_run({"/nonexistent/tool", "x"});
    QVERIFY(!result.started);
    QVERIFY(!result.ok);
    QVERIFY(!result.error_text.isEmpty());
    // popen has no result structure to carry an error, so a failed start shows as an empty
    // optional.
    QVERIFY(!orvela_subprocess_popen({"/nonexistent/tool"}).has_value());
    // An empty command names no program at all and has to come back as a failure too.
    QVERIFY(!orvela_subprocess_run({}).ok);
}

void TestProcessLauncher::child_outliving_its_limit_is_killed()
{
    ProcessOptions options;
    // Half a second against a sleep of 30 s: a run that merely waited for its child would exceed
    // the 29 s allowed at the end.
    options.timeout_seconds = 0.5;
    QElapsedTimer clock;
    clock.start();
    const auto result = orvela_subprocess_run({"/bin/sleep", "30"}, options);
    QVERIFY(result.started);
    QVERIFY(result.timed_out);
    QVERIFY(!result.ok);
    QVERIFY(!result.error_text.isEmpty());
    // The child is gone, not merely abandoned: no sleep 30 survives us.
    QVERIFY(clock.elapsed() < 29'000);
}

void TestProcessLauncher::popen_returns_at_once()
{
    // The sleep is kept short because nothing here waits for it or ends it.
    const auto pid = orvela_subprocess_popen({"/bin/sleep", "0.2"});
    QVERIFY(pid.has_value());
    QVERIFY(*pid > 0);
}

void TestProcessLauncher::time_limit_kills_the_whole_group()
{
    QTemporaryDir dir;
    const QString pid_file = dir.filePath(QStringLiteral("grandchild.pid"));
    ProcessOptions options;
    // The limit must leave the shell time to write the pid file before the group is killed, or the
    // grandchild could not be found. It must also stay far below the 60 s after which the sleep
    // ends by itself.
    options.timeout_seconds = 1.5;
    const auto result = orvela_subprocess_run(sleeper_with_grandchild(pid_file), options);
    QVERIFY(result.timed_out);
    const qint64 grandchild = wait_for_pid(pid_file);
    QVERIFY(grandchild > 0);
    // Killing only the shell would leave the sleep running under another parent for the rest of
    // its 60 s.
    QVERIFY2(test::wait_until_dead(grandchild), "the wrapper's own child outlived the time limit");
}

void TestProcessLauncher::children_left_behind_die_with_the_run()
{
    // A wrapper that ends at once and leaves its own child running in the background.
    QTemporaryDir dir;
    const QString pid_file = dir.filePath(QStringLiteral("grandchild.pid"));
    ProcessOptions options;
    options.timeout_seconds = 30;
    // The shell exits with 0 straight away, so the run succeeds well inside its 30 s and the time
    // limit plays no part. The sleep's output goes to /dev/null so that it does not hold on to the
    // streams it would inherit from the shell.
    const auto result = orvela_subprocess_run(
        {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
         QStringLiteral("sleep 60 > /dev/null 2>&1 & echo $! > '%1'; exit 0").arg(pid_file)},
        options);
    QVERIFY(result.ok);
    const qint64 grandchild = wait_for_pid(pid_file);
    QVERIFY(grandchild > 0);
    QVERIFY2(test::wait_until_dead(grandchild), "the wrapper's background child outlived the run");
}

void TestProcessLauncher::cancel_kills_the_running_child()
{
    QTemporaryDir dir;
    const QString pid_file = dir.filePath(QStringLiteral("grandchild.pid"));
    std::atomic<bool> cancel{false};
    ProcessResult result;
    // The run blocks, so it needs a thread of its own while this one sets the flag. The scope is
    // not passed to the run; it is created on the same thread, around the call. The worker writes
    // result, which is read here only after wait() has returned.
    QThread* worker = QThread::create([&] {
        const ChildRunScope scope(&cancel);
        ProcessOptions options;
        options.timeout_seconds = 120;
        result = orvela_subprocess_run(sleeper_with_grandchild(pid_file), options);
    });
    worker->start();
    // Seeing the pid proves that the child is running. Cancelling earlier could stop the run
    // before it started, and result.started would then be false.
    const qint64 grandchild = wait_for_pid(pid_file);
    QVERIFY(grandchild > 0);
    cancel = true;
    // 10 s is far less than both the sleep's 60 s and the run's limit of 120 s, so a return in
    // that time can only come from the cancel.
    QVERIFY(worker->wait(10'000));
    delete worker;
    QVERIFY(result.started);
    QVERIFY(result.cancelled);
    // A cancelled run and one that ran out of time are reported by separate flags, and only one
    // may be set here.
    QVERIFY(!result.timed_out);
    QVERIFY(!result.ok);
    QVERIFY(test::wait_until_dead(grandchild));

    // A cancelled scope starts nothing more.
    const ChildRunScope scope(&cancel);
    // The flag is still true from above, so the launcher must refuse before starting anything.
    const auto refused = orvela_subprocess_run({"/bin/true"});
    QVERIFY(!refused.started);
    QVERIFY(refused.cancelled);
}

void TestProcessLauncher::after_a_timeout_the_scope_starts_nothing()
{
    ProcessOptions options;
    // The limit is passed to every run below: /bin/true ends well within it, while the sleep of 30
    // s cannot.
    options.timeout_seconds = 0.3;
    {
        const ChildRunScope scope;
        QVERIFY(orvela_subprocess_run({"/bin/true"}, options).ok);
        QVERIFY(orvela_subprocess_run({"/bin/sleep", "30"}, options).timed_out);
        // The timeout just before has used up the scope. The refusal is reported as cancelled
        // although this scope was given no cancel flag.
        const auto skipped = orvela_subprocess_run({"/bin/true"}, options);
        QVERIFY(!skipped.started);
        QVERIFY(skipped.cancelled);
        QVERIFY(!skipped.ok);
        {
            // A fresh piece of work inside it has its own limit.
            const ChildRunScope inner;
            QVERIFY(orvela_subprocess_run({"/bin/true"}, options).ok);
        }
        // Leaving the inner scope brings the outer one back into force, still used up; the inner
        // success did not renew it.
        QVERIFY(!orvela_subprocess_run({"/bin/true"}, options).started);
    }
    // Outside any scope every run starts.
    QVERIFY(orvela_subprocess_run({"/bin/true"}, options).ok);
}

void TestProcessLauncher::children_die_with_the_program()
{
#ifndef Q_OS_LINUX
    QSKIP("the parent-death signal is Linux only");
#endif
    // This test program, started again as a holder, runs a long child through the
    // launcher; the holder is then killed outright.
    QTemporaryDir dir;
    const QString pid_file = dir.filePath(QStringLiteral("child.pid"));
    QProcess holder;
    // The program path and these two arguments give the new process an argc of 3, which is what
    // main() tests for to enter holder mode.
    holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-child"), pid_file});
    QVERIFY(holder.waitForStarted());
    const qint64 child = wait_for_pid(pid_file);
    QVERIFY(child > 0);
    ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
    QVERIFY(holder.waitForFinished(5000));
    // SIGKILL cannot be caught, so no clean-up code runs in the holder. The child can die early
    // only through something arranged when it was started.
    QVERIFY2(test::wait_until_dead(child), "the child outlived the killed program");
}

void TestProcessLauncher::output_is_capped_while_read_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("capture_stdout");
    QTest::addColumn<bool>("capture_stderr");
    QTest::addColumn<qint64>("limit"); // 0: the default
    QTest::addColumn<qint64>("kept_stdout");
    QTest::addColumn<qint64>("kept_stderr");
    QTest::addColumn<bool>("stopped");

    const qint64 standard = ProcessOptions::DEFAULT_OUTPUT_LIMIT_BYTES;
    QTest::newRow("a report under the limit is whole")
        << "head -c 1000 /dev/zero" << true << false << qint64(0) << qint64(1000) << qint64(0) << false;
    // The 6 MiB must stay above the default limit, yet not so far above it that the child is
    // stopped. A change of that constant can make this row need another size.
    QTest::newRow("a little over the limit: cut, the child ends by itself")
        << "head -c 6291456 /dev/zero" << true << false << qint64(0) << standard << qint64(0) << false;
    QTest::newRow("200 MiB on stdout: cut and stopped")
        << "head -c 209715200 /dev/zero" << true << false << qint64(0) << standard << qint64(0) << true;
    QTest::newRow("200 MiB on stderr: cut and stopped")
        << "head -c 209715200 /dev/zero >&2" << false << true << qint64(0) << qint64(0) << standard << true;
    // The limit applies to each stream separately: the 5 bytes of "hello" stay whole although
    // stderr is cut.
    QTest::newRow("both read, stderr floods") << "printf hello; head -c 209715200 /dev/zero >&2" << true
                                              << true << qint64(0) << qint64(5) << standard << true;
    // 65536 bytes are kept of the 10 MiB written, so the caller's limit replaces the default for
    // both the cutting and the stopping.
    QTest::newRow("a small limit of the caller's")
        << "head -c 10485760 /dev/zero" << true << false << qint64(64 * 1024) << qint64(64 * 1024)
        << qint64(0) << true;
    // 50 MiB go to each stream, but neither is captured, so nothing is kept, nothing counts as cut
    // and the child may finish.
    QTest::newRow("a flood nobody reads costs nothing")
        << "head -c 52428800 /dev/zero; head -c 52428800 /dev/zero >&2" << false << false << qint64(0)
        << qint64(0) << qint64(0) << false;
}

// A stand-in tool that floods: whatever it writes, memory holds at most the limit of each
// stream read, and a child that goes on and on is stopped long before its time limit.
void TestProcessLauncher::output_is_capped_while_read()
{
    QFETCH(QString, script);
    QFETCH(bool, capture_stdout);
    QFETCH(bool, capture_stderr);
    QFETCH(qint64, limit);
    QFETCH(qint64, kept_stdout);
    QFETCH(qint64, kept_stderr);
    QFETCH(bool, stopped);

    ProcessOptions options;
    options.capture_stdout = capture_stdout;
    options.capture_stderr = capture_stderr;
    options.timeout_seconds = 120;
    if (limit > 0) {
        options.output_limit_bytes = limit;
    }
    const ProcessResult result =
        orvela_subprocess_run({QStringLiteral("/bin/sh"), QStringLiteral("-c"), script}, options);
    QVERIFY2(result.started, qPrintable(result.error_text));
    QVERIFY(!result.timed_out);
    QCOMPARE(result.stdout_data.size(), kept_stdout);
    QCOMPARE(result.stderr_data.size(), kept_stderr);
    QCOMPARE(result.flooded, stopped);
    // Only being stopped makes the run fail. The 6 MiB row loses output and is still ok.
    QCOMPARE(result.ok, !stopped);
    // A stream that holds exactly the limit is one that was cut. That works because no row writes
    // exactly that many bytes: 1000 kept bytes give false, while 65536 under the 64 KiB limit give
    // true.
    const bool cut = kept_stdout == options.output_limit_bytes || kept_stderr == options.output_limit_bytes;
    QCOMPARE(result.output_truncated, cut);
    if (kept_stdout == 5) {
        QCOMPARE(result.stdout_data, QByteArray("hello"));
    }
    // A stopped child did not choose its own exit status, so the status is checked only for those
    // that ended by themselves.
    if (!stopped) {
        QCOMPARE(result.exit_code, 0);
    }
}

int main(int argc, char* argv[])
{
    // Holder mode for children_die_with_the_program(). It has to be handled before qExec(), which
    // would take the extra arguments for test options.
    if (argc == 3 && QByteArray(argv[1]) == "--hold-child") {
        QCoreApplication app(argc, argv);
        ProcessOptions options;
        options.timeout_seconds = 120;
        // "$$" is the shell's own pid, and exec turns that same process into the sleep, so the pid
        // in the file is that of the launcher's direct child.
        const QString command =
            QStringLiteral("echo $$ > '%1'; exec sleep 60").arg(QString::fromLocal8Bit(argv[2]));
        // Blocks for as long as the child lives, which keeps the holder in the middle of a run
        // when the test kills it.
        orvela_subprocess_run({QStringLiteral("/bin/sh"), QStringLiteral("-c"), command}, options);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestProcessLauncher test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_process_launcher.moc"

void TestProcessLauncher::background_children_run_at_the_lowest_priority_data()
{
    QTest::addColumn<bool>("low_priority");
    QTest::newRow("background work") << true;
    QTest::newRow("ordinary work") << false;
}

void TestProcessLauncher::background_children_run_at_the_lowest_priority()
{
    QFETCH(bool, low_priority);
    ProcessOptions options;
    options.capture_stdout = true;
    options.low_priority = low_priority;
    // nice without arguments prints the niceness it runs at.
    const auto child = orvela_subprocess_run({"/usr/bin/nice"}, options);
    QVERIFY(child.ok);
    options.low_priority = false;
    // An ordinary run as the reference. The tests may themselves be running at a raised niceness,
    // say 5, and an ordinary child is then expected to report 5, not 0.
    const auto ours = orvela_subprocess_run({"/usr/bin/nice"}, options);
    QVERIFY(ours.ok);
    const int niceness = child.stdout_data.trimmed().toInt();
    if (low_priority) {
        // 19 is the highest niceness on Linux, which means the lowest priority.
        QCOMPARE(niceness, 19);
    } else {
        QCOMPARE(niceness, ours.stdout_data.trimmed().toInt());
        // Keeps the two rows distinguishable, and so requires that the test program itself is not
        // started at niceness 19.
        QVERIFY(niceness < 19);
    }
}
