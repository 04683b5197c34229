#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

#include "dashboard/dashboard_sections.h"
#include "library/video_row.h"

class QFrame;

namespace orvela {

class VideoGrid;

// The home view, laid into the window's grid: the featured banner, then one sideways row
// per list. Each block is a row of the grid itself, under the previous one.
class DashboardView : public QObject {
    Q_OBJECT

public:
    explicit DashboardView(VideoGrid& grid, QObject* parent = nullptr);

    // The banner of the featured video; info_line is already joined.
    void add_hero(const VideoRow& hero, const QString& title, const QString& info_line,
                  const QString& poster_path);

    // One horizontal row of at most limit cards, or null when there is nothing to show. The
    // ids shown are added to display_ids, each once.
    QFrame* create_horizontal_video_row(const QString& title, const QList<VideoRow>& rows,
                                        const QString& subtitle, int limit, QList<qint64>& display_ids);

    // Every non-empty section as a row; returns how many cards they hold and, in first_id,
    // the first video of the first row when first_id holds nothing yet.
    int add_sections(const QList<DashboardSection>& sections, QList<qint64>& display_ids,
                     std::optional<qint64>& first_id);

    // Puts a poster (when not empty) and a fresh info line found later on the video's banner.
    void show_banner_media(qint64 id, const QString& info_line, const QString& poster);

    // "12 suggestions", "1 suggestion"
    static QString count_text(int cards);

signals:
    void other_requested();
    void play_from_start_requested(qint64 id);
    void favorite_requested(qint64 id);

private:
    VideoGrid& m_grid;
};

} // namespace orvela
