#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>

namespace orvela {

class Database;

// Runs one folder scan against the library: the walk, the per-file ffmpeg work on a small
// pool of workers (at most one per core), and the writes in one transaction on the
// calling (main) thread. The status callback is called for every file, in order, and the
// event loop keeps running while the workers are busy.
class FolderScanRunner : public QObject {
    Q_OBJECT

public:
    enum class Result { NoVideos, Finished, Failed, Cancelled };

    struct Outcome {
        Result result = Result::NoVideos;
        int added = 0;
        int updated = 0;
        QString error;
    };

    explicit FolderScanRunner(QObject* parent = nullptr);
    ~FolderScanRunner() override;

    bool is_running() const { return m_running; }
    // Asks a running scan to stop after the current file; it rolls back.
    void cancel() { m_cancelled = true; }

    Outcome run(Database& db, const QString& folder, const std::function<void(const QString&)>& setStatus);

    // The status text shown while file number `index` (1-based) is examined.
    static QString status_text(int index, int total, const QString& path);

private:
    QThreadPool m_pool;
    bool m_running = false;
    bool m_cancelled = false;
};

} // namespace orvela
