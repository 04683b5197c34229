// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "support/test_files.h"
#include "voice/model_checksum.h"

using namespace orvela;

// The downloaded model archive is unpacked only when it is, byte for byte, the one pinned.
class TestModelChecksum : public QObject {
    Q_OBJECT

private slots:
    void only_the_pinned_file_passes_data()
    {
        QTest::addColumn<QString>("change");  // what happens to the file after it was pinned
        QTest::addColumn<QString>("problem"); // the start of the French cause; empty: accepted

        QTest::newRow("the same file") << ""
                                       << "";
        QTest::newRow("one byte changed in the middle") << "flip"
                                                        << "Somme de contrôle incorrecte";
        QTest::newRow("the last byte changed") << "flip last"
                                               << "Somme de contrôle incorrecte";
        QTest::newRow("cut short") << "cut"
                                   << "Archive inattendue : 299 999 octets reçus au lieu de 300 000";
        QTest::newRow("a byte more") << "append"
                                     << "Archive inattendue";
        QTest::newRow("empty") << "empty"
                               << "Archive inattendue : 0 octets";
        QTest::newRow("not there") << "remove"
                                   << "Archive illisible";
    }

    void only_the_pinned_file_passes()
    {
        QFETCH(QString, change);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The check reads bytes only: 300,000 of them, pinned as the program pins the real archive.
        QByteArray bytes(300000, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            bytes[i] = char((quint32(i) * 7919u + quint32(i) / 251u) & 0xffu);
        }
        const PinnedFile pin{bytes.size(),
                             QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()};
        if (change == QLatin1String("flip")) {
            bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 1);
        } else if (change == QLatin1String("flip last")) {
            bytes[bytes.size() - 1] = char(bytes.at(bytes.size() - 1) ^ 0x80);
        } else if (change == QLatin1String("cut")) {
            bytes.chop(1);
        } else if (change == QLatin1String("append")) {
            bytes.append('\n');
        } else if (change == QLatin1String("empty")) {
            bytes.clear();
        }
        const QString path = dir.filePath(QStringLiteral("vosk-model-small-fr-0.22.zip"));
        if (change != QLatin1String("remove")) {
            test::write_file(path, bytes);
        }

        const QString got = pinned_file_problem(path, pin);
        if (problem.isEmpty()) {
            QCOMPARE(got, QString());
        } else {
            // Thousands are grouped the French way; the test reads them with plain spaces.
            QString readable = got;
            readable.replace(QChar(0x202f), QLatin1Char(' ')).replace(QChar(0xa0), QLatin1Char(' '));
            QVERIFY2(readable.startsWith(problem), qPrintable(got));
        }
    }
};

QTEST_GUILESS_MAIN(TestModelChecksum)
#include "tst_model_checksum.moc"
