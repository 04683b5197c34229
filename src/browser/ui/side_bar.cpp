// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/ui/side_bar.h"

#include <QHBoxLayout>
#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/ui/style_names.h"
#include "browser/section_query.h"
#include "browser/ui/voice_tooltip.h"

namespace orvela {

namespace {

// Builds the fixed-width column at the side of the window: a scrolling list of section buttons,
// then tools, voice controls, a status line and a progress row at its foot. Clicks leave as
// signals, and the results come back through the show_, set_ and mark_ methods. The section
// buttons are made from section_definitions and kept by key, which serves both the signal and the
// marking of the active one. Each resize runs fit_sections, which compares the height with what
// the full layout needs and switches the rows between full and compact.
QPushButton* make_tool_button(const QString& text, const QString& objectName, const QString& toolTip,
                              QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setToolTip(toolTip);
    // A symbol alone says nothing to a screen reader.
    button->setAccessibleName(toolTip);
    return button;
}

} // namespace

SideBar::SideBar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("SideBar"));
    setFixedWidth(255);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 18, 14, 14);
    layout->setSpacing(6);

    auto* library_title = new QLabel(QStringLiteral("Bibliothèque"), this);
    library_title->setStyleSheet(QStringLiteral("color:#aaaaaa; font-weight:700;"));
    layout->addWidget(library_title);

    // Sixteen buttons need some 830 px: on a short screen the list scrolls, so the tools,
    // the voice controls and the status line at the foot stay in view.
    auto* nav_scroll = new QScrollArea(this);
    m_nav_scroll = nav_scroll;
    nav_scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the viewport's size, so the buttons fill the width and the stretch at its
    // end has room to take up.
    nav_scroll->setWidgetResizable(true);
    nav_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    nav_scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Made without a parent: the scroll area becomes its owner at setWidget below.
    m_nav_list = new QWidget;
    auto* nav_layout = new QVBoxLayout(m_nav_list);
    m_nav_layout = nav_layout;
    nav_layout->setContentsMargins(0, 0, 0, 0);
    nav_layout->setSpacing(6);
    for (const SectionDefinition& section : section_definitions()) {
        auto* button = new QPushButton(section.nav_label, m_nav_list);
        button->setObjectName(QStringLiteral("Nav"));
        // The same text is the key in the button map, the argument of section_requested and what
        // mark_active_section compares.
        const QString key = section_key_text(section.key);
        m_nav_buttons.insert(key, button);
        nav_layout->addWidget(button);
        // The key is captured by value, since it lives for one turn of the loop only.
        connect(button, &QPushButton::clicked, this, [this, key] { emit section_requested(key); });
    }
    // Everything below the list sits at the foot of the bar.
    nav_layout->addStretch(1);
    nav_scroll->setWidget(m_nav_list);
    // The only stretch in the column: the list takes all spare height and is the part that gives
    // way when the bar gets shorter.
    layout->addWidget(nav_scroll, 1);
    layout->addSpacing(14);

    auto* tools_title = new QLabel(QStringLiteral("Outils"), this);
    tools_title->setStyleSheet(QStringLiteral("color:#777777; font-weight:700; font-size:8.5pt;"));
    layout->addWidget(tools_title);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(6);
    m_diagnose_button = make_tool_button(QStringLiteral("🛠"), QStringLiteral("SideIcon"),
                                         QStringLiteral("Diagnostic bibliothèque"), this);
    m_shorts_button = make_tool_button(QStringLiteral("⚡"), QStringLiteral("SideIconPrimary"),
                                       QStringLiteral("Mode Shorts"), this);
    m_external_button = make_tool_button(QStringLiteral("↗"), QStringLiteral("SideIcon"),
                                         QStringLiteral("Lecteur externe"), this);
    m_folder_button = make_tool_button(QStringLiteral("📂"), QStringLiteral("SideIcon"),
                                       QStringLiteral("Ouvrir dossier"), this);
    for (QPushButton* button : {m_diagnose_button, m_shorts_button, m_external_button, m_folder_button}) {
        tools->addWidget(button);
    }
    layout->addLayout(tools);

    m_show_all_button = new QPushButton(QStringLiteral("Tout afficher"), this);
    m_show_all_button->setObjectName(QStringLiteral("SideTiny"));
    layout->addWidget(m_show_all_button);

    m_voice_button = new QPushButton(QStringLiteral("🎙 Vocal"), this);
    m_voice_button->setObjectName(QStringLiteral("SideTiny"));
    m_voice_button->setToolTip(voice_tooltip());
    m_voice_install_button = new QPushButton(QStringLiteral("Installer vocal"), this);
    m_voice_install_button->setObjectName(QStringLiteral("SideTiny"));
    // A QBoxLayout rather than a QVBoxLayout, because fit_sections turns its direction when the
    // bar goes compact.
    m_voice_row = new QBoxLayout(QBoxLayout::TopToBottom);
    m_voice_row->setSpacing(6);
    m_voice_row->addWidget(m_voice_button);
    m_voice_row->addWidget(m_voice_install_button);
    layout->addLayout(m_voice_row);

    m_voice_status = new QLabel(QStringLiteral("Vocal inactif · wake word : Orvela"), this);
    m_voice_status->setObjectName(QStringLiteral("VoiceStatus"));
    m_voice_status->setWordWrap(true);
    layout->addWidget(m_voice_status);

    m_status = new QLabel(QStringLiteral("Prêt."), this);
    m_status->setWordWrap(true);
    m_status->setStyleSheet(QStringLiteral("color:#aaaaaa; font-size:9pt;"));
    // Three lines kept whatever the message: the bar above does not jump as a scan's file
    // names come and go.
    m_status->ensurePolished();
    // The polish above has to come first: it applies the sheet's 9pt font, and the metrics would
    // otherwise be those of the default one. With a line spacing of 15 the label is 3 * 15 + 2 =
    // 47 pixels tall.
    m_status->setFixedHeight(3 * m_status->fontMetrics().lineSpacing() + 2);
    // A one-line message stays at the top of the three lines instead of floating in their middle.
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_status);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("SideProgress"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_progress->setStyleSheet(QStringLiteral(
        "QProgressBar#SideProgress { background: rgba(255,255,255,0.07); border: none; border-radius: 3px; }"
        " QProgressBar#SideProgress::chunk { background: #7a3cff; border-radius: 3px; }"));
    m_progress->hide();
    m_cancel_button = new QPushButton(QStringLiteral("Annuler"), this);
    m_cancel_button->setObjectName(QStringLiteral("SideTiny"));
    // "Annuler" alone does not tell a screen reader what would be cancelled.
    m_cancel_button->setAccessibleName(QStringLiteral("Annuler le scan"));
    // Hidden apart from the bar: set_progress shows only the bar, and offer_cancel adds the button
    // for work that can be cancelled.
    m_cancel_button->hide();
    connect(m_cancel_button, &QPushButton::clicked, this, &SideBar::cancel_requested);
    auto* progress_row = new QHBoxLayout;
    progress_row->setContentsMargins(0, 0, 0, 0);
    progress_row->setSpacing(6);
    progress_row->addWidget(m_progress, 1, Qt::AlignVCenter);
    progress_row->addWidget(m_cancel_button, 0, Qt::AlignVCenter);
    layout->addLayout(progress_row);

    connect(m_diagnose_button, &QPushButton::clicked, this, &SideBar::diagnose_requested);
    connect(m_shorts_button, &QPushButton::clicked, this, &SideBar::shorts_requested);
    connect(m_external_button, &QPushButton::clicked, this, &SideBar::external_requested);
    connect(m_folder_button, &QPushButton::clicked, this, &SideBar::folder_requested);
    connect(m_show_all_button, &QPushButton::clicked, this, &SideBar::show_all_requested);
    connect(m_voice_button, &QPushButton::clicked, this, &SideBar::voice_requested);
    connect(m_voice_install_button, &QPushButton::clicked, this, &SideBar::install_requested);
}

// The fit is checked at each change of height, the one made when the bar is first laid out
// included.
void SideBar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    fit_sections();
}

void SideBar::fit_sections()
{
    // Measured at full height only, so that going compact never changes the answer.
    if (!m_compact) {
        // The height at which no section needs scrolling: what surrounds the list plus the list's
        // full need. With a bar of 900, a viewport of 500 and a list of 830, that is 900 - 500 +
        // 830 = 1230, so the bar goes compact and returns to full only from 1230 up. Measured
        // while compact, the smaller rows would lower the limit and the bar would flip back and
        // forth.
        m_full_height = height() - m_nav_scroll->viewport()->height() + m_nav_list->sizeHint().height();
    }
    const bool compact = height() < m_full_height;
    // Most steps of a window drag change nothing, and restyling all the buttons at each of them
    // would be wasted work.
    if (compact == m_compact) {
        return;
    }
    m_compact = compact;
    // Compact rows keep every section in reach on a 768 px laptop screen; below that the
    // list scrolls, its scroll bar showing.
    for (QPushButton* button : std::as_const(m_nav_buttons)) {
        set_style_property(button, "compact", compact);
    }
    // Sixteen buttons have fifteen gaps, so dropping 6 pixels from each gives back 90.
    m_nav_layout->setSpacing(compact ? 0 : 6);
    // Side by side, the two voice buttons take one row instead of two, which leaves more height to
    // the list.
    m_voice_row->setDirection(compact ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void SideBar::show_status(const QString& text)
{
    m_status->setText(text);
}

void SideBar::set_install_enabled(bool enabled)
{
    m_voice_install_button->setEnabled(enabled);
}

// Shows how far the work has come, or a busy bar when the total is not known (zero or less). It
// may be called at any rate, and each call shows the bar again.
void SideBar::set_progress(qint64 done, qint64 total)
{
    // Per mille, so that byte counts beyond what an int holds still fit the bar's range.
    constexpr int kSteps = 1000;
    if (total <= 0) {
        // An empty range is Qt's busy indicator; this branch also keeps the division below away
        // from a zero total.
        m_progress->setRange(0, 0);
    } else {
        // Set again each time, because an earlier call with no total may have left the bar in its
        // busy mode.
        m_progress->setRange(0, kSteps);
        // 750 of 3000 gives 750 * 1000 / 3000 = 250. Multiplying first matters, as 750 / 3000 is 0
        // in whole numbers, and the product is 64-bit until the final cast. A count past the
        // total, say 3500 of 3000, is held at 1000.
        m_progress->setValue(int(qBound<qint64>(0, done, total) * kSteps / total));
    }
    m_progress->show();
}

void SideBar::offer_cancel()
{
    m_cancel_button->show();
}

// Ends what set_progress and offer_cancel began; harmless when neither was called.
void SideBar::hide_progress()
{
    m_cancel_button->hide();
    m_progress->hide();
    // Forgets the last value, so the next run does not open on the old one.
    m_progress->reset();
}

// Goes over every button, so the one marked before gets its plain name back without being
// remembered. A key that matches no section leaves none marked and the list where it is.
void SideBar::mark_active_section(const QString& key)
{
    for (auto it = m_nav_buttons.cbegin(); it != m_nav_buttons.cend(); ++it) {
        set_style_name(it.value(), it.key() == key ? QStringLiteral("NavActive") : QStringLiteral("Nav"));
    }
    // A section chosen by voice or by "Tout afficher" may sit below the fold of a short bar.
    if (QPushButton* active = m_nav_buttons.value(key)) {
        // Keeps 6 pixels clear above and below the button, the row spacing of the full layout;
        // nothing is asked for sideways.
        m_nav_scroll->ensureWidgetVisible(active, 0, 6);
    }
}

} // namespace orvela
