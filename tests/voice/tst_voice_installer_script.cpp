// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/process_launcher.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

using namespace orvela;

namespace {

// The build must define ORVELA_TEST_DATA_DIR as a string literal, since it is joined to the rest
// of the path at compile time.
const QString kScript = QStringLiteral(ORVELA_TEST_DATA_DIR "/../../scripts/install_voice_components.sh");

} // namespace

// The voice installer as "Installer vocal" runs it, with an npm that fails the way a real one
// does on a machine without network, behind a proxy that intercepts HTTPS, or on a full disk.
class TestVoiceInstallerScript : public QObject {
    Q_OBJECT

private slots:
    void says_why_the_download_failed_data();
    void says_why_the_download_failed();
};

void TestVoiceInstallerScript::says_why_the_download_failed_data()
{
    QTest::addColumn<QString>("npm_says");
    QTest::addColumn<QString>("cause");
    QTest::newRow("no network")
        << "npm ERR! code ENOTFOUND\nnpm ERR! request to https://registry.npmjs.org/vosk "
           "failed, reason: getaddrinfo ENOTFOUND registry.npmjs.org"
        << "réseau injoignable";
    QTest::newRow("a proxy's certificate") << "npm ERR! code SELF_SIGNED_CERT_IN_CHAIN\nnpm ERR! self-signed "
                                              "certificate in certificate chain"
                                           << "certificat refusé";
    QTest::newRow("disk full")
        << "npm ERR! code ENOSPC\nnpm ERR! nospc ENOSPC: no space left on device, write"
        << "disque plein";
    // A code without a cause of its own falls back to the general wording.
    QTest::newRow("something else") << "npm ERR! code E500\nnpm ERR! 500 Internal Server Error"
                                    << "erreur de npm";
}

void TestVoiceInstallerScript::says_why_the_download_failed()
{
    QFETCH(QString, npm_says);
    QFETCH(QString, cause);
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg-query")).isEmpty()) {
        QSKIP("the installer checks PortAudio with dpkg-query");
    }
    const QString bin = test::sandbox_root() + QStringLiteral("/fake-npm-bin");
    // Clears what the previous row left, so each row runs its own npm.
    QDir(bin).removeRecursively();
    QVERIFY(QDir().mkpath(bin));
    QFile npm(bin + QStringLiteral("/npm"));
    QVERIFY(npm.open(QIODevice::WriteOnly));
    // The quoted 'EOF' keeps the shell from expanding anything in the message. The text goes to
    // the error stream, and exit 1 marks the failure.
    npm.write(QStringLiteral("#!/bin/sh\ncat >&2 <<'EOF'\n%1\nEOF\nexit 1\n").arg(npm_says).toUtf8());
    npm.close();
    // Without the execute bit, the PATH search would pass over this file.
    QVERIFY(npm.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    // Goes in front so that this npm hides an installed one, while bash and dpkg-query are still
    // found further along.
    qputenv("PATH", QFile::encodeName(bin) + ":" + path);
    ProcessOptions options;
    options.capture_stderr = true;
    options.timeout_seconds = 60;
    const QString dest = test::sandbox_root() + QStringLiteral("/voice-dest");
    const ProcessResult result = orvela_subprocess_run({QStringLiteral("bash"), kScript, dest}, options);
    // Put back before the first check, because a failing check or a skip leaves the function at
    // once.
    qputenv("PATH", path);
    const QString said = QString::fromUtf8(result.stderr_data);
    if (said.contains(QLatin1String("libportaudio2")) && !said.contains(QLatin1String("téléchargement"))) {
        QSKIP("PortAudio is not installed here: the installer stops before the download");
    }
    QVERIFY(result.started);
    // ok is required together with a non-zero exit code: the script must run to its end and report
    // failure itself.
    QVERIFY2(result.ok && result.exit_code != 0, qPrintable(said));
    // The version is part of the expected text, so changing it in the script means changing it
    // here.
    QVERIFY2(said.contains(QStringLiteral("échec du téléchargement de vosk@0.3.39 : ") + cause),
             qPrintable(said));
    // npm's own words follow, for whoever reads the detail.
    QVERIFY2(said.contains(npm_says.section(QLatin1Char('\n'), -1)), qPrintable(said));
    // A failed download must not leave a library behind that could pass for an installed one.
    QVERIFY(!QFileInfo::exists(dest + QStringLiteral("/libvosk.so")));
}

QTEST_GUILESS_MAIN(TestVoiceInstallerScript)
#include "tst_voice_installer_script.moc"
