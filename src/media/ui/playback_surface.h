// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QAudioOutput;
class QEventLoopLocker;
class QMediaPlayer;
class QPushButton;
class QTimer;
class QVideoSink;
class QVideoWidget;
class QWidget;

namespace orvela {

class MediaSeeker;
class VideoCanvas;

// What every place that shows a video holds: a media player, its audio output and the widget
// it draws into, with a MediaSeeker so that seeks asked for before the media can seek still
// land. The owner puts picture() into its layout and listens to player() itself.
class PlaybackSurface : public QObject {
    Q_OBJECT

public:
    enum class Picture {
        // Qt's video widget: a native window drawn by the platform, over which nothing shows.
        Native,
        // A VideoCanvas: a plain widget, so the program's own text and widgets can sit over
        // the picture. Costs a conversion per frame on a thread of its own.
        Painted,
    };

    // The player and the audio output belong to the surface, the picture widget to
    // video_parent (the widget whose layout shows it). A volume of 0 also mutes the output,
    // and leaves it out of the player: nothing of the media's sound is decoded.
    // Without a video_parent the surface deletes its picture itself, unless a widget has
    // taken it by then.
    PlaybackSurface(float volume, QWidget* video_parent, QObject* parent, Picture kind = Picture::Native);

    // Starts the media framework, which lists the machine's devices once, before the first
    // player is made. Its Vulkan provider lists no device this program uses, yet would load
    // every Vulkan driver and the compiler they bring (some 60 MB, kept for the program's
    // whole life): the drivers are hidden from that one listing, unless the user names them.
    // The sound output's sinks are then found and loaded on a worker, so that the first
    // player with sound does not wait for them. Call once the application object exists.
    // Never throws.
    static void start_media_framework();
    ~PlaybackSurface() override;

    QMediaPlayer* player() const { return m_player; }
    QAudioOutput* audio() const { return m_audio; }
    // The widget the picture shows in, of either kind.
    QWidget* picture() const { return m_picture; }
    // The picture widget of a Native surface, nullptr for a Painted one.
    QVideoWidget* video() const { return m_video; }
    // The picture widget of a Painted surface, nullptr for a Native one.
    VideoCanvas* canvas() const { return m_canvas; }
    // Where the player's frames go, for either kind.
    QVideoSink* sink() const;
    MediaSeeker* seeker() const { return m_seeker; }

    // Opens the file and starts it.
    void play_file(const QString& path);

    // What the player does once its new media is set.
    enum class After { Play, Pause };
    // Puts source in the player without holding the main thread for long. A playing
    // pipeline's streaming thread waits on the main thread for the frame it hands over:
    // stopping it in one call holds the window for about 300 ms. So a playing player is
    // paused at once (an asynchronous call), stopped on a later turn of the event loop, once
    // its last frame is taken, its old media let go on the next turn and the new source set
    // on the turn after, then played or left paused. A newer call, or stop_soon(), replaces
    // a change not done yet. media_changed() follows.
    void change_media(const QUrl& source, After after);
    // Stops the player the same way (paused now, stopped on a later turn); the source stays.
    void stop_soon();
    // Whether a change_media() or stop_soon() is under way.
    bool changing() const;
    // The source a change_media() under way brings in, if any.
    std::optional<QUrl> coming_source() const { return changing() ? m_coming : std::nullopt; }
    // What the player will do once its new media is set (for a pause asked meanwhile).
    void set_after(After after) { m_after = after; }
    bool is_playing() const;
    // Pauses while playing, plays otherwise.
    void toggle_play();
    // Stops and lets go of the file: the decoding pipeline and the file handle are freed, and
    // a waiting seek and a change_media() under way are dropped. For a window being closed,
    // whose object is deleted later (or kept, by code that closes without deleting). A
    // stopped or paused player lets go within the call; a playing one (or one a change is
    // pausing) is paused within the call and let go over the next turns of the event loop,
    // as change_media() does, since a stop in one call would hold the window for about
    // 300 ms. released() follows either way; until then the program does not quit by itself
    // (the surface holds the event loop) and the surface must not be deleted. A play_file()
    // or change_media() meanwhile takes the player back.
    void release();
    // Whether a release() is under way.
    bool releasing() const { return m_releasing; }
    // The pipeline may still report while its owner is torn down: the owner calls this from
    // its destructor so that nobody listens any more.
    void stop_reporting();

    // The play button's label for the player's state: "Pause" while playing, else "Lecture".
    QString play_button_text() const;
    // Keeps the button's label in step with the player's state.
    void follow_with_play_button(QPushButton* button);

signals:
    // change_media() has set the new source.
    void media_changed();
    // release() has let go of the file.
    void released();

private:
    void start_change();
    void step_change();
    // A newer request takes the player back from a release under way.
    void cancel_release();
    // The end of a release: the last picture goes, released() is told.
    void finish_release();

    QMediaPlayer* m_player = nullptr;
    QTimer* m_step = nullptr;
    // The source a change is bringing in; none for a stop.
    std::optional<QUrl> m_coming;
    After m_after = After::Play;
    bool m_releasing = false;
    // Held while releasing: the program's last window closing meanwhile does not end the
    // event loop under the pipeline being let go.
    std::unique_ptr<QEventLoopLocker> m_quit_hold;
    QAudioOutput* m_audio = nullptr;
    QWidget* m_picture = nullptr;
    QVideoWidget* m_video = nullptr;
    VideoCanvas* m_canvas = nullptr;
    MediaSeeker* m_seeker = nullptr;
    QPointer<QWidget> m_unparented_picture;
};

} // namespace orvela
