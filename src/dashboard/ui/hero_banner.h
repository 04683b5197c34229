// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QImage>
#include <QString>

class QLabel;
class QPushButton;

namespace orvela {

// The featured video at the top of the home view: its title, an information line, three
// buttons and its picture.
class HeroBanner : public QFrame {
    Q_OBJECT

public:
    // info_line is already joined; poster_path may be empty or unreadable ("ORVELA PICK").
    HeroBanner(qint64 video_id, const QString& title, const QString& info_line, const QString& poster_path,
               QWidget* parent = nullptr);

    qint64 video_id() const { return m_video_id; }
    // Shows the image cover-scaled in the picture box, or "ORVELA PICK" when it does not load.
    // Decoded on a worker: the box is empty until the picture comes, unless it was decoded
    // at this size before.
    void set_picture(const QString& poster_path);

    QLabel* title_label = nullptr;
    QLabel* info_label = nullptr;
    QLabel* picture = nullptr;
    QPushButton* play_button = nullptr;     // "▶ Lire maintenant"
    QPushButton* other_button = nullptr;    // "🎲 Autre suggestion"
    QPushButton* favorite_button = nullptr; // "♥ Favori"

signals:
    // "▶ Lire maintenant" or a press on the picture: play from the start.
    void play_requested(qint64 video_id);
    void other_requested();
    void favorite_requested(qint64 video_id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void picture_arrived(const QString& key, const QImage& cover);
    void show_cover(const QImage& cover, const QSize& box);

    qint64 m_video_id;
    // The picture asked for and not come yet.
    QString m_waiting_key;
};

} // namespace orvela
