#include "dashboard/ui/hero_banner.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvela {

HeroBanner::HeroBanner(qint64 video_id, const QString& title, const QString& info_line,
                       const QString& poster_path, QWidget* parent)
    : QFrame(parent), m_video_id(video_id)
{
    setStyleSheet(QStringLiteral(
        "QFrame { background: qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 rgba(122,60,255,0.30), stop:0.52 "
        "rgba(18,18,20,0.98), stop:1 rgba(215,162,74,0.16)); border: 1px solid rgba(155,117,255,0.34); "
        "border-radius: 24px; } QLabel { border: none; background: transparent; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(18);

    auto* column = new QVBoxLayout;
    auto* kicker = new QLabel(QStringLiteral("🎬 CHOIX DE ORVELA"), this);
    kicker->setStyleSheet(
        QStringLiteral("font-size:10pt; color:#cbbcff; font-weight:950; letter-spacing:1px;"));
    column->addWidget(kicker);
    title_label = new QLabel(title, this);
    title_label->setWordWrap(true);
    title_label->setStyleSheet(QStringLiteral("font-size:25pt; font-weight:950; color:#ffffff;"));
    column->addWidget(title_label);
    info_label = new QLabel(info_line, this);
    info_label->setStyleSheet(QStringLiteral("font-size:10.5pt; color:#ded4ff; font-weight:750;"));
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
    picture->setStyleSheet(QStringLiteral("background:#0d0d0d; border:1px solid rgba(255,255,255,0.14); "
                                          "border-radius:16px; color:#aaa; font-weight:900;"));
    set_picture(poster_path);
    picture->setCursor(Qt::PointingHandCursor);
    picture->installEventFilter(this);
    layout->addWidget(picture);

    connect(play_button, &QPushButton::clicked, this, [this] { emit play_requested(m_video_id); });
    connect(other_button, &QPushButton::clicked, this, &HeroBanner::other_requested);
    connect(favorite_button, &QPushButton::clicked, this, [this] { emit favorite_requested(m_video_id); });
}

void HeroBanner::set_picture(const QString& poster_path)
{
    QPixmap image;
    if (!poster_path.isEmpty() && QFileInfo::exists(poster_path) && image.load(poster_path)) {
        const QSize box = picture->size();
        const QPixmap cover = image.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        picture->setPixmap(cover.copy((cover.width() - box.width()) / 2, (cover.height() - box.height()) / 2,
                                      box.width(), box.height()));
        picture->setText(QString());
    } else {
        picture->setPixmap(QPixmap());
        picture->setText(QStringLiteral("ORVELA PICK"));
    }
}

bool HeroBanner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picture && event->type() == QEvent::MouseButtonPress) {
        emit play_requested(m_video_id);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace orvela
