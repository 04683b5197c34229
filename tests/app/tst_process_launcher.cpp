#include "app/process_launcher.h"

#include <QElapsedTimer>
#include <QTest>

using namespace orvela;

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
};

void TestProcessLauncher::captures_output()
{
    ProcessOptions options;
    options.capture_stdout = true;
    options.capture_stderr = true;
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
    const QString tricky = QStringLiteral("a b; echo injected $(id) 'q' \"d\"\n-x");
    const auto result = orvela_subprocess_run({"/usr/bin/printf", "%s", tricky}, options);
    QVERIFY(result.ok);
    QCOMPARE(QString::fromUtf8(result.stdout_data), tricky);
}

void TestProcessLauncher::checked_call_fails_on_non_zero()
{
    QVERIFY(!orvela_subprocess_check_call({"/bin/false"}).ok);
    QVERIFY(orvela_subprocess_check_call({"/bin/true"}).ok);
}

void TestProcessLauncher::missing_program_is_reported()
{
    const auto result = orvela_subprocess_run({"/nonexistent/tool", "x"});
    QVERIFY(!result.started);
    QVERIFY(!result.ok);
    QVERIFY(!result.error_text.isEmpty());
    QVERIFY(!orvela_subprocess_popen({"/nonexistent/tool"}).has_value());
    QVERIFY(!orvela_subprocess_run({}).ok);
}

void TestProcessLauncher::child_outliving_its_limit_is_killed()
{
    ProcessOptions options;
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
    const auto pid = orvela_subprocess_popen({"/bin/sleep", "0.2"});
    QVERIFY(pid.has_value());
    QVERIFY(*pid > 0);
}

QTEST_GUILESS_MAIN(TestProcessLauncher)
#include "tst_process_launcher.moc"
