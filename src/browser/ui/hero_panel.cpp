// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/ui/hero_panel.h"

#include <QAudioOutput>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QMenu>
#include <QPushButton>
#include <QPixmap>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

#include "library/ui/card_image_cache.h"
#include "media/ui/media_seeker.h"
#include "media/ui/playback_surface.h"

namespace orvela {

// Shows the selected video: texts and action buttons at the left, and at the right a stacked box
// with a poster page and a silent preview page. Button clicks and presses on the box leave as
// signals; nothing here acts on the library. A poster comes from CardPictures at once or later,
// matched by the key the panel waits for. A preview goes through the PlaybackSurface; once it
// reports the new media, the seek timer runs and then hands the jump to the surface's seeker. The
// paused flag is read at each start and each loop, so a hidden preview stays still.
HeroPanel::HeroPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Hero"));
    setFixedHeight(FULL_HEIGHT);

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(22, 18, 22, 18);
    QHBoxLayout* layout = m_layout;

    auto* text = new QVBoxLayout;
    m_text_column = text;
    m_kicker = new QLabel(QStringLiteral("NOW WATCHING"), this);
    m_kicker->setStyleSheet(QStringLiteral("color:#7a3cff; font-size:10pt; font-weight:800;"));
    text->addWidget(m_kicker);

    // The compact panel puts the details beside the title, on one line.
    auto* title_row = new QHBoxLayout;
    title_row->setSpacing(14);
    m_now_title = new QLabel(QStringLiteral("Sélectionne une vidéo"), this);
    m_now_title->setWordWrap(true);
    m_now_title->setStyleSheet(QStringLiteral("font-size:22pt; font-weight:900;"));
    title_row->addWidget(m_now_title);
    m_details_line = new QLabel(this);
    m_details_line->setStyleSheet(QStringLiteral("color:#aaaaaa; font-size:9.5pt;"));
    // Ignored width: a long line never widens the panel; the label takes what the title leaves and
    // its tooltip carries the whole text.
    m_details_line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_details_line->hide();
    title_row->addWidget(m_details_line, 1);
    text->addLayout(title_row);

    m_now_details = new QLabel(QStringLiteral("Scanne un dossier pour remplir la vidéothèque."), this);
    m_now_details->setWordWrap(true);
    m_now_details->setStyleSheet(QStringLiteral("color:#aaaaaa; font-size:10pt;"));
    text->addWidget(m_now_details);

    auto* buttons = new QHBoxLayout;
    const auto add_button = [this, buttons](const QString& label, const QString& object_name = QString()) {
        auto* button = new QPushButton(label, this);
        if (!object_name.isEmpty()) {
            button->setObjectName(object_name);
        }
        buttons->addWidget(button);
        return button;
    };
    m_play_button = add_button(QStringLiteral("▶ Lire"), QStringLiteral("Primary"));
    m_external_button = add_button(QStringLiteral("↗ Externe"));
    m_favorite_button = add_button(QStringLiteral("♥ Favori"));
    m_watched_button = add_button(QStringLiteral("✓ Vu / non vu"));
    m_protect_button = add_button(QStringLiteral("🔒 Protéger"));
    m_shorts_button = add_button(QStringLiteral("⚡ Shorts"), QStringLiteral("Purple"));
    m_surprise_button = add_button(QStringLiteral("🎲 Surprise"));
    m_surprise_button->setToolTip(QStringLiteral(
        "Lance une vidéo proposée par Orvela selon tes favoris, reprises, lectures et ajouts récents."));
    m_bonus_button = add_button(QString(), QStringLiteral("HeroBonus"));
    // Made here once and owned by the button: show_bonus only empties and refills this menu, so it
    // has to exist before the first call.
    m_bonus_button->setMenu(new QMenu(m_bonus_button));
    m_bonus_button->setToolTip(
        QStringLiteral("Bandes-annonces, scènes coupées, coulisses… rangées avec ce film."));
    m_bonus_button->hide();
    connect(m_play_button, &QPushButton::clicked, this, &HeroPanel::play_requested);
    connect(m_external_button, &QPushButton::clicked, this, &HeroPanel::external_requested);
    connect(m_favorite_button, &QPushButton::clicked, this, &HeroPanel::favorite_requested);
    connect(m_watched_button, &QPushButton::clicked, this, &HeroPanel::watched_requested);
    connect(m_protect_button, &QPushButton::clicked, this, &HeroPanel::protect_requested);
    connect(m_shorts_button, &QPushButton::clicked, this, &HeroPanel::shorts_requested);
    connect(m_surprise_button, &QPushButton::clicked, this, &HeroPanel::surprise_requested);
    buttons->addStretch(1);
    text->addLayout(buttons);
    text->addStretch(1);
    layout->addLayout(text, 1);

    m_hero_preview_box = new QFrame(this);
    m_hero_preview_box->setFixedSize(FULL_PREVIEW_SIZE);
    m_hero_preview_box->setStyleSheet(
        QStringLiteral("background:#0d0d0d; border:1px solid #333; border-radius:14px;"));
    m_hero_stack = new QStackedLayout(m_hero_preview_box);
    m_hero_stack->setContentsMargins(0, 0, 0, 0);

    m_poster = new QLabel(QStringLiteral("NO POSTER"), m_hero_preview_box);
    m_poster->setAlignment(Qt::AlignCenter);
    m_poster->setStyleSheet(
        QStringLiteral("background:#0d0d0d; border-radius:14px; color:#aaaaaa; font-weight:700;"));
    // The first page added is the current one, so the panel opens on the poster page.
    m_hero_stack->addWidget(m_poster);
    // The shared source announces pictures to all its listeners, so poster_arrived has to pick out
    // its own by key.
    connect(&CardPictures::shared(), &CardPictures::picture_ready, this, &HeroPanel::poster_arrived);

    // The preview never makes a sound: a volume of 0, muted. Painted by the program rather
    // than by a native video window: a box this small needs no graphics stack, and leaving it
    // unloaded keeps some 70 MB of driver out of the idle program.
    m_surface = new PlaybackSurface(0.0F, m_hero_preview_box, this, PlaybackSurface::Picture::Painted);
    // Shortcuts to what the surface holds. Changes of media go through the surface, while
    // position, play and pause are asked of the player directly.
    m_hero_preview_player = m_surface->player();
    m_hero_preview_audio = m_surface->audio();
    m_hero_video = m_surface->picture();
    m_hero_video->setStyleSheet(QStringLiteral("background:#000000; border-radius:14px;"));
    m_hero_stack->addWidget(m_hero_video);
    layout->addWidget(m_hero_preview_box);

    connect(m_hero_preview_player, &QMediaPlayer::mediaStatusChanged, this,
            &HeroPanel::on_hero_preview_status);
    connect(m_hero_preview_player, &QMediaPlayer::errorOccurred, this, &HeroPanel::on_hero_preview_error);
    connect(m_surface, &PlaybackSurface::media_changed, this, &HeroPanel::preview_changed);
    // The jump waits for both the 900 ms and, through the seeker, a media that can seek.
    m_seek_timer = new QTimer(this);
    // Single shot: one start gives one jump at most, and starting it again counts the 900 ms
    // afresh.
    m_seek_timer->setSingleShot(true);
    m_seek_timer->setInterval(900);
    connect(m_seek_timer, &QTimer::timeout, this, [this] {
        if (m_pending_seek) {
            const qint64 target = *m_pending_seek;
            // Emptied before the seeker takes over, so the jump is held in one place at a time;
            // pending_seek_ms relies on that order.
            m_pending_seek.reset();
            m_surface->seeker()->seek(target);
        }
    });

    // The page on show covers the box, so a press lands on the poster or the picture first: all
    // three are watched. The casts give the list a single element type.
    for (QWidget* target : {static_cast<QWidget*>(m_hero_preview_box), static_cast<QWidget*>(m_hero_video),
                            static_cast<QWidget*>(m_poster)}) {
        target->setCursor(Qt::PointingHandCursor);
        target->installEventFilter(this);
    }
}

// Turns a press of any mouse button into preview_pressed. The second press of a double click comes
// as another event type, so a double click emits the signal once.
bool HeroPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // Consumed, so a press on the poster does not reach the box a second time.
        emit preview_pressed();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void HeroPanel::show_texts(const QString& title, const QString& details)
{
    m_now_title->setText(title);
    show_details(details);
}

// Fills both the two-line label and the compact line, whichever is showing, so that set_compact
// has only to swap their visibility. "1995\n2 h 50" reads "1995 • 2 h 50" on the compact line.
void HeroPanel::show_details(const QString& details)
{
    m_now_details->setText(details);
    QString line = details;
    line.replace(QLatin1Char('\n'), QStringLiteral(" • "));
    m_details_line->setText(line);
    m_details_line->setToolTip(line);
}

void HeroPanel::set_compact(bool compact)
{
    if (compact == m_compact) {
        return;
    }
    m_compact = compact;
    setFixedHeight(compact ? COMPACT_HEIGHT : FULL_HEIGHT);
    m_layout->setContentsMargins(compact ? QMargins(18, 10, 18, 10) : QMargins(22, 18, 22, 18));
    // -1 hands the spacing back to the style's default.
    m_text_column->setSpacing(compact ? 6 : -1);
    m_kicker->setVisible(!compact);
    // Exactly one of the two details labels is left visible, in either mode.
    m_now_details->setVisible(!compact);
    m_details_line->setVisible(compact);
    // One line: a long title is cut at the panel's edge rather than pushing the buttons out.
    m_now_title->setWordWrap(!compact);
    // Without wrapping, a label's own minimum is its whole text. An explicit minimum of 1 pixel
    // replaces that and lets the title shrink; 0 brings the label's own minimum back.
    m_now_title->setMinimumWidth(compact ? 1 : 0);
    m_now_title->setStyleSheet(compact ? QStringLiteral("font-size:15pt; font-weight:900;")
                                       : QStringLiteral("font-size:22pt; font-weight:900;"));
    // Resized before the poster is set again below, because set_poster reads the box's size to ask
    // for the cover.
    m_hero_preview_box->setFixedSize(compact ? COMPACT_PREVIEW_SIZE : FULL_PREVIEW_SIZE);
    // The poster on show was cut to the old box; the next selection cuts it again, this
    // keeps it whole meanwhile.
    if (!m_poster_path.isEmpty() && showing_poster()) {
        // false, since a change of size is not a new selection: a pending jump is kept and the
        // surface is not told to stop.
        set_poster(m_poster_path, false);
    }
}

bool HeroPanel::showing_poster() const
{
    return m_hero_stack->currentWidget() == m_poster;
}

void HeroPanel::set_poster(const QString& path, bool stop_preview)
{
    if (stop_preview) {
        // The jump goes first, or the timer could still fire and seek in a preview that has just
        // been told to stop.
        drop_pending_seek();
        m_surface->stop_soon();
    }
    m_hero_stack->setCurrentWidget(m_poster);
    m_poster_path = path;
    // Forgets the cover awaited for an earlier selection. If A is still being decoded when B is
    // chosen, A's key no longer matches and poster_arrived ignores it.
    m_waiting_poster_key.clear();
    const QSize box = m_hero_preview_box->size();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        show_poster_cover(QImage(), box);
        return;
    }
    // Decoded on a worker at the box's size, like the cards' pictures, and kept with them; the
    // box is empty until it comes.
    QString key;
    // A null cover means it is not ready yet, and the key filled in here is what picture_ready
    // will carry for it.
    const QImage cover = CardPictures::shared().cover(path, box, &key);
    if (cover.isNull()) {
        m_waiting_poster_key = key;
        // Cleared at once, so the previous video's poster does not stand beside the new title
        // during the wait.
        m_poster->setPixmap(QPixmap());
        m_poster->setText(QString());
        return;
    }
    show_poster_cover(cover, box);
}

void HeroPanel::poster_arrived(const QString& key, const QImage& cover)
{
    // When nothing is awaited the stored key is empty too, so an empty key must not count as a
    // match.
    if (!key.isEmpty() && key == m_waiting_poster_key) {
        m_waiting_poster_key.clear();
        show_poster_cover(cover, m_hero_preview_box->size());
    }
}

// The one place that fills the poster label. A null cover and one that CardPictures knows as its
// placeholder both end as the words "NO POSTER", whether they come from set_poster or from
// poster_arrived.
void HeroPanel::show_poster_cover(const QImage& cover, const QSize& box)
{
    if (cover.isNull() || CardPictures::shared().is_placeholder(cover, box)) {
        m_poster->setPixmap(QPixmap());
        m_poster->setText(QStringLiteral("NO POSTER"));
        return;
    }
    m_poster->setPixmap(QPixmap::fromImage(cut_to_box(cover, box)));
    m_poster->setText(QString());
}

void HeroPanel::start_preview(const QString& video_path, std::optional<qint64> seek_ms)
{
    drop_pending_seek();
    // Stored after the drop above, which empties this same field. No value means the preview just
    // runs from its start.
    m_pending_seek = seek_ms;
    // Set again at each start, since the audio output can be reached from outside through its
    // accessor.
    m_hero_preview_audio->setVolume(0.0F);
    m_hero_preview_audio->setMuted(true);
    const QUrl source = QUrl::fromLocalFile(video_path);
    m_hero_stack->setCurrentWidget(m_hero_video);
    // A preview chosen while the panel is paused is still loaded, but held still until
    // set_paused(false).
    const PlaybackSurface::After after =
        m_paused ? PlaybackSurface::After::Pause : PlaybackSurface::After::Play;
    if (m_surface->coming_source() == source) {
        // Already on its way in (a home rebuild selects its hero twice).
        m_surface->set_after(after);
        return;
    }
    // While a change is under way the player's source is the outgoing video, so it proves nothing.
    // After an error a rewind would not help, and the same file is loaded again through
    // change_media.
    if (!m_surface->changing() && source == m_hero_preview_player->source() &&
        m_hero_preview_player->error() == QMediaPlayer::NoError) {
        // The same video again: rewinding is enough, the pipeline is not torn down.
        m_hero_preview_player->setPosition(0);
        if (m_paused) {
            m_hero_preview_player->pause();
        } else {
            m_hero_preview_player->play();
        }
        // Nothing is loaded on this path, so preview_changed is not counted on and the timer is
        // started here.
        if (m_pending_seek) {
            m_seek_timer->start();
        }
        return;
    }
    // Another video: the player lets the old one go over a few turns of the event loop, so
    // that a selection never waits on the media back-end; its jump is timed from its start.
    m_surface->change_media(source, after);
}

// Runs when the surface reports its new media. The 900 ms start here and not in start_preview, so
// the time spent letting the old video go is not taken from them.
void HeroPanel::preview_changed()
{
    if (m_pending_seek) {
        m_seek_timer->start();
    }
}

// Clears the jump at both of its stages: waiting for the timer here, or already handed to the
// seeker. Stopping the timer alone would let a jump from the seeker land in the next preview.
void HeroPanel::drop_pending_seek()
{
    m_seek_timer->stop();
    m_pending_seek.reset();
    m_surface->seeker()->cancel();
}

std::optional<qint64> HeroPanel::pending_seek_ms() const
{
    // The panel's own value covers the 900 ms, the seeker's the wait after them.
    return m_pending_seek ? m_pending_seek : m_surface->seeker()->pending();
}

void HeroPanel::set_favorite_tint(bool favorite)
{
    // A new sheet styles the whole panel again: only when the tint changes.
    if (m_favorite_tint == favorite) {
        return;
    }
    // The field starts with no value, which equals neither true nor false, so the first call sets
    // the sheet even for a video that is not a favourite.
    m_favorite_tint = favorite;
    const QString accent =
        favorite ? QStringLiteral("rgba(122,60,255,0.18)") : QStringLiteral("rgba(122,60,255,0.10)");
    // The selector needs the object name "Hero" given in the constructor, and keeps the gradient
    // and border off the labels and frames inside the panel.
    setStyleSheet(QStringLiteral("QFrame#Hero { background: qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 %1, "
                                 "stop:0.62 #171717, stop:1 rgba(215,162,74,0.08)); "
                                 "border:1px solid rgba(122,60,255,0.26); border-radius:18px; }")
                      .arg(accent));
}

void HeroPanel::on_hero_preview_status(QMediaPlayer::MediaStatus status)
{
    // Loops for as long as the selection stays (and not a video on its way out).
    if (status == QMediaPlayer::EndOfMedia && !m_surface->changing()) {
        // Rewound even while paused, so that the release resumes from the start and not from the
        // last frame.
        m_hero_preview_player->setPosition(0);
        if (!m_paused) {
            m_hero_preview_player->play();
        }
    }
}

void HeroPanel::set_paused(bool paused)
{
    if (paused == m_paused) {
        return;
    }
    m_paused = paused;
    // During a change the player still belongs to the outgoing video, so the surface is told how
    // the coming one should begin.
    if (m_surface->changing()) {
        m_surface->set_after(paused ? PlaybackSurface::After::Pause : PlaybackSurface::After::Play);
        return;
    }
    if (paused) {
        // Only a playing preview is paused: a pause would take a stopped player out of its stopped
        // state.
        if (m_hero_preview_player->playbackState() == QMediaPlayer::PlayingState) {
            m_hero_preview_player->pause();
        }
    } else if (m_hero_stack->currentWidget() == m_hero_video && !m_hero_preview_player->source().isEmpty()) {
        m_hero_preview_player->play();
    }
}

void HeroPanel::release_preview()
{
    // Set directly, without the checks of set_paused: from here on a start or a loop finds the
    // flag and does not play.
    m_paused = true;
    drop_pending_seek();
    m_surface->release();
}

// Falls back to the poster page with whatever it last held. The error stays on the player, which
// makes start_preview load the file again if it is chosen once more.
void HeroPanel::on_hero_preview_error()
{
    m_hero_stack->setCurrentWidget(m_poster);
}

void HeroPanel::show_bonus(const QList<Bonus>& bonus)
{
    QMenu* menu = m_bonus_button->menu();
    // Clearing deletes the old entries along with their connections, so ids of the previous film
    // can no longer be emitted.
    menu->clear();
    for (const Bonus& extra : bonus) {
        // Copied out, because the entry is clicked long after the caller's list may be gone.
        const qint64 id = extra.id;
        menu->addAction(extra.label, this, [this, id] { emit bonus_requested(id); });
    }
    m_bonus_button->setText(QStringLiteral("🎁 Bonus (%1)").arg(bonus.size()));
    m_bonus_button->setVisible(!bonus.isEmpty());
}

} // namespace orvela
