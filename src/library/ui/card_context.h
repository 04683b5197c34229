// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

namespace orvela {

class VideoRow;

// What a video card asks of the window that shows it while the card is being built: the
// poster to paint, the duration badge, the progress strip and the score badge. The card
// calls the four in this order, once each, and keeps the answers. Answers come from what is
// stored and never wait for ffmpeg: a missing poster or duration is looked up elsewhere
// and handed to the card later (VideoCard::update_media).
class CardContext {
public:
    virtual ~CardContext() = default;

    virtual QString ensure_row_poster_path(const VideoRow& row) = 0;
    virtual QString duration_label_for_row(const VideoRow& row) = 0;
    virtual double progress_ratio_for_row(const VideoRow& row) = 0;
    virtual QString orvela_score_label_for_row(const VideoRow& row) = 0;
    // Whether the video is the window's selection, for the card's mark; asked when the card
    // is built and each time it is given another row.
    virtual bool is_selected_video(qint64 id) const
    {
        Q_UNUSED(id);
        return false;
    }
};

} // namespace orvela
