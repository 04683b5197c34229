// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

#include "app/app_paths.h"
#include "library/browse_state.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "playback/player_host.h"

namespace orvela::test {

// What the browser window was asked by the player windows.
struct HostCalls {
    int library = 0;
    int loads = 0;
    QList<qint64> selected;
};

// Stands for the browser window towards the player windows, over a real library file in the
// current application folder.
class FakePlayerHost : public PlayerHost {
public:
    explicit FakePlayerHost(std::shared_ptr<HostCalls> calls) : calls(std::move(calls))
    {
        db = std::make_unique<Database>();
        db->open(DB_FILE());
        setup_database(*db);
    }

    Database* library() override
    {
        ++calls->library;
        return db->is_open() ? db.get() : nullptr;
    }
    BrowseState browse_state() const override { return state; }
    void select_video(qint64 video_id) override
    {
        selected_video_id = video_id;
        calls->selected << video_id;
    }
    void load_videos() override
    {
        // The browser rebuilds its view from the library.
        db->query_value(QStringLiteral("SELECT COUNT(*) FROM videos"));
        ++calls->loads;
    }

    QVariant column(qint64 id, const QString& name)
    {
        return db->query_value(QStringLiteral("SELECT %1 FROM videos WHERE id=?").arg(name), {id});
    }

    std::shared_ptr<HostCalls> calls;
    std::unique_ptr<Database> db;
    BrowseState state;
    std::optional<qint64> selected_video_id;
};

// Whether this process holds the file open (Linux: the links under /proc/self/fd).
inline bool file_is_open(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QFileInfoList links = QDir(QStringLiteral("/proc/self/fd"))
                                    .entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& link : links) {
        if (link.symLinkTarget() == target) {
            return true;
        }
    }
    return false;
}

} // namespace orvela::test
