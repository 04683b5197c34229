#include "playback/ui/orvela_video_player.h"

#include <algorithm>
#include <climits>

#include <QAudioOutput>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoWidget>

#include "app/ui/dialog_service.h"
#include "media/ui/media_seeker.h"
#include "media/ui/playback_surface.h"
#include "playback/playback_rules.h"
#include "playback/ui/player_frame.h"
#include "playback/ui/subtitle_chooser.h"
#include "playback/ui/surface_media.h"

namespace orvela {

namespace {

const QString kWindowTitlePrefix = QStringLiteral("ORVELA Player • ");
constexpr qint64 kSkipMs = 10000;

} // namespace

OrvelaVideoPlayer::OrvelaVideoPlayer(const QString& path, const QString& title, PlayerHost* main_window,
                                     std::optional<qint64> video_id, const QList<qint64>& playlist_ids,
                                     bool start_from_zero, QWidget* parent)
    : PlayerWindow(main_window, parent), m_media(std::make_unique<SurfaceMedia>(*m_surface))
{
    m_session = new PlaybackSession(*m_media, main_window, path, title, video_id, playlist_ids,
                                    start_from_zero, this);
    progress_save_timer = m_session->progress_save_timer();
    setWindowTitle(kWindowTitlePrefix + m_session->title());
    resize(1100, 720);
    setMinimumSize(800, 520);

    build_ui();
    m_fullscreen = new FullscreenControls(this, video, {player_topbar, controls_frame});
    hide_controls_timer = m_fullscreen->hide_timer();
    connect_player();

    audio_combo->set_path(m_session->path());
    subtitle_combo->set_video(m_session->path(), m_session->video_id());
    m_session->start();
}

OrvelaVideoPlayer::~OrvelaVideoPlayer()
{
    // The session goes before the media it drives; the pipeline reports to nobody meanwhile.
    m_surface->stop_reporting();
    delete m_session;
    m_session = nullptr;
}

void OrvelaVideoPlayer::build_ui()
{
    const PlayerFrame frame = build_player_frame(this, video, 16, QStringLiteral("PlayerControls"));
    player_topbar = frame.top_bar;
    controls_frame = frame.controls;

    title_label = new QLabel(m_session->title(), player_topbar);
    title_label->setStyleSheet(QStringLiteral("font-size:13pt; font-weight:800; color:#f1f1f1;"));
    title_label->setWordWrap(false);
    frame.top_row->addWidget(title_label, 1);
    auto* subtitle_label = new QLabel(QStringLiteral("Sous-titres"), player_topbar);
    subtitle_label->setStyleSheet(QStringLiteral("color:#aaaaaa;"));
    frame.top_row->addWidget(subtitle_label);
    subtitle_combo = new SubtitleChooser(player, video->videoSink(), m_host_link.host(), player_topbar);
    subtitle_combo->setObjectName(QStringLiteral("Subtitles"));
    frame.top_row->addWidget(subtitle_combo);
    fullscreen_btn = new QPushButton(QStringLiteral("Plein écran"), player_topbar);
    fullscreen_btn->setObjectName(QStringLiteral("Purple"));
    connect(fullscreen_btn, &QPushButton::clicked, this, &OrvelaVideoPlayer::toggle_fullscreen);
    frame.top_row->addWidget(fullscreen_btn);

    // The time beside the seek bar, rather than among the buttons: the row below then has
    // room for the volume slider beside long track names.
    auto* seek_row = new QHBoxLayout();
    seek_row->setSpacing(10);
    position_slider = new QSlider(Qt::Horizontal, controls_frame);
    position_slider->setRange(0, 0);
    connect(position_slider, &QSlider::sliderMoved, this, [this](int value) { m_session->move_to(value); });
    seek_row->addWidget(position_slider, 1);
    time_label = new QLabel(QStringLiteral("00:00 / 00:00"), controls_frame);
    time_label->setStyleSheet(QStringLiteral("color:#aaaaaa;"));
    seek_row->addWidget(time_label);
    frame.controls_column->addLayout(seek_row);

    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    const auto add_button = [this, row](const QString& text, void (OrvelaVideoPlayer::*slot)()) {
        auto* button = new QPushButton(text, controls_frame);
        connect(button, &QPushButton::clicked, this, slot);
        row->addWidget(button);
        return button;
    };
    play_btn = add_button(QStringLiteral("Pause"), &OrvelaVideoPlayer::toggle_play);
    play_btn->setObjectName(QStringLiteral("Primary"));
    stop_btn = add_button(QStringLiteral("Stop"), &OrvelaVideoPlayer::stop_playback);
    previous_btn = add_button(QStringLiteral("◀ Vidéo"), &OrvelaVideoPlayer::previous_video);
    next_btn = add_button(QStringLiteral("Vidéo ▶"), &OrvelaVideoPlayer::next_video);
    back_btn = new QPushButton(QStringLiteral("−10s"), controls_frame);
    connect(back_btn, &QPushButton::clicked, this, [this] { seek_relative(-kSkipMs); });
    row->addWidget(back_btn);
    forward_btn = new QPushButton(QStringLiteral("+10s"), controls_frame);
    connect(forward_btn, &QPushButton::clicked, this, [this] { seek_relative(kSkipMs); });
    row->addWidget(forward_btn);

    row->addStretch(1);

    auto* audio_label = new QLabel(QStringLiteral("Audio"), controls_frame);
    audio_label->setStyleSheet(QStringLiteral("color:#aaaaaa;"));
    row->addWidget(audio_label);
    audio_combo = new AudioTrackChooser(player, controls_frame);
    audio_combo->setObjectName(QStringLiteral("AudioTracks"));
    connect(audio_combo, &AudioTrackChooser::refreshed, this, &OrvelaVideoPlayer::audio_tracks_refreshed);
    row->addWidget(audio_combo);

    auto* volume_label = new QLabel(QStringLiteral("Volume"), controls_frame);
    volume_label->setStyleSheet(QStringLiteral("color:#aaaaaa;"));
    row->addWidget(volume_label);
    volume_slider = new QSlider(Qt::Horizontal, controls_frame);
    volume_slider->setRange(0, 100);
    volume_slider->setValue(75);
    volume_slider->setMinimumWidth(VOLUME_MIN_WIDTH);
    volume_slider->setMaximumWidth(150);
    connect(volume_slider, &QSlider::valueChanged, this,
            [this](int value) { audio->setVolume(float(value) / 100.0f); });
    row->addWidget(volume_slider);

    continuous_check = new QCheckBox(QStringLiteral("Suivant auto"), controls_frame);
    continuous_check->setChecked(true);
    continuous_check->setStyleSheet(QStringLiteral("color:#f1f1f1; font-weight:700;"));
    row->addWidget(continuous_check);
    frame.controls_column->addLayout(row);

    // Space, the arrows, N and P.
    give_keys_to_window(this, frame);
}

void OrvelaVideoPlayer::connect_player()
{
    connect(player, &QMediaPlayer::positionChanged, this, &OrvelaVideoPlayer::on_position_changed);
    connect(player, &QMediaPlayer::durationChanged, this, &OrvelaVideoPlayer::on_duration_changed);
    m_surface->follow_with_play_button(play_btn);
    connect(player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& error_text) { on_error(error_text); });
    connect(player, &QMediaPlayer::mediaStatusChanged, this, &OrvelaVideoPlayer::on_media_status);
    MediaSeeker* seeker = m_surface->seeker();
    connect(seeker, &MediaSeeker::landed, m_session, &PlaybackSession::seek_landed);
    connect(seeker, &MediaSeeker::abandoned, m_session, &PlaybackSession::seek_abandoned);
    connect(m_session, &PlaybackSession::switched, this, &OrvelaVideoPlayer::on_switched);
}

void OrvelaVideoPlayer::on_switched()
{
    m_error_shown = false;
    const QString title = m_session->title();
    setWindowTitle(kWindowTitlePrefix + title);
    title_label->setText(title);
    audio_combo->set_path(m_session->path());
    subtitle_combo->set_video(m_session->path(), m_session->video_id());
}

void OrvelaVideoPlayer::on_duration_changed(qint64 duration)
{
    position_slider->setRange(0, int(std::clamp<qint64>(duration, 0, INT_MAX)));
    update_time_label();
    m_session->duration_changed(duration);
}

void OrvelaVideoPlayer::on_position_changed(qint64 position)
{
    if (!position_slider->isSliderDown()) {
        const QSignalBlocker blocker(position_slider);
        position_slider->setValue(int(std::clamp<qint64>(position, 0, INT_MAX)));
    }
    update_time_label();
}

void OrvelaVideoPlayer::update_time_label()
{
    time_label->setText(format_ms(player->position()) + QStringLiteral(" / ") +
                        format_ms(player->duration()));
}

QString OrvelaVideoPlayer::format_ms(qint64 ms)
{
    return orvela::format_ms(ms);
}

void OrvelaVideoPlayer::on_media_status()
{
    if (player->mediaStatus() != QMediaPlayer::EndOfMedia || media_released()) {
        return;
    }
    m_session->media_ended(continuous_check->isChecked());
}

void OrvelaVideoPlayer::on_error(const QString& error_text)
{
    // GStreamer follows its first, telling error with generic ones ("Internal data stream
    // error."): one box per file, with the first text.
    if (error_text.isEmpty() || m_error_shown || media_released()) {
        return;
    }
    m_error_shown = true;
    const QString text = QStringLiteral("Qt n'arrive pas à lire ce fichier avec les codecs disponibles.\n\n"
                                        "Fichier : %1\n\nDétail : %2\n\n"
                                        "Certains formats comme MKV/H.265 peuvent dépendre des codecs "
                                        "installés sur Windows.")
                             .arg(m_session->path(), error_text);
    // Shown from the event loop rather than from inside the backend's notification: the
    // modal box runs its own loop while the pipeline is still reporting.
    QTimer::singleShot(0, this, [this, text] {
        if (!media_released()) {
            DialogService::instance().warning(this, QStringLiteral("Lecture impossible"), text);
        }
    });
}

void OrvelaVideoPlayer::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        player->pause();
        play_btn->setText(QStringLiteral("Lecture"));
    }
    PlayerWindow::changeEvent(event);
}

void OrvelaVideoPlayer::closeEvent(QCloseEvent* event)
{
    m_session->close();
    m_fullscreen->stop();
    release_media();
    m_host_link.refresh_host_view();
    PlayerWindow::closeEvent(event);
}

void OrvelaVideoPlayer::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        toggle_play();
        break;
    case Qt::Key_Escape:
        if (!isFullScreen()) {
            PlayerWindow::keyPressEvent(event);
            return;
        }
        m_fullscreen->leave();
        break;
    case Qt::Key_Left:
        seek_relative(-kSkipMs);
        break;
    case Qt::Key_Right:
        seek_relative(kSkipMs);
        break;
    case Qt::Key_Down:
    case Qt::Key_N:
        next_video();
        break;
    case Qt::Key_Up:
    case Qt::Key_P:
        previous_video();
        break;
    case Qt::Key_S:
        subtitle_combo->cycle();
        break;
    case Qt::Key_G:
        subtitle_combo->move_offset(-SubtitleChooser::OFFSET_STEP_MS);
        break;
    case Qt::Key_H:
        subtitle_combo->move_offset(SubtitleChooser::OFFSET_STEP_MS);
        break;
    default:
        PlayerWindow::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace orvela
