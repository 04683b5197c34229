#include "playback/ui/orvela_video_player.h"

#include <algorithm>
#include <climits>

#include <QAudioOutput>
#include <QCheckBox>
#include <QCloseEvent>
#include <QApplication>
#include <QComboBox>
#include <QWindow>
#include <QFileInfo>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <QtConcurrent>

#include "app/ui/dialog_service.h"
#include "library/database.h"
#include "library/video_row.h"
#include "playback/playback_rules.h"
#include "playback/playback_store.h"
#include "media/ui/media_seeker.h"
#include "media/ui/playback_surface.h"
#include "playback/ui/player_frame.h"
#include "playback/ui/player_host.h"

namespace orvela {

namespace {

const QString kWindowTitlePrefix = QStringLiteral("ORVELA Player • ");

// Delays after opening or switching. The first audio listing waits for the media to load;
// seeks are scheduled after it too (and still wait for a seekable media, see MediaSeeker).
constexpr int kFirstAudioListingMs = 1200;
constexpr int kOpeningSeekToZeroMs = 650;
constexpr int kSwitchSeekMs = 700;
constexpr int kResumeSeekMs = 700;
// End-of-media reports of the media being left can still arrive just after a switch.
constexpr int kChangingMediaGuardMs = 900;
constexpr int kNextVideoDelayMs = 450;
constexpr qint64 kSkipMs = 10000;

// The track's language as text; "any language" (what GStreamer reports for every track)
// counts as none.
QString track_language(const QMediaMetaData& meta)
{
    const QVariant value = meta.value(QMediaMetaData::Language);
    if (!value.isValid() || value.isNull()) {
        return QString();
    }
    if (value.metaType() == QMetaType::fromType<QLocale::Language>()) {
        const auto language = value.value<QLocale::Language>();
        if (language == QLocale::AnyLanguage || language == QLocale::C) {
            return QString();
        }
        return QLocale::languageToString(language);
    }
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("any language"), Qt::CaseInsensitive) == 0 ||
        text == QLocale::languageToString(QLocale::AnyLanguage)) {
        return QString();
    }
    return audio_language_name(text);
}

} // namespace

OrvelaVideoPlayer::OrvelaVideoPlayer(const QString& path, const QString& title, PlayerHost* main_window,
                                     std::optional<qint64> video_id, const QList<qint64>& playlist_ids,
                                     bool start_from_zero, QWidget* parent)
    : PlayerWindow(main_window, parent), m_video_id(video_id), m_path(path),
      m_title_text(title.isEmpty() ? QFileInfo(path).fileName() : title), m_playlist_ids(playlist_ids),
      m_playlist_index(initial_playlist_index(playlist_ids, video_id)), m_start_from_zero(start_from_zero)
{
    setWindowTitle(kWindowTitlePrefix + m_title_text);
    resize(1100, 720);
    setMinimumSize(800, 520);

    m_seeker = m_surface->seeker();

    progress_save_timer = new QTimer(this);
    progress_save_timer->setInterval(PROGRESS_SAVE_INTERVAL_MS);
    connect(progress_save_timer, &QTimer::timeout, this, &OrvelaVideoPlayer::save_progress);
    hide_controls_timer = new QTimer(this);
    hide_controls_timer->setInterval(HIDE_CONTROLS_INTERVAL_MS);
    connect(hide_controls_timer, &QTimer::timeout, this, &OrvelaVideoPlayer::hide_fullscreen_controls);

    build_ui();
    connect_player();
    QTimer::singleShot(kFirstAudioListingMs, this, &OrvelaVideoPlayer::refresh_audio_tracks);

    // Moves over the picture must reach the filter even with no button held.
    setMouseTracking(true);
    video->setMouseTracking(true);
    video->installEventFilter(this);
    installEventFilter(this);

    m_start_seek_pending = true;
    m_surface->play_file(m_path);
    progress_save_timer->start();
    if (m_start_from_zero) {
        schedule_start_seek(kOpeningSeekToZeroMs, 0);
    } else {
        restore_saved_position();
    }
}

void OrvelaVideoPlayer::build_ui()
{
    const PlayerFrame frame = build_player_frame(this, video, 16, QStringLiteral("PlayerControls"));
    player_topbar = frame.top_bar;
    controls_frame = frame.controls;

    title_label = new QLabel(m_title_text, player_topbar);
    title_label->setStyleSheet(QStringLiteral("font-size:13pt; font-weight:800; color:#f1f1f1;"));
    title_label->setWordWrap(false);
    frame.top_row->addWidget(title_label, 1);
    fullscreen_btn = new QPushButton(QStringLiteral("Plein écran"), player_topbar);
    fullscreen_btn->setObjectName(QStringLiteral("Purple"));
    connect(fullscreen_btn, &QPushButton::clicked, this, &OrvelaVideoPlayer::toggle_fullscreen);
    frame.top_row->addWidget(fullscreen_btn);

    position_slider = new QSlider(Qt::Horizontal, controls_frame);
    position_slider->setRange(0, 0);
    connect(position_slider, &QSlider::sliderMoved, this, [this](int value) {
        m_seeker->cancel();
        forget_start_seek();
        player->setPosition(value);
    });
    frame.controls_column->addWidget(position_slider);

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

    time_label = new QLabel(QStringLiteral("00:00 / 00:00"), controls_frame);
    time_label->setStyleSheet(QStringLiteral("color:#aaaaaa;"));
    row->addWidget(time_label, 1);

    auto* audio_label = new QLabel(QStringLiteral("Audio"), controls_frame);
    audio_label->setStyleSheet(QStringLiteral("color:#aaaaaa;"));
    row->addWidget(audio_label);
    audio_combo = new QComboBox(controls_frame);
    audio_combo->addItem(QStringLiteral("Détection..."));
    // As wide as its longest track name ("Piste 2 • French / Français").
    audio_combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(audio_combo, &QComboBox::currentIndexChanged, this, &OrvelaVideoPlayer::change_audio_track);
    row->addWidget(audio_combo);

    auto* volume_label = new QLabel(QStringLiteral("Volume"), controls_frame);
    volume_label->setStyleSheet(QStringLiteral("color:#aaaaaa;"));
    row->addWidget(volume_label);
    volume_slider = new QSlider(Qt::Horizontal, controls_frame);
    volume_slider->setRange(0, 100);
    volume_slider->setValue(75);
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
    connect(player, &QMediaPlayer::tracksChanged, this, &OrvelaVideoPlayer::refresh_audio_tracks);
    connect(m_seeker, &MediaSeeker::landed, this, [this] { m_start_seek_pending = false; });
    connect(m_seeker, &MediaSeeker::abandoned, this, [this] {
        m_start_seek_pending = false;
        m_scheduled_start_ms.reset();
    });
}

bool OrvelaVideoPlayer::start_position_pending() const
{
    return m_start_seek_pending || m_seeker->has_pending();
}

void OrvelaVideoPlayer::schedule_start_seek(int delay_ms, qint64 ms)
{
    m_start_seek_pending = true;
    m_scheduled_start_ms = ms;
    schedule_for_media(delay_ms, [this] {
        // A seek or a Stop of the user's own meanwhile has decided where to be instead.
        if (m_start_seek_pending && m_scheduled_start_ms) {
            const qint64 target = *m_scheduled_start_ms;
            m_scheduled_start_ms.reset();
            // m_start_seek_pending stays up until the seeker reports the seek applied.
            m_seeker->seek(target);
        }
    });
}

void OrvelaVideoPlayer::forget_start_seek()
{
    m_start_seek_pending = false;
    m_scheduled_start_ms.reset();
}

void OrvelaVideoPlayer::restore_saved_position()
{
    Database* db = m_host_link.library();
    if (!db || !m_video_id) {
        forget_start_seek();
        return;
    }
    std::optional<qint64> target;
    try {
        target = resume_target_ms(fetch_saved_position(*db, *m_video_id));
    } catch (const std::exception&) {
        target.reset();
    }
    if (!target) {
        forget_start_seek();
        return;
    }
    schedule_start_seek(kResumeSeekMs, *target);
}

void OrvelaVideoPlayer::save_progress()
{
    Database* db = m_host_link.library();
    if (!db || !m_video_id) {
        return;
    }
    // Before the resume point is reached the player sits at 0:00: saving that would wipe
    // the very position about to be resumed.
    if (start_position_pending()) {
        return;
    }
    const std::optional<ProgressSample> sample = progress_sample(player->position(), player->duration());
    if (!sample) {
        return;
    }
    try {
        store_progress(*db, *m_video_id, *sample);
    } catch (const std::exception&) {
        // A failed save never stops playback; the next one comes in 3 s.
    }
}

void OrvelaVideoPlayer::load_video_by_id(qint64 video_id, bool start_from_zero)
{
    Database* db = m_host_link.library();
    if (!db) {
        return;
    }
    VideoRow row;
    try {
        row = fetch_player_row(*db, video_id);
    } catch (const std::exception&) {
        return;
    }
    if (row.is_null() || !may_show_video(row, m_host_link.host()->browse_state())) {
        return;
    }
    const QString path = row.path();
    if (!QFileInfo(path).isFile()) {
        return;
    }

    save_progress();

    ++m_media_generation;
    _changing_media = true;
    m_seeker->cancel();
    m_error_shown = false;
    m_video_id = video_id;
    m_path = path;
    set_title(row.title().isEmpty() ? QFileInfo(path).fileName() : row.title());
    const auto found = m_playlist_ids.indexOf(video_id);
    if (found >= 0) {
        m_playlist_index = int(found);
    }

    forget_start_seek();
    m_start_seek_pending = true;
    m_surface->play_file(path);

    m_host_link.record_play(video_id);

    if (start_from_zero) {
        schedule_start_seek(kSwitchSeekMs, 0);
    } else {
        schedule_for_media(kSwitchSeekMs, [this] {
            if (m_start_seek_pending) {
                restore_saved_position();
            }
        });
    }
    schedule_for_media(kChangingMediaGuardMs, [this] { _changing_media = false; });
}

void OrvelaVideoPlayer::next_video()
{
    if (m_playlist_ids.isEmpty()) {
        return;
    }
    m_playlist_index = step_playlist_index(m_playlist_index, +1, int(m_playlist_ids.size()));
    load_video_by_id(m_playlist_ids.at(m_playlist_index), true);
}

void OrvelaVideoPlayer::previous_video()
{
    if (m_playlist_ids.isEmpty()) {
        return;
    }
    m_playlist_index = step_playlist_index(m_playlist_index, -1, int(m_playlist_ids.size()));
    load_video_by_id(m_playlist_ids.at(m_playlist_index), true);
}

void OrvelaVideoPlayer::stop_playback()
{
    // A resume still waiting would jump away from the start the user just asked for.
    m_seeker->cancel();
    forget_start_seek();
    player->stop();
}

void OrvelaVideoPlayer::seek_relative(qint64 delta_ms)
{
    // Right after opening, "where the player is" is the start point it is about to reach;
    // the user's seek then replaces that start.
    qint64 base = player->position();
    if (m_seeker->has_pending()) {
        base = m_seeker->effective_position();
    } else if (m_start_seek_pending && m_scheduled_start_ms) {
        base = *m_scheduled_start_ms;
    }
    forget_start_seek();
    m_seeker->seek(std::max<qint64>(0, base + delta_ms));
}

void OrvelaVideoPlayer::voice_stop()
{
    stop_playback();
}

void OrvelaVideoPlayer::on_duration_changed(qint64 duration)
{
    position_slider->setRange(0, int(std::clamp<qint64>(duration, 0, INT_MAX)));
    update_time_label();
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
    if (player->mediaStatus() != QMediaPlayer::EndOfMedia || _changing_media || m_media_released) {
        return;
    }
    if (Database* db = m_host_link.library(); db && m_video_id) {
        try {
            store_finished(*db, *m_video_id, double(std::max<qint64>(0, player->duration())) / 1000.0);
        } catch (const std::exception&) {
            // Marking it watched is a nicety; the next video still follows.
        }
    }
    if (continuous_check->isChecked() && m_playlist_ids.size() > 1) {
        schedule_for_media(kNextVideoDelayMs, [this] { next_video(); });
    }
}

void OrvelaVideoPlayer::on_error(const QString& error_text)
{
    // GStreamer follows its first, telling error with generic ones ("Internal data stream
    // error."): one box per file, with the first text.
    if (error_text.isEmpty() || m_error_shown || m_media_released) {
        return;
    }
    m_error_shown = true;
    const QString text = QStringLiteral("Qt n'arrive pas à lire ce fichier avec les codecs disponibles.\n\n"
                                        "Fichier : %1\n\nDétail : %2\n\n"
                                        "Certains formats comme MKV/H.265 peuvent dépendre des codecs "
                                        "installés sur Windows.")
                             .arg(m_path, error_text);
    // Shown from the event loop rather than from inside the backend's notification: the
    // modal box runs its own loop while the pipeline is still reporting.
    QTimer::singleShot(0, this, [this, text] {
        if (!m_media_released) {
            DialogService::instance().warning(this, QStringLiteral("Lecture impossible"), text);
        }
    });
}

void OrvelaVideoPlayer::set_title(const QString& title)
{
    m_title_text = title;
    setWindowTitle(kWindowTitlePrefix + title);
    title_label->setText(title);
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
    save_progress();
    progress_save_timer->stop();
    hide_controls_timer->stop();
    forget_start_seek();
    release_media();
    m_host_link.refresh_host_view();
    PlayerWindow::closeEvent(event);
}

// Fullscreen and the overlay.

void OrvelaVideoPlayer::leave_fullscreen()
{
    qApp->removeEventFilter(this);
    hide_controls_timer->stop();
    player_topbar->show();
    controls_frame->show();
    setCursor(Qt::ArrowCursor);
    showNormal();
}

void OrvelaVideoPlayer::toggle_fullscreen()
{
    if (isFullScreen()) {
        leave_fullscreen();
        return;
    }
    showFullScreen();
    qApp->installEventFilter(this);
    show_fullscreen_controls();
}

void OrvelaVideoPlayer::show_fullscreen_controls()
{
    if (!isFullScreen()) {
        return;
    }
    player_topbar->show();
    controls_frame->show();
    setCursor(Qt::ArrowCursor);
    hide_controls_timer->start();
}

void OrvelaVideoPlayer::hide_fullscreen_controls()
{
    if (isFullScreen()) {
        player_topbar->hide();
        controls_frame->hide();
        setCursor(Qt::BlankCursor);
    } else {
        player_topbar->show();
        controls_frame->show();
        setCursor(Qt::ArrowCursor);
    }
}

bool OrvelaVideoPlayer::eventFilter(QObject* watched, QEvent* event)
{
    // The picture may be drawn in a native child window that takes the moves itself: while
    // fullscreen the whole application is watched, and a move anywhere in this window counts.
    if (watched != video && watched != this && isFullScreen() && event->type() == QEvent::MouseMove) {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        const auto* window = qobject_cast<const QWindow*>(watched);
        if ((widget && widget->window() == this) ||
            (window && windowHandle() && windowHandle()->isAncestorOf(window))) {
            show_fullscreen_controls();
        }
        return PlayerWindow::eventFilter(watched, event);
    }
    if ((watched == video || watched == this) && isFullScreen()) {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
            show_fullscreen_controls();
            break;
        default:
            break;
        }
    }
    return PlayerWindow::eventFilter(watched, event);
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
        leave_fullscreen();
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
    default:
        PlayerWindow::keyPressEvent(event);
        return;
    }
    event->accept();
}

// Audio tracks.

void OrvelaVideoPlayer::refresh_audio_tracks()
{
    _audio_tracks_loading = true;
    {
        const QSignalBlocker blocker(audio_combo);
        audio_combo->clear();
        const QList<QMediaMetaData> tracks = player->audioTracks();
        if (tracks.isEmpty()) {
            audio_combo->addItem(QStringLiteral("Piste 1"), 0);
            audio_combo->setEnabled(false);
        } else {
            // The backend may leave out what ffmpeg's report on the file names: fill the gaps
            // from it when it lists the same number of audio streams (then in the same order).
            const bool have_report = m_audio_report && m_audio_report_path == m_path;
            const bool report_matches = have_report && m_audio_report->size() == tracks.size();
            bool gaps = false;
            for (int i = 0; i < tracks.size(); ++i) {
                QString language = track_language(tracks.at(i));
                QString title = tracks.at(i).stringValue(QMediaMetaData::Title).trimmed();
                const QString description = tracks.at(i).stringValue(QMediaMetaData::Description).trimmed();
                gaps = gaps || language.isEmpty() || title.isEmpty();
                if (report_matches) {
                    const AudioStreamInfo& stream = m_audio_report->at(i);
                    if (language.isEmpty()) {
                        language = audio_language_name(stream.language);
                    }
                    if (title.isEmpty()) {
                        title = stream.title;
                    }
                }
                audio_combo->addItem(audio_track_label(i, {language, title, description}), i);
            }
            audio_combo->setEnabled(tracks.size() > 1);
            const int active = player->activeAudioTrack();
            if (active >= 0 && active < audio_combo->count()) {
                audio_combo->setCurrentIndex(active);
            }
            // The style sheet's min-width would let the buttons beside it squeeze the names;
            // the time label gives way instead.
            audio_combo->setMinimumWidth(audio_combo->sizeHint().width());
            if (gaps && !have_report && m_audio_report_requested_path != m_path) {
                request_audio_report();
            }
        }
    }
    _audio_tracks_loading = false;
    emit audio_tracks_refreshed();
}

void OrvelaVideoPlayer::request_audio_report()
{
    const QString path = m_path;
    const quint64 request = ++m_audio_report_request;
    m_audio_report_requested_path = path;
    // ffmpeg takes a moment on a large file: read its report on a worker thread. The
    // watcher belongs to the window, so a window destroyed meanwhile receives nothing.
    auto* watcher = new QFutureWatcher<QList<AudioStreamInfo>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path, request] {
        const QList<AudioStreamInfo> streams = watcher->result();
        watcher->deleteLater();
        if (request != m_audio_report_request || path != m_path) {
            // The player has moved on to another video.
            return;
        }
        m_audio_report_path = path;
        m_audio_report = streams;
        refresh_audio_tracks();
    });
    watcher->setFuture(QtConcurrent::run([path] { return read_audio_stream_report(path); }));
}

void OrvelaVideoPlayer::change_audio_track(int index)
{
    if (_audio_tracks_loading || index < 0) {
        return;
    }
    const QVariant data = audio_combo->itemData(index);
    const int track = data.isValid() ? data.toInt() : index;
    const auto count = player->audioTracks().size();
    if (track < 0 || track >= count) {
        DialogService::instance().warning(
            this, QStringLiteral("Piste audio"),
            QStringLiteral("Impossible de changer de piste audio avec le backend Qt actuel.\n\nDétail : %1")
                .arg(QStringLiteral("le fichier n'a pas de piste %1 (%2 piste(s) audio)")
                         .arg(track + 1)
                         .arg(count)));
        return;
    }
    player->setActiveAudioTrack(track);
}

} // namespace orvela
