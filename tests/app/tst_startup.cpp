#include "app/process_launcher.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTest>

using namespace orvela;

namespace {

// A copy of the program in a fresh folder: that folder is its application folder.
QString installProgram(const QString& name)
{
    const QString dir = test::sandbox_root() + QStringLiteral("/installs/") + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString exe = dir + QStringLiteral("/orvela_video_rozir");
    if (!QFile::copy(QStringLiteral(ORVELA_APP_EXE), exe)) {
        return {};
    }
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return exe;
}

ProcessResult runProgram(const QString& exe, double seconds)
{
    ProcessOptions options;
    options.captureStderr = true;
    options.captureStdout = true;
    options.timeoutSeconds = seconds;
    return orvela_subprocess_run({exe}, options);
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void firstRunCreatesItsFiles();
    void refusedStarts_data();
    void refusedStarts();
};

void TestStartup::firstRunCreatesItsFiles()
{
    const QString exe = installProgram(QStringLiteral("first-run"));
    QVERIFY(!exe.isEmpty());
    // The program runs until its window is closed; it is stopped at the time limit.
    const ProcessResult result = runProgram(exe, 4);
    QVERIFY2(result.started, qPrintable(result.errorText));
    QVERIFY2(result.timedOut, result.stderrData.constData());
    const QString dir = QFileInfo(exe).absolutePath();
    QVERIFY(QFileInfo(dir + "/video_previews").isDir());
    QVERIFY(QFileInfo(dir + "/video_hover_previews").isDir());
    QVERIFY(QFileInfo(dir + "/orvela_video_qt.sqlite3").size() > 0);
    QVERIFY(!QFileInfo(dir + "/models").exists());
}

void TestStartup::refusedStarts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("named");
    QTest::newRow("a file blocks the thumbnail folder") << "blocked-folder"
                                                        << "video_previews";
    QTest::newRow("damaged library file") << "damaged-db"
                                          << "orvela_video_qt.sqlite3";
}

void TestStartup::refusedStarts()
{
    QFETCH(QString, kind);
    QFETCH(QString, named);
    const QString exe = installProgram(kind);
    QVERIFY(!exe.isEmpty());
    const QString target = QFileInfo(exe).absolutePath() + "/" + named;
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'Z'));
    file.close();
    const QByteArray before = QFile(target).exists() ? QByteArray(4096, 'Z') : QByteArray();

    const ProcessResult result = runProgram(exe, 20);
    QVERIFY2(!result.timedOut, "a start-up that cannot work must end, not wait");
    QVERIFY(result.exitCode != 0);
    QVERIFY2(QString::fromLocal8Bit(result.stderrData).contains(target), result.stderrData.constData());
    // Nothing was written to the file that was in the way.
    QFile after(target);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
