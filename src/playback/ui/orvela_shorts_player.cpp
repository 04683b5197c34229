// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/ui/orvela_shorts_player.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QUrl>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoWidget>

#include "app/ui/window_placement.h"
#include "media/ui/playback_surface.h"
#include "playback/playback_rules.h"
#include "playback/ui/player_frame.h"
#include "playback/player_host.h"

namespace orvela {

namespace {

// Plays a fixed list of rows one at a time, with m_index as the only record of which one is
// current. Buttons, the Up and Down keys, voice commands and the end of a short all meet in
// step(), which moves the index and calls load_current(). That method refreshes the labels, hands
// the file to the playback surface and records the play. The widgets have to exist before the
// first load, because loading writes to the labels and the end-of-media handler reads the
// continuous-play box.
QList<qint64> ids_of(const QList<VideoRow>& rows)
{
    QList<qint64> ids;
    ids.reserve(rows.size());
    for (const VideoRow& row : rows) {
        ids.append(row.id());
    }
    return ids;
}

} // namespace

// The start index is worked out from the ids before any widget exists. In the body the order
// counts: build_ui() creates the play button passed to the surface and the labels that
// load_current() fills, so loading comes last.
OrvelaShortsPlayer::OrvelaShortsPlayer(const QList<VideoRow>& rows, std::optional<qint64> start_id,
                                       PlayerHost* main_window, QWidget* parent)
    : PlayerWindow(main_window, parent, PlaybackSurface::Picture::Native), m_rows(rows),
      m_index(initial_playlist_index(ids_of(rows), start_id))
{
    setWindowTitle(QStringLiteral("ORVELA Shorts"));
    setMinimumSize(420, 680);
    // Centred on the main window's screen, and whole on a laptop's: 860 px do not fit under a
    // title bar on a 768 px screen.
    place_on_screen(this, QSize(520, 860), parent);

    build_ui();
    m_surface->follow_with_play_button(m_play_btn);
    // Connected before the first load, so that no status change of the first short is missed.
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &OrvelaShortsPlayer::on_media_status);

    load_current();
}

void OrvelaShortsPlayer::build_ui()
{
    const PlayerFrame frame = build_player_frame(this, m_video, 14, QStringLiteral("ShortsControls"));
    m_top_bar = frame.top_bar;
    m_bottom_frame = frame.controls;

    auto* heading = new QLabel(QStringLiteral("⚡ ORVELA SHORTS"), m_top_bar);
    heading->setStyleSheet(QStringLiteral("font-size:13pt; font-weight:900; color:#f1f1f1;"));
    // The stretch factor of 1 gives the heading the spare width and pushes the counter to the
    // right edge.
    frame.top_row->addWidget(heading, 1);
    m_counter_label = new QLabel(m_top_bar);
    m_counter_label->setStyleSheet(QStringLiteral("color:#aaaaaa; font-weight:700;"));
    frame.top_row->addWidget(m_counter_label);

    m_title_label = new QLabel(m_bottom_frame);
    m_title_label->setWordWrap(true);
    m_title_label->setStyleSheet(QStringLiteral("font-size:12pt; font-weight:800;"));
    frame.controls_column->addWidget(m_title_label);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    m_previous_btn = new QPushButton(QStringLiteral("▲ Précédent"), m_bottom_frame);
    connect(m_previous_btn, &QPushButton::clicked, this, &OrvelaShortsPlayer::previous_short);
    buttons->addWidget(m_previous_btn);
    m_play_btn = new QPushButton(QStringLiteral("Pause"), m_bottom_frame);
    m_play_btn->setObjectName(QStringLiteral("Primary"));
    connect(m_play_btn, &QPushButton::clicked, this, &OrvelaShortsPlayer::toggle_play);
    buttons->addWidget(m_play_btn);
    m_next_btn = new QPushButton(QStringLiteral("Suivant ▼"), m_bottom_frame);
    connect(m_next_btn, &QPushButton::clicked, this, &OrvelaShortsPlayer::next_short);
    buttons->addWidget(m_next_btn);
    frame.controls_column->addLayout(buttons);

    auto* options = new QHBoxLayout();
    m_continuous_check = new QCheckBox(QStringLiteral("Lecture continue"), m_bottom_frame);
    // Nothing is connected to this box: on_media_status() reads it when a short ends, so a change
    // made during playback applies to that same short.
    m_continuous_check->setChecked(true);
    m_continuous_check->setStyleSheet(QStringLiteral("color:#f1f1f1; font-weight:700;"));
    options->addWidget(m_continuous_check);
    m_fullscreen_btn = new QPushButton(QStringLiteral("Plein écran"), m_bottom_frame);
    m_fullscreen_btn->setObjectName(QStringLiteral("Purple"));
    connect(m_fullscreen_btn, &QPushButton::clicked, this, &OrvelaShortsPlayer::toggle_fullscreen);
    options->addWidget(m_fullscreen_btn);
    options->addStretch(1);
    frame.controls_column->addLayout(options);

    // Up, Down and Space.
    give_keys_to_window(this, frame);
}

// Returns a copy, or a null row when the index is outside the list. With 3 rows, indexes 0 to 2
// give a row and 3 gives the null one; load_current() relies on this instead of checking the range
// itself.
VideoRow OrvelaShortsPlayer::current_row() const
{
    if (m_index < 0 || m_index >= m_rows.size()) {
        return VideoRow();
    }
    return m_rows.at(m_index);
}

// Works in stages: a null row changes nothing, a missing file changes only the labels and the step
// state, and only a file that exists reaches the surface and counts as a play.
void OrvelaShortsPlayer::load_current()
{
    const VideoRow row = current_row();
    if (row.is_null()) {
        return;
    }
    m_steps.media_changed();
    // The index starts at 0 and the display at 1: index 0 of 12 rows reads "1/12".
    m_counter_label->setText(QStringLiteral("%1/%2").arg(m_index + 1).arg(m_rows.size()));
    const QString path = row.path();
    // completeBaseName() drops only the last suffix, so an untitled "beach.day2.mp4" shows as
    // "beach.day2".
    m_title_label->setText(row.title().isEmpty() ? QFileInfo(path).completeBaseName() : row.title());

    // A missing file plays nothing and says nothing: whatever played before goes on.
    if (!QFileInfo(path).isFile()) {
        return;
    }
    m_steps.reopen();
    // Opening directly needs both conditions: the player can report itself stopped while the
    // surface is still in the middle of a change, and that case has to take the other branch.
    if (m_player->playbackState() == QMediaPlayer::StoppedState && !m_surface->changing()) {
        m_surface->play_file(path);
    } else {
        // A short still playing is let go over a few turns of the event loop: a step from
        // the keyboard never waits on the media back-end.
        m_surface->change_media(QUrl::fromLocalFile(path), PlaybackSurface::After::Play);
    }
    // Reached only once a file has been handed to the surface, so a missing one adds no play.
    m_host_link.record_play(row.id());
}

// The one place where the index moves after construction. An empty list returns first, as there is
// no valid index to step to; the size is cast because QList counts in qsizetype while the index is
// an int.
void OrvelaShortsPlayer::step(int delta)
{
    if (m_rows.isEmpty()) {
        return;
    }
    m_index = step_playlist_index(m_index, delta, int(m_rows.size()));
    load_current();
}

void OrvelaShortsPlayer::next_short()
{
    step(1);
}

void OrvelaShortsPlayer::previous_short()
{
    step(-1);
}

void OrvelaShortsPlayer::voice_next()
{
    next_short();
}

void OrvelaShortsPlayer::voice_previous()
{
    previous_short();
}

// Stops the player but keeps the window and the index. A later next or previous then finds the
// player stopped and can open its file directly in load_current().
void OrvelaShortsPlayer::voice_stop()
{
    m_player->stop();
}

void OrvelaShortsPlayer::toggle_fullscreen()
{
    // Both bars stay in fullscreen: there is no overlay to hide here.
    if (isFullScreen()) {
        showNormal();
    } else {
        showFullScreen();
    }
}

// Runs at each status change and reads the status from the player, as the slot takes no argument.
// Only a real end, with the box checked and no change of media under way, leads to the next short.
void OrvelaShortsPlayer::on_media_status()
{
    // The end of a short on its way out is no end of the one coming in.
    if (m_player->mediaStatus() != QMediaPlayer::EndOfMedia || !m_continuous_check->isChecked() ||
        m_surface->changing()) {
        return;
    }
    // Dropped when the user moved on meanwhile, or closed the window: a closed window plays
    // nothing.
    schedule_for_media(CONTINUATION_DELAY_MS, [this] { next_short(); });
}

// Keys handled here are accepted and return at once; the others fall through to PlayerWindow's
// handler at the end.
void OrvelaShortsPlayer::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        previous_short();
        event->accept();
        return;
    case Qt::Key_Down:
        next_short();
        event->accept();
        return;
    case Qt::Key_Space:
        toggle_play();
        event->accept();
        return;
    case Qt::Key_Escape:
        // Out of full screen first, then the window closes.
        if (isFullScreen()) {
            showNormal();
        } else {
            close();
        }
        event->accept();
        return;
    default:
        break;
    }
    PlayerWindow::keyPressEvent(event);
}

// The media is released first, then the host's view is refreshed, and the base class gets the
// event last. Escape outside fullscreen comes through here too, by way of close().
void OrvelaShortsPlayer::closeEvent(QCloseEvent* event)
{
    release_media();
    m_host_link.refresh_host_view();
    PlayerWindow::closeEvent(event);
}

} // namespace orvela
