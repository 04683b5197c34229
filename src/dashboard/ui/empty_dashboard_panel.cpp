// SPDX-License-Identifier: GPL-3.0-or-later
#include "dashboard/ui/empty_dashboard_panel.h"

#include "library/ui/folder_scan_flow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvela {

namespace {

// Builds the whole panel once, in its constructor: a title, the caller's message, a line of four
// fixed tiles from make_tile, then a line of buttons. The scan and show-all buttons are made in
// every case, while the two that lift a search or a letter depend on the EmptyViewNarrowing given.
// Clicks go straight out as signals of the panel, so no scan is started and no filter is changed
// here. set_scan_running later hands the scan button to show_scan_running.
QFrame* make_tile(const QString& icon, const QString& name, const QString& text, QWidget* parent)
{
    auto* tile = new QFrame(parent);
    // QLabel derives from QFrame, so the first rule matches the tile's labels as well. The second
    // one takes the border and background off them; without it each label would get a box of its
    // own.
    tile->setStyleSheet(QStringLiteral("QFrame { background: rgba(0,0,0,0.24); border: 1px solid "
                                       "rgba(255,255,255,0.08); border-radius: 16px; } "
                                       "QLabel { border: none; background: transparent; }"));
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(14, 12, 14, 12);
    auto* icon_label = new QLabel(icon, tile);
    icon_label->setStyleSheet(QStringLiteral("font-size:20pt;"));
    auto* name_label = new QLabel(name, tile);
    name_label->setStyleSheet(QStringLiteral("font-size:10.5pt; font-weight:900; color:#ffffff;"));
    auto* text_label = new QLabel(text, tile);
    text_label->setWordWrap(true);
    text_label->setStyleSheet(QStringLiteral("font-size:8.5pt; color:#aaa;"));
    layout->addWidget(icon_label);
    layout->addWidget(name_label);
    layout->addWidget(text_label);
    return tile;
}

} // namespace

// The narrowing flags only add buttons at the front of the line. With search true and letter false
// it reads "Effacer la recherche", "Scanner ma vidéothèque", "Tout afficher"; with the default {}
// it holds the last two alone.
EmptyDashboardPanel::EmptyDashboardPanel(const QString& message, QWidget* parent,
                                         EmptyViewNarrowing narrowing)
    : QFrame(parent)
{
    // This sheet reaches the children too, and its QFrame rule matches the tiles. They keep their
    // own look because a widget's own sheet wins over an inherited one for the same property, so a
    // tile has to set its background, border and radius itself.
    setStyleSheet(QStringLiteral(
        "QFrame { background: qlineargradient(x1:0,y1:0,x2:1,y2:1, stop:0 rgba(122,60,255,0.16), stop:0.55 "
        "rgba(31,31,31,0.96), stop:1 rgba(215,162,74,0.10)); border: 1px solid rgba(122,60,255,0.28); "
        "border-radius: 22px; } QLabel { border: none; background: transparent; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(12);

    auto* title = new QLabel(QStringLiteral("✨ Orvela Video prépare ta salle de cinéma locale"), this);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-size:22pt; font-weight:900; color:#ffffff;"));
    layout->addWidget(title);

    auto* text = new QLabel(message, this);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("font-size:12pt; color:#cfc6e8;"));
    layout->addWidget(text);

    // Made without a parent: addLayout below hands it to the panel's layout. The tiles are
    // children of the panel, not of this layout.
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    tiles->addWidget(make_tile(QStringLiteral("⭐"), QStringLiteral("À l'affiche"),
                               QStringLiteral("Favoris, récents et vidéos souvent lancées"), this));
    tiles->addWidget(make_tile(QStringLiteral("📺"), QStringLiteral("Épisodes suivants"),
                               QStringLiteral("La suite des séries déjà commencées"), this));
    tiles->addWidget(make_tile(QStringLiteral("📦"), QStringLiteral("Sagas"),
                               QStringLiteral("Regroupement par dossier ou titre proche"), this));
    tiles->addWidget(make_tile(QStringLiteral("🧲"), QStringLiteral("Même univers"),
                               QStringLiteral("Vidéos proches de la sélection actuelle"), this));
    layout->addLayout(tiles);

    auto* buttons = new QHBoxLayout;
    // What emptied the page comes first: lifting it is the likeliest way back to videos.
    if (narrowing.search) {
        // The panel owns the button as its parent, so the member is a plain pointer that must not
        // be used once the panel is gone.
        m_clear_search_button = new QPushButton(QStringLiteral("Effacer la recherche"), this);
        m_clear_search_button->setObjectName(QStringLiteral("Gold"));
        connect(m_clear_search_button, &QPushButton::clicked, this,
                &EmptyDashboardPanel::clear_search_requested);
        buttons->addWidget(m_clear_search_button);
    }
    if (narrowing.letter) {
        m_all_letters_button = new QPushButton(QStringLiteral("Toutes les lettres"), this);
        m_all_letters_button->setObjectName(QStringLiteral("Gold"));
        connect(m_all_letters_button, &QPushButton::clicked, this,
                &EmptyDashboardPanel::all_letters_requested);
        buttons->addWidget(m_all_letters_button);
    }
    m_scan_button = new QPushButton(QStringLiteral("Scanner ma vidéothèque"), this);
    m_scan_button->setObjectName(QStringLiteral("Primary"));
    m_show_all_button = new QPushButton(QStringLiteral("Tout afficher"), this);
    // Signal to signal: the checked flag of clicked is dropped, since scan_requested takes no
    // argument.
    connect(m_scan_button, &QPushButton::clicked, this, &EmptyDashboardPanel::scan_requested);
    connect(m_show_all_button, &QPushButton::clicked, this, &EmptyDashboardPanel::show_all_requested);
    buttons->addWidget(m_scan_button);
    buttons->addWidget(m_show_all_button);
    // Takes the width left over, so the buttons stay together on the left instead of spreading
    // over the line.
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

// Needs no null check, as the constructor makes the scan button in every case. The text passed is
// the one the constructor gives the button, so the two have to change together.
void EmptyDashboardPanel::set_scan_running(bool running)
{
    show_scan_running(m_scan_button, running, QStringLiteral("Scanner ma vidéothèque"));
}

} // namespace orvela
