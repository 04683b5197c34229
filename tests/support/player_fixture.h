// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAudioOutput>
#include <QDir>
#include <QMediaPlayer>
#include <QString>
#include <QTest>
#include <QUrl>

#include <memory>

#include "playback/ui/orvela_video_player.h"
#include "support/fake_player_host.h"
#include "support/recording_dialog_service.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

namespace orvela::test {

// What the player windows' tests start from: an application folder of their own (where the
// host's library is made), a folder of clips they may delete or spoil, what the host was
// asked, and the recording dialog service (the test's initTestCase installs it).
class PlayerFixture {
protected:
    // Before anything else: can this machine play a clip without a display? Every later wait
    // would only time out.
    static void check_headless_playback(int timeout_ms)
    {
        QMediaPlayer probe;
        QAudioOutput sound;
        probe.setAudioOutput(&sound);
        probe.setSource(QUrl::fromLocalFile(clip_path(Clip::Mp4_5s)));
        probe.play();
        QTRY_VERIFY2_WITH_TIMEOUT(probe.position() > 300, "headless playback does not advance", timeout_ms);
        QCOMPARE(probe.error(), QMediaPlayer::NoError);
        probe.stop();
    }

    // Playing, with its start position reached.
    static bool settled(const OrvelaVideoPlayer* p)
    {
        return p->player()->playbackState() == QMediaPlayer::PlayingState && p->player()->duration() > 0 &&
               !p->start_position_pending();
    }

    // The application folder `name`, an empty "<name>-videos" folder, no dialog yet and a
    // fresh record of the host's calls.
    void start_fixture(const QString& name)
    {
        make_app_dir(name);
        m_videos = sandbox_root() + QStringLiteral("/%1-videos").arg(name);
        QDir(m_videos).removeRecursively();
        QDir().mkpath(m_videos);
        m_dialogs.reset();
        m_calls = std::make_shared<HostCalls>();
    }

    // A private copy of a clip in the videos folder.
    QString copy(Clip clip, const QString& name)
    {
        const QString path = QDir(m_videos).filePath(name);
        if (!copy_clip(clip, path)) {
            qFatal("cannot copy a test clip");
        }
        return path;
    }

    RecordingDialogService m_dialogs;
    std::shared_ptr<HostCalls> m_calls;
    QString m_videos;
};

} // namespace orvela::test
