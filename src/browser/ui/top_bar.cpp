// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/ui/top_bar.h"

#include "library/ui/folder_scan_flow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "browser/ui/voice_tooltip.h"

namespace orvela {

// Lays out the bar as one horizontal row and turns what happens in it into signals, leaving the
// work to whoever listens. Clicks, typing and Enter are passed on by signal-to-signal connections,
// while Escape is caught by the event filter set on the search field. The field and the three
// buttons are children of the bar, which frees them, and their pointers are set here once, so the
// other methods use them without a null check.
TopBar::TopBar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("TopBar"));
    setFixedHeight(72);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 10, 18, 10);

    auto* logo = new QLabel(QStringLiteral("▶"), this);
    logo->setStyleSheet(QStringLiteral("color:#7a3cff; font-size:28pt; font-weight:900;"));
    layout->addWidget(logo);

    auto* brand = new QVBoxLayout;
    auto* brand_name = new QLabel(QStringLiteral("ORVELA VIDEO"), this);
    brand_name->setStyleSheet(QStringLiteral("font-size:15pt; font-weight:800;"));
    auto* brand_module = new QLabel(QStringLiteral("rozir module"), this);
    brand_module->setStyleSheet(QStringLiteral("color:#aaaaaa; font-size:8pt;"));
    brand->addWidget(brand_name);
    brand->addWidget(brand_module);
    layout->addLayout(brand);
    layout->addSpacing(22);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Rechercher dans votre vidéothèque..."));
    m_search->setAccessibleName(QStringLiteral("Rechercher"));
    m_search->setAccessibleDescription(
        QStringLiteral("Titre, dossier ou année ; Entrée va au premier résultat, Échap efface."));
    // The filter sees key presses before the field does; without it no Escape would reach
    // eventFilter.
    m_search->installEventFilter(this);
    // Stretch 1 gives the field the width the other widgets leave over.
    layout->addWidget(m_search, 1);

    m_scan_button = new QPushButton(QStringLiteral("Scanner vidéos"), this);
    m_scan_button->setObjectName(QStringLiteral("Primary"));
    layout->addWidget(m_scan_button);

    m_play_button = new QPushButton(QStringLiteral("Lire"), this);
    m_play_button->setObjectName(QStringLiteral("Gold"));
    layout->addWidget(m_play_button);

    m_voice_button = new QPushButton(QStringLiteral("🎙"), this);
    m_voice_button->setToolTip(voice_tooltip());
    m_voice_button->setAccessibleName(QStringLiteral("Mode vocal"));
    m_scan_button->setAccessibleDescription(QStringLiteral("Choisir un dossier et cataloguer ses vidéos"));
    m_play_button->setAccessibleDescription(QStringLiteral("Lire la vidéo sélectionnée"));
    layout->addWidget(m_voice_button);

    connect(m_search, &QLineEdit::textChanged, this, &TopBar::search_changed);
    connect(m_search, &QLineEdit::returnPressed, this, &TopBar::search_submitted);
    connect(m_scan_button, &QPushButton::clicked, this, &TopBar::scan_requested);
    connect(m_play_button, &QPushButton::clicked, this, &TopBar::play_requested);
    connect(m_voice_button, &QPushButton::clicked, this, &TopBar::voice_requested);
}

// Tests the event type before the cast, which is valid for key events alone. Escape leaves the
// text in place and just emits the signal.
bool TopBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        emit search_escaped();
        // True ends the event here, so neither the field nor its parents get this Escape.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

QString TopBar::search_text() const
{
    return m_search->text();
}

void TopBar::clear_search()
{
    // textChanged fires only on a real change, so clearing an empty field emits no search_changed.
    m_search->clear();
}

void TopBar::set_scan_running(bool running)
{
    show_scan_running(m_scan_button, running, QStringLiteral("Scanner vidéos"));
}

} // namespace orvela
