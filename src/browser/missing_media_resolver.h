// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace orvela {

class Database;
class VideoRow;

// Fills in what a shown video lacks, its duration or its poster, without ever running
// ffmpeg on the calling (main) thread. Views show the stored values at once and ask
// request() for the rest; the probe and the thumbnail grab run on a worker, the result is
// stored on this thread and announced by media_resolved, which the views showing that
// video use to update themselves. A file whose look-up failed is not tried again during
// this run: a few unreadable files would otherwise be probed again at every reload.
class MissingMediaResolver : public QObject {
    Q_OBJECT

public:
    // db must outlive the resolver; results that arrive once it is closed are dropped.
    explicit MissingMediaResolver(Database& db, QObject* parent = nullptr);
    ~MissingMediaResolver() override;

    // The poster to show now: the stored one when it passes the poster test, else empty.
    static QString stored_poster(const VideoRow& row);
    // The stored duration in seconds, 0 when missing or not a number.
    static double stored_duration(const VideoRow& row);

    // Starts a look-up when the row lacks a good poster or a duration, unless one is
    // already running for the file or the file failed earlier in this run.
    void request(const VideoRow& row);

    // No look-up running.
    bool idle() const { return m_pending.isEmpty(); }
    // Whether an earlier look-up of this file found nothing.
    bool failed(const QString& videoPath) const;

signals:
    // The look-up of the video found something and stored it: the poster to show now and
    // the duration in seconds; an empty poster or a duration of 0 changes nothing.
    void media_resolved(qint64 video_id, const QString& poster, double duration);

private:
    struct Outcome {
        QString poster;
        double duration = 0.0;
    };
    struct Job {
        QString path;
        qint64 id = 0;
        int request_id = 0;
        QString stored;
        bool wants_poster = false;
        bool wants_duration = false;
    };
    // Starts waiting look-ups while fewer than two run.
    void start_waiting();
    void launch(const Job& job);
    void apply(const QString& path, qint64 id, int request_id, bool wanted_poster, bool wanted_duration,
               const QString& stored, const Outcome& outcome);

    Database& m_db;
    // File -> request id of its running look-up.
    QHash<QString, int> m_pending;
    QSet<QString> m_failed_posters;
    QSet<QString> m_failed_durations;
    int m_last_request_id = 0;
    // Look-ups not started yet, oldest first, and how many run on the workers now.
    QList<Job> m_waiting;
    int m_running = 0;
};

} // namespace orvela
