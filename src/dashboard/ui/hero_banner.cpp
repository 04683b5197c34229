// SPDX-License-Identifier: GPL-3.0-or-later
#include "dashboard/ui/hero_banner.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "library/ui/card_image_cache.h"

namespace orvela {

// Lays out a column of texts and buttons beside a picture box of fixed size, and turns clicks into
// signals. The picture comes by one of two ways: set_picture shows it at once when CardPictures
// returns it, or else keeps its key in m_waiting_key until picture_arrived receives that key. Both
// end in show_cover, which also writes the text standing in for a picture. The constructor sizes
// the box and connects picture_ready before it calls set_picture, which reads that size and may
// leave a picture to wait for.
HeroBanner::HeroBanner(qint64 video_id, const QString& title, const QString& info_line,
                       const QString& poster_path, QWidget* parent)
    : QFrame(parent), m_video_id(video_id)
{
    // Its look and its labels' come from the application's sheet, by the object names.
    setObjectName(QStringLiteral("HeroBanner"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(18);

    auto* column = new QVBoxLayout;
    auto* kicker = new QLabel(QStringLiteral("🎬 CHOIX D'ORVELA"), this);
    kicker->setObjectName(QStringLiteral("HeroBannerKicker"));
    column->addWidget(kicker);
    title_label = new QLabel(title, this);
    title_label->setWordWrap(true);
    title_label->setObjectName(QStringLiteral("HeroBannerTitle"));
    column->addWidget(title_label);
    info_label = new QLabel(info_line, this);
    info_label->setObjectName(QStringLiteral("HeroBannerInfo"));
    column->addWidget(info_label);

    auto* buttons = new QHBoxLayout;
    play_button = new QPushButton(QStringLiteral("▶ Lire maintenant"), this);
    play_button->setObjectName(QStringLiteral("Primary"));
    other_button = new QPushButton(QStringLiteral("🎲 Autre suggestion"), this);
    favorite_button = new QPushButton(QStringLiteral("♥ Favori"), this);
    buttons->addWidget(play_button);
    buttons->addWidget(other_button);
    buttons->addWidget(favorite_button);
    buttons->addStretch(1);
    column->addLayout(buttons);
    layout->addLayout(column, 1);

    picture = new QLabel(this);
    picture->setFixedSize(245, 145);
    picture->setAlignment(Qt::AlignCenter);
    picture->setObjectName(QStringLiteral("HeroBannerPicture"));
    connect(&CardPictures::shared(), &CardPictures::picture_ready, this, &HeroBanner::picture_arrived);
    set_picture(poster_path);
    picture->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so presses on the picture are caught in eventFilter.
    picture->installEventFilter(this);
    layout->addWidget(picture);

    // The lambda sends the video's id. Connected directly, the checked flag of clicked would be
    // converted to a number and sent as the id.
    connect(play_button, &QPushButton::clicked, this, [this] { emit play_requested(m_video_id); });
    connect(other_button, &QPushButton::clicked, this, &HeroBanner::other_requested);
    connect(favorite_button, &QPushButton::clicked, this, [this] { emit favorite_requested(m_video_id); });
}

// Forgetting the former key first makes a late picture harmless: if poster A is asked for and then
// B before A has come, A's key no longer matches and its picture is ignored.
void HeroBanner::set_picture(const QString& poster_path)
{
    m_waiting_key.clear();
    const QSize box = picture->size();
    // isFile is false for a folder as well as for a missing path; both get the text of a banner
    // without a picture.
    if (poster_path.isEmpty() || !QFileInfo(poster_path).isFile()) {
        show_cover(QImage(), box);
        return;
    }
    // Decoded on a worker at the box's size, like the cards' pictures; the box stays empty
    // until then.
    QString key;
    const QImage cover = CardPictures::shared().cover(poster_path, box, &key);
    if (cover.isNull()) {
        m_waiting_key = key;
        picture->setPixmap(QPixmap());
        picture->setText(QString());
        return;
    }
    show_cover(cover, box);
}

// CardPictures is shared, so keys asked for elsewhere can come through here too. The empty test
// matters because m_waiting_key is empty when nothing is awaited, and an empty key would then
// match.
void HeroBanner::picture_arrived(const QString& key, const QImage& cover)
{
    if (!key.isEmpty() && key == m_waiting_key) {
        m_waiting_key.clear();
        show_cover(cover, picture->size());
    }
}

// A null image and one the cache counts as a placeholder end the same way, as text. The
// placeholder test is given the box because set_picture asks for covers at that size.
void HeroBanner::show_cover(const QImage& cover, const QSize& box)
{
    if (cover.isNull() || CardPictures::shared().is_placeholder(cover, box)) {
        picture->setPixmap(QPixmap());
        picture->setText(QStringLiteral("ORVELA PICK"));
        return;
    }
    picture->setPixmap(QPixmap::fromImage(cut_to_box(cover, box)));
    picture->setText(QString());
}

// Acts on the press, whereas the buttons emit clicked on release. Returning true ends the event
// here; what is not a press on the picture goes on to QFrame.
bool HeroBanner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picture && event->type() == QEvent::MouseButtonPress) {
        emit play_requested(m_video_id);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace orvela
