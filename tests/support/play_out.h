// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QTest>

namespace orvela::test {

// Once player plays, takes it to its last moments (600 ms before its end), from where it plays
// on to its end: what follows an end is what follows a whole play, without the seconds before
// it. A seek asked while the pipeline still starts may be dropped: it is asked again until it
// lands. False when the player never played or never got there within timeout_ms.
inline bool play_out(QMediaPlayer* player, int timeout_ms)
{
    if (!QTest::qWaitFor(
            [player] {
                return player->playbackState() == QMediaPlayer::PlayingState && player->duration() > 0;
            },
            timeout_ms)) {
        return false;
    }
    const qint64 near_end = player->duration() - 600;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeout_ms) {
        player->setPosition(near_end);
        if (QTest::qWaitFor(
                [player, near_end] {
                    return player->position() >= near_end - 100 ||
                           player->mediaStatus() == QMediaPlayer::EndOfMedia;
                },
                500)) {
            return true;
        }
    }
    return false;
}

} // namespace orvela::test
