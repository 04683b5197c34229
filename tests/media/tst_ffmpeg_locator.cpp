// SPDX-License-Identifier: GPL-3.0-or-later
#include <atomic>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include "app/app_paths.h"
#include "media/ffmpeg_locator.h"
#include "media_test_tools.h"
#include "support/test_environment.h"

using namespace orvela;

// Checks which ffmpeg the locator picks and how long it keeps its answer. The cache is shared by
// the whole process, so init() and cleanup() forget it around each case; otherwise one case's
// answer would reach the next. Cases place small scripts in m_app_dir, or hide the search path
// with NoFfmpeg, then compare the path the locator returns. A script has to be placed before a
// case's first lookup to be seen by get_ffmpeg_exe(), unless the cache is reset in between.
class TestFfmpegLocator : public QObject {
    Q_OBJECT

private:
    QString m_app_dir;

    // An executable that only needs to exist for the lookup.
    static QString place_executable(const QString& path, bool executable = true)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write("#!/bin/sh\nexit 0\n");
        file.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        // Without the execute bit the file exists but cannot run, which
        // file_that_cannot_run_is_skipped() relies on.
        if (executable) {
            permissions |= QFile::ExeOwner;
        }
        file.setPermissions(permissions);
        return QFileInfo(path).absoluteFilePath();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!test::system_ffmpeg().isEmpty(), "the tests need ffmpeg on the search path");
    }

    void init()
    {
        m_app_dir = test::make_app_dir(QStringLiteral("locator"));
        reset_ffmpeg_cache_for_tests();
    }

    void cleanup() { reset_ffmpeg_cache_for_tests(); }

    void ffmpeg_beside_the_program_comes_first()
    {
        const QString beside = place_executable(QDir(m_app_dir).filePath(QStringLiteral("ffmpeg")));
        QCOMPARE(get_ffmpeg_exe(), beside);
    }

    void ffmpeg_in_the_bin_folder_beside_the_program()
    {
        const QString in_bin =
            place_executable(QDir(m_app_dir).filePath(QStringLiteral("ffmpeg/bin/ffmpeg")));
        QCOMPARE(get_ffmpeg_exe(), in_bin);
    }

    void file_that_cannot_run_is_skipped()
    {
        place_executable(QDir(m_app_dir).filePath(QStringLiteral("ffmpeg")), false);
        QCOMPARE(get_ffmpeg_exe(), QFileInfo(test::system_ffmpeg()).absoluteFilePath());
    }

    void search_path_is_the_fallback()
    {
        QCOMPARE(get_ffmpeg_exe(), QFileInfo(test::system_ffmpeg()).absoluteFilePath());
        // With no folder given, the search path alone decides.
        QCOMPARE(find_ffmpeg_exe(QString()), QFileInfo(test::system_ffmpeg()).absoluteFilePath());
    }

    void missing_ffmpeg_is_looked_up_once()
    {
        const test::NoFfmpeg no_ffmpeg(test::sandbox_root() + QStringLiteral("/empty-bin"));
        QCOMPARE(get_ffmpeg_exe(), QString());
        // One placed afterwards is not seen: the answer holds for the whole run.
        place_executable(QDir(m_app_dir).filePath(QStringLiteral("ffmpeg")));
        QCOMPARE(get_ffmpeg_exe(), QString());
        // find_ffmpeg_exe() sees the new file, so the empty answer above comes from the cache and
        // not from a failed search.
        QVERIFY(!find_ffmpeg_exe(m_app_dir).isEmpty());
        reset_ffmpeg_cache_for_tests();
        // The search path is still hidden here, so a non-empty answer can only be the script
        // placed in m_app_dir.
        QVERIFY(!get_ffmpeg_exe().isEmpty());
    }

    void found_ffmpeg_is_cached_for_the_run()
    {
        const QString first = get_ffmpeg_exe();
        QVERIFY(!first.isEmpty());
        place_executable(QDir(m_app_dir).filePath(QStringLiteral("ffmpeg")));
        QCOMPARE(get_ffmpeg_exe(), first);
    }

    void threads_asking_together_get_one_answer()
    {
        const QString beside = place_executable(QDir(m_app_dir).filePath(QStringLiteral("ffmpeg")));
        constexpr int kThreads = 8;
        std::atomic_int ready{0};
        std::vector<QString> answers(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                ++ready;
                // Threads wait until all 8 have started, so that their first lookups overlap on an
                // empty cache.
                while (ready.load() < kThreads) {
                    std::this_thread::yield();
                }
                // The vector has its full size beforehand and each thread writes its own element,
                // so no lock is needed.
                answers[i] = get_ffmpeg_exe();
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (const QString& answer : answers) {
            QCOMPARE(answer, beside);
        }
    }
};

QTEST_GUILESS_MAIN(TestFfmpegLocator)
#include "tst_ffmpeg_locator.moc"
