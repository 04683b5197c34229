#include "playback/ui/orvela_shorts_player.h"

#include <QGuiApplication>
#include <QScreen>

#include <QAudioOutput>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

#include "app/ui/window_icon.h"
#include "library/database.h"
#include "playback/playback_store.h"
#include "playback/ui/player_host.h"

namespace orvela {

namespace {

int start_index(const QList<VideoRow>& rows, std::optional<qint64> start_id)
{
    if (start_id) {
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).id() == *start_id) {
                return i;
            }
        }
    }
    return 0;
}

} // namespace

OrvelaShortsPlayer::OrvelaShortsPlayer(const QList<VideoRow>& rows, std::optional<qint64> start_id,
                                       PlayerHost* main_window, QWidget* parent)
    : QMainWindow(parent), m_rows(rows), m_index(start_index(rows, start_id)), m_host(main_window)
{
    if (m_host) {
        m_host_alive = m_host->lifetime();
    }
    setWindowTitle(QStringLiteral("ORVELA Shorts"));
    apply_orvela_window_icon(this);
    resize(520, 860);
    setMinimumSize(420, 680);
    // Centred on the main window's screen rather than wherever the window manager puts it.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }

    player = new QMediaPlayer(this);
    audio = new QAudioOutput(this);
    video = new QVideoWidget(this);
    player->setAudioOutput(audio);
    player->setVideoOutput(video);
    audio->setVolume(0.75f);

    build_ui();
    connect(player, &QMediaPlayer::playbackStateChanged, this, &OrvelaShortsPlayer::on_state_changed);
    connect(player, &QMediaPlayer::mediaStatusChanged, this, &OrvelaShortsPlayer::on_media_status);

    load_current();
}

OrvelaShortsPlayer::~OrvelaShortsPlayer()
{
    // The pipeline may still report while it is torn down: nobody here listens any more.
    disconnect(player, nullptr, nullptr, nullptr);
}

void OrvelaShortsPlayer::build_ui()
{
    auto* central = new QWidget(this);
    auto* root = new QVBoxLayout(central);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    top_bar = new QFrame(central);
    top_bar->setObjectName(QStringLiteral("TopBar"));
    top_bar->setFixedHeight(58);
    auto* top = new QHBoxLayout(top_bar);
    top->setContentsMargins(14, 8, 14, 8);
    auto* heading = new QLabel(QStringLiteral("⚡ ORVELA SHORTS"), top_bar);
    heading->setStyleSheet(QStringLiteral("font-size:13pt; font-weight:900; color:#f1f1f1;"));
    top->addWidget(heading, 1);
    counter_label = new QLabel(top_bar);
    counter_label->setStyleSheet(QStringLiteral("color:#aaaaaa; font-weight:700;"));
    top->addWidget(counter_label);
    root->addWidget(top_bar);

    video->setParent(central);
    video->setStyleSheet(QStringLiteral("background:#000000;"));
    root->addWidget(video, 1);

    bottom_frame = new QFrame(central);
    // Scoped by name: a bare rule would reach the buttons inside and hide their own looks.
    bottom_frame->setObjectName(QStringLiteral("ShortsControls"));
    bottom_frame->setStyleSheet(
        QStringLiteral("QFrame#ShortsControls { background:#181818; border-top:1px solid #2a2a2a; }"));
    auto* bottom = new QVBoxLayout(bottom_frame);
    bottom->setContentsMargins(14, 10, 14, 12);
    bottom->setSpacing(8);

    title_label = new QLabel(bottom_frame);
    title_label->setWordWrap(true);
    title_label->setStyleSheet(QStringLiteral("font-size:12pt; font-weight:800;"));
    bottom->addWidget(title_label);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    previous_btn = new QPushButton(QStringLiteral("▲ Précédent"), bottom_frame);
    connect(previous_btn, &QPushButton::clicked, this, &OrvelaShortsPlayer::previous_short);
    buttons->addWidget(previous_btn);
    play_btn = new QPushButton(QStringLiteral("Pause"), bottom_frame);
    play_btn->setObjectName(QStringLiteral("Primary"));
    connect(play_btn, &QPushButton::clicked, this, &OrvelaShortsPlayer::toggle_play);
    buttons->addWidget(play_btn);
    next_btn = new QPushButton(QStringLiteral("Suivant ▼"), bottom_frame);
    connect(next_btn, &QPushButton::clicked, this, &OrvelaShortsPlayer::next_short);
    buttons->addWidget(next_btn);
    bottom->addLayout(buttons);

    auto* options = new QHBoxLayout();
    continuous_check = new QCheckBox(QStringLiteral("Lecture continue"), bottom_frame);
    continuous_check->setChecked(true);
    continuous_check->setStyleSheet(QStringLiteral("color:#f1f1f1; font-weight:700;"));
    options->addWidget(continuous_check);
    fullscreen_btn = new QPushButton(QStringLiteral("Plein écran"), bottom_frame);
    fullscreen_btn->setObjectName(QStringLiteral("Purple"));
    connect(fullscreen_btn, &QPushButton::clicked, this, &OrvelaShortsPlayer::toggle_fullscreen);
    options->addWidget(fullscreen_btn);
    options->addStretch(1);
    bottom->addLayout(options);
    root->addWidget(bottom_frame);

    // Up, Down and Space belong to the window: a focused button would swallow them.
    for (QWidget* widget : bottom_frame->findChildren<QWidget*>()) {
        widget->setFocusPolicy(Qt::NoFocus);
    }
    setFocusPolicy(Qt::StrongFocus);

    setCentralWidget(central);
}

Database* OrvelaShortsPlayer::library() const
{
    if (!m_host || m_host_alive.expired()) {
        return nullptr;
    }
    Database* db = m_host->library();
    return db && db->is_open() ? db : nullptr;
}

VideoRow OrvelaShortsPlayer::current_row() const
{
    if (m_index < 0 || m_index >= m_rows.size()) {
        return VideoRow();
    }
    return m_rows.at(m_index);
}

void OrvelaShortsPlayer::load_current()
{
    const VideoRow row = current_row();
    if (row.is_null()) {
        return;
    }
    ++m_media_generation;
    counter_label->setText(QStringLiteral("%1/%2").arg(m_index + 1).arg(m_rows.size()));
    const QString path = row.path();
    title_label->setText(row.title().isEmpty() ? QFileInfo(path).completeBaseName() : row.title());

    // A missing file plays nothing and says nothing: whatever played before goes on.
    if (!QFileInfo(path).isFile()) {
        return;
    }
    m_media_released = false;
    player->setSource(QUrl::fromLocalFile(path));
    player->play();

    Database* db = library();
    if (!db) {
        return;
    }
    try {
        count_play(*db, row.id());
        m_host->select_video(row.id());
    } catch (const std::exception&) {
        // The short plays on even when the library or the browser cannot follow.
    }
}

void OrvelaShortsPlayer::step(int delta)
{
    if (m_rows.isEmpty()) {
        return;
    }
    const int count = int(m_rows.size());
    m_index = ((m_index + delta) % count + count) % count;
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

void OrvelaShortsPlayer::voice_play()
{
    player->play();
}

void OrvelaShortsPlayer::voice_pause()
{
    player->pause();
}

void OrvelaShortsPlayer::voice_stop()
{
    player->stop();
}

void OrvelaShortsPlayer::voice_fullscreen()
{
    if (!isFullScreen()) {
        toggle_fullscreen();
    }
}

void OrvelaShortsPlayer::voice_exit_fullscreen()
{
    if (isFullScreen()) {
        toggle_fullscreen();
    }
}

void OrvelaShortsPlayer::toggle_play()
{
    if (player->playbackState() == QMediaPlayer::PlayingState) {
        player->pause();
    } else {
        player->play();
    }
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

void OrvelaShortsPlayer::on_state_changed()
{
    play_btn->setText(player->playbackState() == QMediaPlayer::PlayingState ? QStringLiteral("Pause")
                                                                            : QStringLiteral("Lecture"));
}

void OrvelaShortsPlayer::on_media_status()
{
    if (player->mediaStatus() != QMediaPlayer::EndOfMedia || !continuous_check->isChecked()) {
        return;
    }
    // Dropped when the user moved on meanwhile, or closed the window: a hidden window plays
    // nothing.
    QTimer::singleShot(CONTINUATION_DELAY_MS, this, [this, generation = m_media_generation] {
        if (generation == m_media_generation && !m_media_released) {
            next_short();
        }
    });
}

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
        if (isFullScreen()) {
            showNormal();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QMainWindow::keyPressEvent(event);
}

void OrvelaShortsPlayer::closeEvent(QCloseEvent* event)
{
    player->stop();
    // The window stays alive, hidden, in the browser's list: it must not keep the decoding
    // pipeline and the file open meanwhile.
    ++m_media_generation;
    m_media_released = true;
    player->setSource(QUrl());
    if (library()) {
        try {
            m_host->load_videos();
        } catch (const std::exception&) {
            // The browser keeps its previous view.
        }
    }
    QMainWindow::closeEvent(event);
}

} // namespace orvela
