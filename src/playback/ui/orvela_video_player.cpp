// SPDX-License-Identifier: GPL-3.0-or-later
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

#include "app/logging.h"
#include "app/ui/dialog_service.h"
#include "library/database.h"
#include "library/video_rules.h"
#include "library/episode_marks_store.h"
#include "app/ui/window_placement.h"
#include "media/ui/media_seeker.h"
#include "media/ui/playback_surface.h"
#include "media/ui/video_canvas.h"
#include "playback/playback_rules.h"
#include "playback/ui/chapter_chooser.h"
#include "playback/ui/player_frame.h"
#include "playback/ui/skip_offer.h"
#include "playback/ui/seek_bar.h"
#include "playback/ui/speed_chooser.h"
#include "playback/ui/stream_report_source.h"
#include "playback/ui/subtitle_chooser.h"
#include "playback/ui/surface_media.h"

namespace orvela {

namespace {

// Runs the main video window in two stages: the constructor builds the widgets and connects the
// player with no file, then open() creates the one PlaybackSession and starts it. Two time scales
// meet here: the player counts within the current file, while the seek bar, time label and remote
// control count over the whole film, with the session converting between them. ffprobe's reports
// arrive later through StreamReportSource and complete the picture shape, chapters and error
// messages. Until open() has run there is no session, so the player handlers check for it first.
const QString kWindowTitlePrefix = QStringLiteral("ORVELA Player • ");
constexpr qint64 kSkipMs = 10000;
// How long a new file's first picture may wait for its pixel shape (ffprobe's answer, asked
// once the first frame is in): past that it shows at square pixels, and takes its shape when
// the answer comes.
constexpr int kShapeWaitMs = 1200;

} // namespace

// Delegates to the other constructor, which finishes before this body runs, so open() finds the
// widgets and connections in place.
OrvelaVideoPlayer::OrvelaVideoPlayer(const QString& path, const QString& title, PlayerHost* main_window,
                                     std::optional<qint64> video_id, const QList<qint64>& playlist_ids,
                                     bool start_from_zero, QWidget* parent)
    : OrvelaVideoPlayer(main_window, parent, build_unopened_surface(), Unopened{})
{
    open(path, title, video_id, playlist_ids, start_from_zero);
}

// Leaves the window complete but without a session. The base class is initialised first, which is
// why m_surface can already be wrapped by m_media in the initialiser list. The Unopened tag only
// selects this overload.
OrvelaVideoPlayer::OrvelaVideoPlayer(PlayerHost* main_window, QWidget* parent, PlaybackSurface* surface,
                                     Unopened)
    : PlayerWindow(main_window, parent, surface), m_media(std::make_unique<SurfaceMedia>(*m_surface))
{
    setWindowTitle(kWindowTitlePrefix);
    setMinimumSize(800, 520);
    place_on_screen(this, QSize(1100, 720), parent);

    // One ffmpeg report per file, for both choosers.
    m_reports = new StreamReportSource(this);
    // An answer can arrive after the session has moved to another file, so its path is compared
    // with the current one and a stale answer is dropped. The current file's answer sets shape and
    // chapters, then resumes whichever check was waiting for it.
    connect(m_reports, &StreamReportSource::ready, this, [this](const QString& path) {
        if (!m_session || path != m_session->path()) {
            return;
        }
        show_in_shape();
        if (const MediaStreamReport* report = m_reports->report_for(path)) {
            // Position 0 of the file, converted, is the point of the film where this file begins;
            // the chooser needs it because chapters are timed within the file while the bar covers
            // the film.
            m_chapter_btn->set_chapters(report->probe.chapters, m_session->film_position_ms(0));
        }
        // An error with a text means that on_error() accepted it and left the box to wait for this
        // report. Otherwise check_picture() may have been the one waiting.
        if (m_error_shown && !m_error_detail.isEmpty()) {
            show_failure();
        } else {
            check_picture();
        }
    });
    // Has to come before the lines below: FullscreenControls takes the two bars created there, and
    // the connections further down use its check boxes.
    build_ui();
    m_fullscreen = new FullscreenControls(this, m_video, {m_player_topbar, m_controls_frame});
    m_hide_controls_timer = m_fullscreen->hide_timer();
    m_skip = new SkipOffer(m_video);
    // The offer works with positions in the current file, as on_position_changed() feeds it the
    // player's raw position, so its request is converted before move_to().
    connect(m_skip, &SkipOffer::seek_requested, this, [this](qint64 ms) {
        if (m_session) {
            m_session->move_to(m_session->film_position_ms(ms));
        }
    });
    // As at the end of the media: the episode counts as seen, the next one follows.
    connect(m_skip, &SkipOffer::next_requested, this, [this] {
        // Passes true whatever the continuous-play box says: the user has asked for the next video
        // explicitly.
        if (m_session) {
            m_session->media_ended(true);
        }
    });
    connect(m_continuous_check, &QCheckBox::toggled, m_skip, &SkipOffer::set_count_down);
    // The choice takes effect in this window before it is written, so a failed write loses it only
    // for later. load_skip_marks() blocks this signal when it sets the box from the stored value.
    connect(m_skip_credits_check, &QCheckBox::toggled, this, [this](bool skip) {
        m_skip->set_skip_automatically(skip);
        if (Database* db = m_host_link.library()) {
            try {
                set_series_skips_credits(*db, m_series_key, skip);
            } catch (const DatabaseError& error) {
                qCWarning(lc_playback) << "series choice not kept:" << error.message();
            }
        }
    });
    // Comes last, because the player's handlers use the slider, the time label and the skip offer.
    connect_player();
}

// Called while the arguments of the delegating constructor are being evaluated, before any member
// exists, so it must not use the object's state.
PlaybackSurface* OrvelaVideoPlayer::build_unopened_surface()
{
    return new PlaybackSurface(0.75f, nullptr, nullptr, PlaybackSurface::Picture::Painted);
}

// The window returned has no Qt parent that would delete it, and it plays nothing until open() is
// called on it.
OrvelaVideoPlayer* OrvelaVideoPlayer::build_unopened(PlayerHost* main_window, PlaybackSurface* surface)
{
    auto* player = new OrvelaVideoPlayer(main_window, nullptr, surface, Unopened{});
    // The style sheet's rules are matched now rather than when the window first shows.
    player->ensurePolished();
    for (QWidget* child : player->findChildren<QWidget*>()) {
        child->ensurePolished();
    }
    return player;
}

// Only the first call has an effect; once a session exists, later ones return without a word.
// Inside, the session's signals are connected and the picture, reports and track choosers are
// prepared before start(), so nothing it triggers finds them unready.
void OrvelaVideoPlayer::open(const QString& path, const QString& title, std::optional<qint64> video_id,
                             const QList<qint64>& playlist_ids, bool start_from_zero)
{
    if (m_session) {
        return;
    }
    m_session = new PlaybackSession(*m_media, m_host_link.host(), path, title, video_id, playlist_ids,
                                    start_from_zero, this);
    m_progress_save_timer = m_session->progress_save_timer();
    show_title();
    m_seek_bar->set_part_marks(m_session->later_part_starts_ms());
    MediaSeeker* seeker = m_surface->seeker();
    // A seek requested before the file is seekable stays pending in MediaSeeker, so the session
    // learns from these two signals whether it landed or was given up.
    connect(seeker, &MediaSeeker::landed, m_session, &PlaybackSession::seek_landed);
    connect(seeker, &MediaSeeker::abandoned, m_session, &PlaybackSession::seek_abandoned);
    connect(m_session, &PlaybackSession::switched, this, &OrvelaVideoPlayer::on_switched);
    connect(m_session, &PlaybackSession::part_changed, this, &OrvelaVideoPlayer::on_part_changed);

    // The media has had time to load by then; new tracks list at once.
    QTimer::singleShot(AudioTrackChooser::FIRST_LISTING_MS, m_audio_combo, &AudioTrackChooser::refresh);
    // The canvas is told to hold its picture before playback starts, so the first frame cannot
    // appear ahead of its shape.
    hold_until_shaped();
    m_reports->hold_until_frame(video_sink());
    m_audio_combo->set_video(m_session->path(), m_session->video_id());
    m_subtitle_combo->set_video(m_session->path(), m_session->video_id());
    load_skip_marks();
    m_session->start();
}

// Starts from empty marks, no series and no automatic skip, and keeps these when there is no
// library or no video id. The three reads go in order, so an error in the last one still leaves
// the marks and series already read.
void OrvelaVideoPlayer::load_skip_marks()
{
    EpisodeMarks marks;
    QString series;
    bool skip = false;
    Database* db = m_host_link.library();
    if (db && m_session->video_id()) {
        try {
            marks = fetch_episode_marks(*db, *m_session->video_id());
            series = series_key_of(*db, *m_session->video_id());
            skip = series_skips_credits(*db, series);
        } catch (const DatabaseError& error) {
            // Without them the video plays as any other.
            qCWarning(lc_playback) << "titles and credits not read:" << error.message();
        }
    }
    m_series_key = series;
    // A playlist of one id has no next video to offer, hence the test for more than one.
    m_skip->set_marks(marks, m_session->playlist_ids().size() > 1, m_continuous_check->isChecked());
    m_skip->set_skip_automatically(skip);
    // Without the blocker, setChecked() would emit toggled and write the value just read straight
    // back to the database. It lasts to the end of the method.
    const QSignalBlocker blocker(m_skip_credits_check);
    m_skip_credits_check->setChecked(skip);
    // With no series there is nothing to attach the choice to, so the box is hidden.
    m_skip_credits_check->setVisible(!series.isEmpty());
}

OrvelaVideoPlayer::~OrvelaVideoPlayer()
{
    // The session goes before the media it drives; the pipeline reports to nobody meanwhile.
    m_surface->stop_reporting();
    // Deleted by hand although it is a child of the window: Qt would delete it only in the base
    // destructors, after m_media, which the session refers to, has already been destroyed.
    delete m_session;
    // Handlers that still run during the rest of the destruction then take their no-session path.
    m_session = nullptr;
}

// Runs before any session exists, so the widgets start in neutral states that open() and the
// player's signals fill in later. The seek bar is created before the chapter chooser, which takes
// it as an argument.
void OrvelaVideoPlayer::build_ui()
{
    const PlayerFrame frame = build_player_frame(this, m_video, 16, QStringLiteral("PlayerControls"));
    m_player_topbar = frame.top_bar;
    m_controls_frame = frame.controls;

    m_title_label = new QLabel(m_player_topbar);
    m_title_label->setStyleSheet(QStringLiteral("font-size:13pt; font-weight:800; color:#f1f1f1;"));
    m_title_label->setWordWrap(false);
    frame.top_row->addWidget(m_title_label, 1);
    m_skip_credits_check =
        new QCheckBox(QStringLiteral("Passer les génériques automatiquement"), m_player_topbar);
    m_skip_credits_check->setObjectName(QStringLiteral("SkipCredits"));
    m_skip_credits_check->setStyleSheet(QStringLiteral("color:#f1f1f1; font-weight:700;"));
    // Stays hidden until load_skip_marks() finds a series for the video.
    m_skip_credits_check->hide();
    frame.top_row->addWidget(m_skip_credits_check);
    auto* subtitle_label = new QLabel(QStringLiteral("Sous-titres"), m_player_topbar);
    subtitle_label->setStyleSheet(QStringLiteral("color:#aaaaaa;"));
    frame.top_row->addWidget(subtitle_label);
    m_subtitle_combo =
        new SubtitleChooser(m_player, m_surface->canvas(), m_reports, m_host_link.host(), m_player_topbar);
    m_subtitle_combo->setObjectName(QStringLiteral("Subtitles"));
    m_subtitle_combo->setAccessibleName(QStringLiteral("Sous-titres"));
    frame.top_row->addWidget(m_subtitle_combo);
    m_fullscreen_btn = new QPushButton(QStringLiteral("Plein écran"), m_player_topbar);
    m_fullscreen_btn->setObjectName(QStringLiteral("Purple"));
    connect(m_fullscreen_btn, &QPushButton::clicked, this, &OrvelaVideoPlayer::toggle_fullscreen);
    frame.top_row->addWidget(m_fullscreen_btn);

    // The time beside the seek bar, rather than among the buttons: the row below then has
    // room for the volume slider beside long track names.
    auto* seek_row = new QHBoxLayout();
    seek_row->setSpacing(10);
    auto* seek_bar = new SeekBar(m_controls_frame);
    // One widget under two members: m_seek_bar gives access to the part marks, m_position_slider
    // to the plain QSlider interface.
    m_seek_bar = seek_bar;
    m_position_slider = seek_bar;
    // An empty range keeps the handle at the start until on_duration_changed() knows the length.
    m_position_slider->setRange(0, 0);
    m_position_slider->setAccessibleName(QStringLiteral("Position dans la vidéo"));
    // sliderMoved comes only from the user dragging the handle, not from setValue(), so the
    // position updates during playback do not turn into seeks.
    connect(m_position_slider, &QSlider::sliderMoved, this, [this](int value) { m_session->move_to(value); });
    seek_row->addWidget(m_position_slider, 1);
    m_time_label = new QLabel(QStringLiteral("00:00 / 00:00"), m_controls_frame);
    m_time_label->setStyleSheet(QStringLiteral("color:#aaaaaa;"));
    seek_row->addWidget(m_time_label);
    frame.controls_column->addLayout(seek_row);

    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    // Serves buttons whose slot takes no argument. The two skip buttons below need a signed
    // distance, so they are connected through lambdas instead.
    const auto add_button = [this, row](const QString& text, void (OrvelaVideoPlayer::*slot)()) {
        auto* button = new QPushButton(text, m_controls_frame);
        connect(button, &QPushButton::clicked, this, slot);
        row->addWidget(button);
        return button;
    };
    m_play_btn = add_button(QStringLiteral("Pause"), &OrvelaVideoPlayer::toggle_play);
    m_play_btn->setObjectName(QStringLiteral("Primary"));
    m_stop_btn = add_button(QStringLiteral("Stop"), &OrvelaVideoPlayer::stop_playback);
    m_previous_btn = add_button(QStringLiteral("◀ Vidéo"), &OrvelaVideoPlayer::previous_video);
    m_next_btn = add_button(QStringLiteral("Vidéo ▶"), &OrvelaVideoPlayer::next_video);
    m_back_btn = new QPushButton(QStringLiteral("−10s"), m_controls_frame);
    m_back_btn->setAccessibleName(QStringLiteral("Reculer de 10 secondes"));
    connect(m_back_btn, &QPushButton::clicked, this, [this] { seek_relative(-kSkipMs); });
    row->addWidget(m_back_btn);
    m_forward_btn = new QPushButton(QStringLiteral("+10s"), m_controls_frame);
    m_forward_btn->setAccessibleName(QStringLiteral("Avancer de 10 secondes"));
    connect(m_forward_btn, &QPushButton::clicked, this, [this] { seek_relative(kSkipMs); });
    row->addWidget(m_forward_btn);
    // Chapters are the file's: their points are within the part playing.
    m_chapter_btn = new ChapterChooser(
        seek_bar, [this](qint64 ms) { m_session->move_to(m_session->film_position_ms(ms)); },
        [this] { return m_player->position(); }, m_controls_frame);
    m_chapter_btn->setObjectName(QStringLiteral("Chapters"));
    row->addWidget(m_chapter_btn);
    m_speed_btn = new SpeedChooser(m_player, m_video, m_controls_frame);
    m_speed_btn->setObjectName(QStringLiteral("Speed"));
    row->addWidget(m_speed_btn);

    row->addStretch(1);

    auto* audio_label = new QLabel(QStringLiteral("Audio"), m_controls_frame);
    audio_label->setStyleSheet(QStringLiteral("color:#aaaaaa;"));
    row->addWidget(audio_label);
    m_audio_combo = new AudioTrackChooser(m_player, m_reports, m_host_link.host(), m_controls_frame);
    m_audio_combo->setObjectName(QStringLiteral("AudioTracks"));
    m_audio_combo->setAccessibleName(QStringLiteral("Piste audio"));
    connect(m_audio_combo, &AudioTrackChooser::refreshed, this, &OrvelaVideoPlayer::audio_tracks_refreshed);
    row->addWidget(m_audio_combo);

    auto* volume_label = new QLabel(QStringLiteral("Volume"), m_controls_frame);
    volume_label->setStyleSheet(QStringLiteral("color:#aaaaaa;"));
    row->addWidget(volume_label);
    m_volume_slider = new QSlider(Qt::Horizontal, m_controls_frame);
    m_volume_slider->setRange(0, 100);
    m_volume_slider->setAccessibleName(QStringLiteral("Volume"));
    // Set before valueChanged is connected, so this initial value does not touch the audio output.
    // Later changes do: a slider at 40 sets the volume to 0.4.
    m_volume_slider->setValue(75);
    m_volume_slider->setMinimumWidth(VOLUME_MIN_WIDTH);
    m_volume_slider->setMaximumWidth(150);
    connect(m_volume_slider, &QSlider::valueChanged, this,
            [this](int value) { m_audio->setVolume(float(value) / 100.0f); });
    row->addWidget(m_volume_slider);

    m_continuous_check = new QCheckBox(QStringLiteral("Suivant auto"), m_controls_frame);
    // Checked before the constructor connects the box to the skip offer, which therefore gets this
    // first state from set_marks() in load_skip_marks().
    m_continuous_check->setChecked(true);
    m_continuous_check->setStyleSheet(QStringLiteral("color:#f1f1f1; font-weight:700;"));
    row->addWidget(m_continuous_check);
    frame.controls_column->addLayout(row);

    // Space, the arrows, N and P.
    give_keys_to_window(this, frame);
}

// These connections last as long as the window and are not renewed per file, so the handlers can
// run before open() or during closing and must check for both.
void OrvelaVideoPlayer::connect_player()
{
    connect(m_player, &QMediaPlayer::positionChanged, this, &OrvelaVideoPlayer::on_position_changed);
    connect(m_player, &QMediaPlayer::durationChanged, this, &OrvelaVideoPlayer::on_duration_changed);
    m_surface->follow_with_play_button(m_play_btn);
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& error_text) { on_error(error_text); });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &OrvelaVideoPlayer::on_media_status);
}

// For a change of video, as opposed to the next file of the same film: it does all that
// on_part_changed() does, and also resets the speed and reloads the marks, which parts of one film
// share.
void OrvelaVideoPlayer::on_switched()
{
    // Each video starts at its normal speed.
    m_speed_btn->reset();
    on_part_changed();
    load_skip_marks();
}

// Error flags are per file, so they are cleared first; otherwise a failure of the previous file
// would silence on_error() and check_picture() for this one.
void OrvelaVideoPlayer::on_part_changed()
{
    m_error_shown = false;
    m_failure_shown = false;
    m_error_detail.clear();
    hold_until_shaped();
    // Its own chapters once its probe is in.
    m_chapter_btn->set_chapters({});
    show_title();
    m_seek_bar->set_part_marks(m_session->later_part_starts_ms());
    m_reports->hold_until_frame(video_sink());
    m_audio_combo->set_video(m_session->path(), m_session->video_id());
    m_subtitle_combo->set_video(m_session->path(), m_session->video_id());
}

void OrvelaVideoPlayer::show_title()
{
    const QString title = m_session->title();
    setWindowTitle(kWindowTitlePrefix + title);
    // "Heat · partie 2/3": the bar runs over the whole film, the picture is one of its files.
    m_title_label->setText(m_session->part_count() > 1 ? QStringLiteral("%1 · partie %2/%3")
                                                             .arg(title)
                                                             .arg(m_session->part_index() + 1)
                                                             .arg(m_session->part_count())
                                                       : title);
}

// QSlider works in int, so the length is clamped to 0 to INT_MAX, which in milliseconds is about
// 24.8 days. Without a session the file's own length is used as it is.
void OrvelaVideoPlayer::on_duration_changed(qint64 duration)
{
    const qint64 whole = m_session ? m_session->film_duration_ms(duration) : duration;
    m_position_slider->setRange(0, int(std::clamp<qint64>(whole, 0, INT_MAX)));

    update_time_label();
    if (m_session) {
        // The session gets the length before it is asked for the part starts again, so that the
        // marks can take it into account.
        m_session->duration_changed(duration);
        // With the part's own length, now known.
        m_seek_bar->set_part_marks(m_session->later_part_starts_ms());
    }
}

void OrvelaVideoPlayer::on_position_changed(qint64 position)
{
    // While the user holds the handle, it is not pulled back to the playing position; the label
    // and the skip offer still follow playback.
    if (!m_position_slider->isSliderDown()) {
        // Keeps setValue() from announcing a change that comes from playback and not from the
        // user.
        const QSignalBlocker blocker(m_position_slider);
        const qint64 film = m_session ? m_session->film_position_ms(position) : position;
        m_position_slider->setValue(int(std::clamp<qint64>(film, 0, INT_MAX)));
    }
    update_time_label();
    // Gets the position within the file, not the film position shown on the bar.
    m_skip->position_changed(position);
}

// Converts both figures to the film's scale. In a file that begins 3,600,000 ms into the film, a
// player position of 600,000 ms is shown as 4,200,000 ms. Without a session the player's own
// figures are shown.
void OrvelaVideoPlayer::update_time_label()
{
    if (!m_session) {
        m_time_label->setText(format_ms(m_player->position()) + QStringLiteral(" / ") +
                              format_ms(m_player->duration()));
        return;
    }
    m_time_label->setText(format_ms(m_session->film_position_ms(m_player->position())) +
                          QStringLiteral(" / ") +
                          format_ms(m_session->film_duration_ms(m_player->duration())));
}

QString OrvelaVideoPlayer::format_ms(qint64 ms)
{
    // The namespace has to be spelled out: a plain format_ms() here would find this method and
    // recurse without end.
    return orvela::format_ms(ms);
}

// Each status change gives check_picture() a chance to run, and only then is the end of the media
// handled. Once the media is released, a late end must not start another video.
void OrvelaVideoPlayer::on_media_status()
{
    check_picture();
    if (!m_session || m_player->mediaStatus() != QMediaPlayer::EndOfMedia || media_released()) {
        return;
    }
    m_session->media_ended(m_continuous_check->isChecked());
}

void OrvelaVideoPlayer::on_error(const QString& error_text)
{
    // GStreamer follows its first, telling error with generic ones ("Internal data stream
    // error."): one box per file, with the first text.
    if (!m_session || error_text.isEmpty() || m_error_shown || media_released()) {
        return;
    }
    // Set when the error is accepted, not when the box appears, so later errors are ignored while
    // the report is awaited.
    m_error_shown = true;
    m_error_detail = error_text;
    // The box names the file's formats: it waits for ffprobe's answer, read once per file.
    if (!m_reports->report_for(m_session->path())) {
        // The answer comes back through the ready handler in the constructor, which recognises the
        // waiting error by its stored text and calls show_failure().
        m_reports->request(m_session->path());
        return;
    }
    show_failure();
}

// Finds files that play without an error but show no picture. It needs both loaded media and the
// file's report, which can arrive in either order, so it is called from status changes and from
// the ready handler alike.
void OrvelaVideoPlayer::check_picture()
{
    if (!m_session || m_error_shown || media_released()) {
        return;
    }
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    if (status != QMediaPlayer::LoadedMedia && status != QMediaPlayer::BufferedMedia &&
        status != QMediaPlayer::BufferingMedia) {
        return;
    }
    const MediaStreamReport* report = m_reports->report_for(m_session->path());
    if (!report) {
        m_reports->request(m_session->path());
        return;
    }
    if (picture_not_decoded(report->probe, m_player->hasVideo())) {
        m_error_shown = true;
        // There is no player error here; the empty text makes show_failure() choose the message
        // about an undecoded picture.
        m_error_detail.clear();
        show_failure();
    }
}

// Without a report it changes nothing, so a held picture stays held. With one, it applies the
// file's values, or square pixels and no interlacing if there is no video stream.
void OrvelaVideoPlayer::show_in_shape()
{
    VideoCanvas* canvas = m_surface->canvas();
    const MediaStreamReport* report = m_session ? m_reports->report_for(m_session->path()) : nullptr;
    const ProbedStream* video = report ? report->probe.main_video() : nullptr;
    // A shape of 16:15 gives about 1.067. A denominator of 0 means that no usable shape is known;
    // the test also prevents a division by it.
    if (canvas && report) {
        // The frames carry no pixel shape: the file's own, from ffprobe's answer.
        canvas->set_pixel_aspect(video && video->sar_den > 0 ? double(video->sar_num) / video->sar_den : 1.0);
        canvas->set_interlaced(video && video->interlaced());
    }
}

void OrvelaVideoPlayer::hold_until_shaped()
{
    if (VideoCanvas* canvas = m_surface->canvas()) {
        // Until its answer is in: square pixels, whole frames.
        canvas->hold_until_shaped(kShapeWaitMs);
        // Clears the value left by the previous file, which would otherwise apply to the first
        // frames of this one.
        canvas->set_interlaced(false);
        // The answer may already be in (the same file again).
        show_in_shape();
    }
}

// Both failure paths end here, and m_failure_shown limits them to one box per file until
// on_part_changed() clears it. The message is composed at once and captured by value, so it still
// names the right file if the session moves on before the box opens.
void OrvelaVideoPlayer::show_failure()
{
    if (m_failure_shown) {
        return;
    }
    m_failure_shown = true;
    // The report can be absent here; an empty probe then stands in for it and the message is built
    // without format details.
    const MediaStreamReport* report = m_reports->report_for(m_session->path());
    const MediaProbe probe = report ? report->probe : MediaProbe();
    const QString text = m_error_detail.isEmpty()
                             ? undecoded_picture_message(m_session->path(), probe)
                             : unplayable_file_message(m_session->path(), m_error_detail, probe);
    // Shown from the event loop rather than from inside the backend's notification: the
    // modal box runs its own loop while the pipeline is still reporting.
    QTimer::singleShot(0, this, [this, text] {
        // Checked again because the window may have been closed between the failure and this turn
        // of the event loop.
        if (!media_released()) {
            DialogService::instance().warning(this, QStringLiteral("Lecture impossible"), text);
        }
    });
}

void OrvelaVideoPlayer::changeEvent(QEvent* event)
{
    // Minimising pauses playback, and restoring the window does not resume it: the user presses
    // play again.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        m_player->pause();
        m_play_btn->setText(QStringLiteral("Lecture"));
    }
    PlayerWindow::changeEvent(event);
}

// The session closes while the player still has its media, and only then is the media released.
// The hide timer is stopped in between, and the host's view is refreshed once both are done.
void OrvelaVideoPlayer::closeEvent(QCloseEvent* event)
{
    if (m_session) {
        m_session->close();
    }
    m_fullscreen->stop();
    release_media();
    m_host_link.refresh_host_view();
    PlayerWindow::closeEvent(event);
}

// Cases that break reach the accept() at the end; the default case returns before it, leaving the
// decision to PlayerWindow.
void OrvelaVideoPlayer::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        toggle_play();
        break;
    case Qt::Key_I:
        m_skip->skip_intro();
        break;
    case Qt::Key_Escape:
        // The offer over the picture goes first; then out of full screen; then the window
        // closes.
        if (m_skip->dismiss()) {
            break;
        }
        if (isFullScreen()) {
            // Goes through FullscreenControls rather than showNormal(), so that the bars come back
            // and the hide timer stops as well.
            m_fullscreen->leave();
        } else {
            close();
        }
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
        m_subtitle_combo->cycle();
        break;
    case Qt::Key_PageUp:
    case Qt::Key_BracketLeft:
        m_chapter_btn->jump(-1);
        break;
    case Qt::Key_PageDown:
    case Qt::Key_BracketRight:
        m_chapter_btn->jump(1);
        break;
    case Qt::Key_Less:
        m_speed_btn->step(-1);
        break;
    case Qt::Key_Greater:
        m_speed_btn->step(1);
        break;
    case Qt::Key_G:
        m_subtitle_combo->move_offset(-SubtitleChooser::OFFSET_STEP_MS);
        break;
    case Qt::Key_H:
        m_subtitle_combo->move_offset(SubtitleChooser::OFFSET_STEP_MS);
        break;
    default:
        PlayerWindow::keyPressEvent(event);
        return;
    }
    event->accept();
}

// The position received is on the film's scale, the same one remote_position_ms() reports, so it
// goes to move_to() unconverted. MPRIS is then told of the jump. Without a session the base class
// handles the request.
void OrvelaVideoPlayer::remote_seek_to_ms(qint64 position_ms)
{
    if (!m_session) {
        PlayerWindow::remote_seek_to_ms(position_ms);
        return;
    }
    m_session->move_to(position_ms);
    MprisService::instance().target_seeked();
}

qint64 OrvelaVideoPlayer::remote_position_ms() const
{
    return m_session ? m_session->film_position_ms(player()->position()) : PlayerWindow::remote_position_ms();
}

// Has to use the same scale as remote_position_ms(); a file length beside a film position could
// put the position past the end.
qint64 OrvelaVideoPlayer::remote_length_ms() const
{
    return m_session ? m_session->film_duration_ms(player()->duration()) : PlayerWindow::remote_length_ms();
}

// Returns an empty string when there is no host, library, video id or matching row, and when the
// read fails, so the caller has a single case to handle. The row is read from the database at each
// call.
QString OrvelaVideoPlayer::remote_poster() const
{
    PlayerHost* host = m_host_link.host();
    Database* db = host ? host->library() : nullptr;
    const std::optional<qint64> id = video_id();
    if (!db || !id) {
        return QString();
    }
    try {
        const std::optional<VideoRow> row = fetch_video_by_id(*db, *id);
        return row ? row->text(QStringLiteral("poster_path")) : QString();
    } catch (const DatabaseError& e) {
        qCWarning(lc_playback) << "poster of video" << *id << "not read:" << e.message();
        return QString();
    }
}

} // namespace orvela
