#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>

namespace orvela {

class Database;

// Runs one folder scan against the library: the walk, the per-file ffmpeg work on a small
// pool of workers (at most one per core), then every row written in one short transaction
// on the calling (main) thread. No transaction is open while the files are examined, so
// the library's other writes (a player's position, a play count) commit on their own and
// a cancelled or failed scan cannot take them along. The status callback is called for
// every file, in order, and the event loop keeps running while the workers are busy.
class FolderScanRunner : public QObject {
    Q_OBJECT

public:
    enum class Result { NoVideos, Finished, Failed, Cancelled };

    struct Outcome {
        Result result = Result::NoVideos;
        int added = 0;
        int updated = 0;
        // Files whose duration was taken from their unchanged row, without ffmpeg.
        int unchanged = 0;
        QString error;
        // Entries the scan found but cannot catalogue (a name that is not UTF-8, a path
        // too long), as far as they can be shown.
        QStringList unreadable;
    };

    explicit FolderScanRunner(QObject* parent = nullptr);
    ~FolderScanRunner() override;

    bool is_running() const { return m_running; }
    // Stops a running scan at once: the running ffmpeg children are killed, nothing is
    // written, and run() returns Cancelled.
    void cancel();

    Outcome run(Database& db, const QString& folder, const std::function<void(const QString&)>& setStatus);

    // The status text shown while file number `index` (1-based) is examined.
    static QString status_text(int index, int total, const QString& path);

    // The status line after a scan that left entries out: "N fichier(s) ignoré(s) : nom
    // illisible"; the empty text when there are none.
    static QString ignored_text(int count);

signals:
    // How many of the scan's files have been examined so far, out of total.
    void progress(int done, int total);
    // A run that found files to examine has ended, whatever its result.
    void finished();
    void cancel_requested();

private:
    QThreadPool m_pool;
    bool m_running = false;
    std::atomic<bool> m_cancelled{false};
};

} // namespace orvela
