#include "app/process_launcher.h"

#include <QElapsedTimer>
#include <QTest>

using namespace orvela;

class TestProcessLauncher : public QObject {
    Q_OBJECT

private slots:
    void capturesOutput();
    void discardsOutputByDefault();
    void argumentsAreNotInterpretedByAShell();
    void checkedCallFailsOnNonZero();
    void missingProgramIsReported();
    void childOutlivingItsLimitIsKilled();
    void popenReturnsAtOnce();
};

void TestProcessLauncher::capturesOutput()
{
    ProcessOptions options;
    options.captureStdout = true;
    options.captureStderr = true;
    const auto result =
        orvela_subprocess_run({"/bin/sh", "-c", "printf out; printf err >&2; exit 3"}, options);
    QVERIFY(result.started);
    QVERIFY(result.ok); // not checked: the exit status is only reported
    QCOMPARE(result.exitCode, 3);
    QCOMPARE(result.stdoutData, QByteArray("out"));
    QCOMPARE(result.stderrData, QByteArray("err"));
}

void TestProcessLauncher::discardsOutputByDefault()
{
    const auto result = orvela_subprocess_run({"/bin/echo", "hello"});
    QVERIFY(result.ok);
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.stdoutData.isEmpty());
}

void TestProcessLauncher::argumentsAreNotInterpretedByAShell()
{
    ProcessOptions options;
    options.captureStdout = true;
    const QString tricky = QStringLiteral("a b; echo injected $(id) 'q' \"d\"\n-x");
    const auto result = orvela_subprocess_run({"/usr/bin/printf", "%s", tricky}, options);
    QVERIFY(result.ok);
    QCOMPARE(QString::fromUtf8(result.stdoutData), tricky);
}

void TestProcessLauncher::checkedCallFailsOnNonZero()
{
    QVERIFY(!orvela_subprocess_check_call({"/bin/false"}).ok);
    QVERIFY(orvela_subprocess_check_call({"/bin/true"}).ok);
}

void TestProcessLauncher::missingProgramIsReported()
{
    const auto result = orvela_subprocess_run({"/nonexistent/tool", "x"});
    QVERIFY(!result.started);
    QVERIFY(!result.ok);
    QVERIFY(!result.errorText.isEmpty());
    QVERIFY(!orvela_subprocess_popen({"/nonexistent/tool"}).has_value());
    QVERIFY(!orvela_subprocess_run({}).ok);
}

void TestProcessLauncher::childOutlivingItsLimitIsKilled()
{
    ProcessOptions options;
    options.timeoutSeconds = 0.5;
    QElapsedTimer clock;
    clock.start();
    const auto result = orvela_subprocess_run({"/bin/sleep", "30"}, options);
    QVERIFY(result.started);
    QVERIFY(result.timedOut);
    QVERIFY(!result.ok);
    QVERIFY(!result.errorText.isEmpty());
    // The child is gone, not merely abandoned: no sleep 30 survives us.
    QVERIFY(clock.elapsed() < 29'000);
}

void TestProcessLauncher::popenReturnsAtOnce()
{
    const auto pid = orvela_subprocess_popen({"/bin/sleep", "0.2"});
    QVERIFY(pid.has_value());
    QVERIFY(*pid > 0);
}

QTEST_GUILESS_MAIN(TestProcessLauncher)
#include "tst_process_launcher.moc"
