#pragma once

#include <QObject>
#include <QString>

class QAudioOutput;
class QMediaPlayer;
class QPushButton;
class QVideoWidget;
class QWidget;

namespace orvela {

class MediaSeeker;

// What every place that shows a video holds: a media player, its audio output and the video
// widget it draws into, with a MediaSeeker so that seeks asked for before the media can seek
// still land. The owner puts video() into its layout and listens to player() itself.
class PlaybackSurface : public QObject {
    Q_OBJECT

public:
    // The player and the audio output belong to the surface, the video widget to
    // video_parent (the widget whose layout shows it). A volume of 0 also mutes the output.
    PlaybackSurface(float volume, QWidget* video_parent, QObject* parent);
    ~PlaybackSurface() override;

    QMediaPlayer* player() const { return m_player; }
    QAudioOutput* audio() const { return m_audio; }
    QVideoWidget* video() const { return m_video; }
    MediaSeeker* seeker() const { return m_seeker; }

    // Opens the file and starts it.
    void play_file(const QString& path);
    bool is_playing() const;
    // Pauses while playing, plays otherwise.
    void toggle_play();
    // Stops and lets go of the file: the decoding pipeline and the file handle are freed, and
    // a waiting seek is dropped. For a window being closed: the file is let go at once, while
    // the window object itself is deleted later (or kept, by code that closes without deleting).
    void release();
    // The pipeline may still report while its owner is torn down: the owner calls this from
    // its destructor so that nobody listens any more.
    void stop_reporting();

    // The play button's label for the player's state: "Pause" while playing, else "Lecture".
    QString play_button_text() const;
    // Keeps the button's label in step with the player's state.
    void follow_with_play_button(QPushButton* button);

private:
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QVideoWidget* m_video = nullptr;
    MediaSeeker* m_seeker = nullptr;
};

} // namespace orvela
