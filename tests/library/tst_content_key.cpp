// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_paths.h"
#include "library/content_key.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QDir>
#include <QTest>

using namespace orvela;

namespace {

// Bytes that differ from one offset to the next, so that any change of place shows.
QByteArray pattern(qint64 size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        bytes[i] = char((i * 131 + seed * 17 + (i >> 9)) % 251);
    }
    return bytes;
}

constexpr qint64 kSpan = CONTENT_KEY_SPAN_BYTES;

} // namespace

class TestContentKey : public QObject {
    Q_OBJECT

private slots:
    void init() { test::make_app_dir(QString::fromLatin1(QTest::currentTestFunction())); }

    // One byte changed at an offset of a file of a size: the key changes when the byte lies in
    // what is read (the two ends, or anywhere in a short file), and not when it lies between.
    void the_key_follows_the_ends_of_the_file_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("changes");
        QTest::newRow("short file, middle byte") << qint64(1000) << qint64(500) << true;
        QTest::newRow("exactly two spans, last byte") << 2 * kSpan << 2 * kSpan - 1 << true;
        QTest::newRow("large file, first byte") << 5 * kSpan << qint64(0) << true;
        QTest::newRow("large file, last byte of the head") << 5 * kSpan << kSpan - 1 << true;
        QTest::newRow("large file, first byte of the tail") << 5 * kSpan << 4 * kSpan << true;
        QTest::newRow("large file, last byte") << 5 * kSpan << 5 * kSpan - 1 << true;
        QTest::newRow("large file, between the ends") << 5 * kSpan << kSpan << false;
        QTest::newRow("large file, middle") << 5 * kSpan << 2 * kSpan + 7 << false;
    }

    void the_key_follows_the_ends_of_the_file()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, offset);
        QFETCH(bool, changes);
        const QString a = APP_DIR() + "/a/Alpha (2000).mkv";
        const QString b = APP_DIR() + "/elsewhere/Alpha (2000) [1080p].mkv";
        QByteArray bytes = pattern(size, 1);
        test::write_file(a, bytes);
        bytes[offset] = char(bytes[offset] ^ 0x5a);
        test::write_file(b, bytes);
        const QString key_a = file_content_key(a);
        QVERIFY(key_a.startsWith(QString::number(size) + ':'));
        QCOMPARE(key_a.size(), QString::number(size).size() + 1 + 40);
        QCOMPARE(file_content_key(b) != key_a, changes);
    }

    // Another name or folder gives the same key; another size never does, even when both ends
    // are the same bytes.
    void the_name_does_not_count_and_the_size_does()
    {
        const QByteArray head = pattern(kSpan, 2);
        const QByteArray tail = pattern(kSpan, 3);
        test::write_file(APP_DIR() + "/one.mkv", head + pattern(kSpan, 4) + tail);
        test::write_file(APP_DIR() + "/deep/er/two.avi", head + pattern(kSpan, 4) + tail);
        test::write_file(APP_DIR() + "/three.mkv", head + pattern(kSpan + 1, 4) + tail);
        QCOMPARE(file_content_key(APP_DIR() + "/deep/er/two.avi"), file_content_key(APP_DIR() + "/one.mkv"));
        QVERIFY(file_content_key(APP_DIR() + "/three.mkv") != file_content_key(APP_DIR() + "/one.mkv"));
    }

    void nothing_to_read_gives_no_key()
    {
        test::write_file(APP_DIR() + "/empty.mkv", QByteArray());
        QDir().mkpath(APP_DIR() + "/folder.mkv");
        QCOMPARE(file_content_key(APP_DIR() + "/empty.mkv"), QString());
        QCOMPARE(file_content_key(APP_DIR() + "/missing.mkv"), QString());
        QCOMPARE(file_content_key(APP_DIR() + "/folder.mkv"), QString());
    }
};

QTEST_GUILESS_MAIN(TestContentKey)
#include "tst_content_key.moc"
