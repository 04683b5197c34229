// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers shared by the media tests: an ffmpeg (or ffprobe) placed beside the program that
// notes every call before running the real one, a way to have no ffmpeg at all, and a look
// inside JPEG files.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "media/ffmpeg_locator.h"

namespace orvela::test {

// The real ffmpeg on the search path of the machine running the tests.
inline QString system_ffmpeg()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

// The real ffprobe that comes with it.
inline QString system_ffprobe()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
}

// Writes an executable "ffmpeg" script (or "ffprobe", as tool says) into app_dir, where the
// locator looks first, and forgets the cached lookups. Each run appends its arguments to a
// log (fields ended by 0x1F, calls by 0x1E, so names holding line breaks stay whole) and then
// runs the real tool with the same arguments.
class RecordingFfmpeg {
public:
    RecordingFfmpeg(const QString& app_dir, const QString& log_path,
                    const QString& tool = QStringLiteral("ffmpeg"))
        : m_log(log_path)
    {
        QFile::remove(m_log);
        m_exe = QDir(app_dir).filePath(tool);
        QFile script(m_exe);
        if (script.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            const QString text = QStringLiteral("#!/bin/sh\n"
                                                "rec=''\n"
                                                "for a in \"$@\"; do rec=\"$rec$a\x1f\"; done\n"
                                                "printf '%s\\036' \"$rec\" >> '%1'\n"
                                                "exec '%2' \"$@\"\n")
                                     .arg(m_log, QStandardPaths::findExecutable(tool));
            script.write(text.toUtf8());
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        reset_ffmpeg_cache_for_tests();
    }

    QString exe() const { return m_exe; }

    // Every call so far, each as its argument list (without the program).
    QList<QStringList> calls() const
    {
        QFile file(m_log);
        QList<QStringList> result;
        if (!file.open(QIODevice::ReadOnly)) {
            return result;
        }
        const QString text = QString::fromUtf8(file.readAll());
        for (const QString& record : text.split(QChar(0x1e), Qt::SkipEmptyParts)) {
            QStringList arguments = record.split(QChar(0x1f));
            arguments.removeLast();
            result.append(arguments);
        }
        return result;
    }

    // The value following "-ss" in each call that grabbed a frame.
    QStringList seeks() const
    {
        QStringList result;
        for (const QStringList& call : calls()) {
            const qsizetype at = call.indexOf(QStringLiteral("-ss"));
            if (at >= 0 && at + 1 < call.size()) {
                result.append(call.at(at + 1));
            }
        }
        return result;
    }

    void clear() const { QFile::remove(m_log); }

private:
    QString m_exe;
    QString m_log;
};

// An ffmpeg beside the program that waits until open() is called (at most 10 s) before
// running the real one, and notes each run that has finished. A caller that runs ffmpeg
// on its own thread is stuck behind the gate, so a run finished before open() shows it.
class GatedFfmpeg {
public:
    explicit GatedFfmpeg(const QString& appDir)
        : m_gate(QDir(appDir).filePath(QStringLiteral("ffmpeg-gate"))),
          m_log(QDir(appDir).filePath(QStringLiteral("ffmpeg-finished.log")))
    {
        QFile::remove(m_gate);
        QFile::remove(m_log);
        QFile script(QDir(appDir).filePath(QStringLiteral("ffmpeg")));
        if (script.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            const QString text =
                QStringLiteral("#!/bin/sh\n"
                               "i=0\n"
                               "while [ ! -e '%1' ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done\n"
                               "'%2' \"$@\"\n"
                               "rc=$?\n"
                               "printf 'x' >> '%3'\n"
                               "exit $rc\n")
                    .arg(m_gate, system_ffmpeg(), m_log);
            script.write(text.toUtf8());
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        reset_ffmpeg_cache_for_tests();
    }

    void open() const
    {
        QFile gate(m_gate);
        if (gate.open(QIODevice::WriteOnly)) {
            gate.close();
        }
    }

    // Runs that have finished so far.
    qint64 finished_runs() const { return QFileInfo(m_log).exists() ? QFileInfo(m_log).size() : 0; }

private:
    QString m_gate;
    QString m_log;
};

// While it lives neither ffmpeg nor ffprobe can be found on the search path, which points at
// an empty folder, and the cached lookups are forgotten. With nothing beside the program
// either, no tool is found at all; with a stand-in ffmpeg there, ffmpeg alone is.
class NoFfmpeg {
public:
    explicit NoFfmpeg(const QString& empty_folder) : m_saved_path(qgetenv("PATH"))
    {
        QDir().mkpath(empty_folder);
        qputenv("PATH", QFile::encodeName(empty_folder));
        reset_ffmpeg_cache_for_tests();
    }
    ~NoFfmpeg()
    {
        qputenv("PATH", m_saved_path);
        reset_ffmpeg_cache_for_tests();
    }
    NoFfmpeg(const NoFfmpeg&) = delete;
    NoFfmpeg& operator=(const NoFfmpeg&) = delete;

private:
    QByteArray m_saved_path;
};

// Width of a baseline or progressive JPEG (from its frame header), -1 when the file is
// no complete JPEG (start-of-image and end-of-image markers are checked too).
inline int jpeg_width(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray data = file.readAll();
    if (data.size() < 4 || !data.startsWith(QByteArray("\xFF\xD8", 2)) ||
        !data.endsWith(QByteArray("\xFF\xD9", 2))) {
        return -1;
    }
    qsizetype pos = 2;
    while (pos + 9 < data.size()) {
        if (static_cast<uchar>(data.at(pos)) != 0xFF) {
            return -1;
        }
        const auto marker = static_cast<uchar>(data.at(pos + 1));
        const int length = (static_cast<uchar>(data.at(pos + 2)) << 8) | static_cast<uchar>(data.at(pos + 3));
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            return (static_cast<uchar>(data.at(pos + 7)) << 8) | static_cast<uchar>(data.at(pos + 8));
        }
        pos += 2 + length;
    }
    return -1;
}

// Every entry of a folder, hidden ones included.
inline QStringList all_entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// File names that have tripped up media tools: each is a real clip under that name.
inline QList<QPair<QByteArray, QString>> awkward_video_names()
{
    return {
        {"spaces", QStringLiteral("Mon film   avec espaces.mp4")},
        {"quotes", QStringLiteral("L'été \"grand\" film.mp4")},
        {"leading dash", QStringLiteral("-y -i pas une option.mp4")},
        {"only dashes", QStringLiteral("--.mp4")},
        {"colon", QStringLiteral("file:pipe:0.mp4")},
        {"percent pattern", QStringLiteral("episode%03d %s.mp4")},
        {"cyrillic", QStringLiteral("Брат 2 (2000).mp4")},
        {"cjk", QStringLiteral("千と千尋の神隠し.mp4")},
        {"emoji", QStringLiteral("🎬 soirée 🍿.mp4")},
        {"newline", QStringLiteral("première ligne\nDuration: 09:09:09.00.mp4")},
        {"shell characters", QStringLiteral("$(touch pwned) `id`; & | > x.mp4")},
    };
}

} // namespace orvela::test
