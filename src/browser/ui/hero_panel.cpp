#include "browser/ui/hero_panel.h"

#include <QAudioOutput>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace orvela {

HeroPanel::HeroPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Hero"));
    setFixedHeight(230);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);

    auto* text = new QVBoxLayout;
    auto* kicker = new QLabel(QStringLiteral("NOW WATCHING"), this);
    kicker->setStyleSheet(QStringLiteral("color:#7a3cff; font-size:10pt; font-weight:800;"));
    text->addWidget(kicker);

    now_title = new QLabel(QStringLiteral("Sélectionne une vidéo"), this);
    now_title->setWordWrap(true);
    now_title->setStyleSheet(QStringLiteral("font-size:22pt; font-weight:900;"));
    text->addWidget(now_title);

    now_details = new QLabel(QStringLiteral("Scanne un dossier pour remplir la vidéothèque."), this);
    now_details->setWordWrap(true);
    now_details->setStyleSheet(QStringLiteral("color:#aaaaaa; font-size:10pt;"));
    text->addWidget(now_details);

    auto* buttons = new QHBoxLayout;
    const auto addButton = [this, buttons](const QString& label, const QString& objectName = QString()) {
        auto* button = new QPushButton(label, this);
        if (!objectName.isEmpty()) {
            button->setObjectName(objectName);
        }
        buttons->addWidget(button);
        return button;
    };
    play_button = addButton(QStringLiteral("▶ Lire"), QStringLiteral("Primary"));
    external_button = addButton(QStringLiteral("↗ Externe"));
    favorite_button = addButton(QStringLiteral("♥ Favori"));
    watched_button = addButton(QStringLiteral("✓ Vu / non vu"));
    protect_button = addButton(QStringLiteral("🔒 Protéger"));
    shorts_button = addButton(QStringLiteral("⚡ Shorts"), QStringLiteral("Purple"));
    surprise_button = addButton(QStringLiteral("🎲 Surprise"));
    surprise_button->setToolTip(QStringLiteral(
        "Lance une vidéo proposée par Orvela selon tes favoris, reprises, lectures et ajouts récents."));
    buttons->addStretch(1);
    text->addLayout(buttons);
    text->addStretch(1);
    layout->addLayout(text, 1);

    hero_preview_box = new QFrame(this);
    hero_preview_box->setFixedSize(260, 170);
    hero_preview_box->setStyleSheet(
        QStringLiteral("background:#0d0d0d; border:1px solid #333; border-radius:14px;"));
    hero_stack = new QStackedLayout(hero_preview_box);
    hero_stack->setContentsMargins(0, 0, 0, 0);

    poster = new QLabel(QStringLiteral("NO POSTER"), hero_preview_box);
    poster->setAlignment(Qt::AlignCenter);
    poster->setStyleSheet(
        QStringLiteral("background:#0d0d0d; border-radius:14px; color:#aaaaaa; font-weight:700;"));
    hero_stack->addWidget(poster);

    hero_video = new QVideoWidget(hero_preview_box);
    hero_video->setStyleSheet(QStringLiteral("background:#000000; border-radius:14px;"));
    hero_stack->addWidget(hero_video);
    layout->addWidget(hero_preview_box);

    // The preview never makes a sound.
    hero_preview_player = new QMediaPlayer(this);
    hero_preview_audio = new QAudioOutput(this);
    hero_preview_audio->setVolume(0.0F);
    hero_preview_audio->setMuted(true);
    hero_preview_player->setAudioOutput(hero_preview_audio);
    hero_preview_player->setVideoOutput(hero_video);

    for (QWidget* target : {static_cast<QWidget*>(hero_preview_box), static_cast<QWidget*>(hero_video),
                            static_cast<QWidget*>(poster)}) {
        target->setCursor(Qt::PointingHandCursor);
        target->installEventFilter(this);
    }
}

bool HeroPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // Consumed, so a press on the poster does not reach the box a second time.
        emit preview_pressed();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace orvela
