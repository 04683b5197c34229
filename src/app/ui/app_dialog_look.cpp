// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/app_style.h"

#include <QColor>
#include <QPalette>

namespace orvela {

namespace {

// Dialogs (messages, questions, password and folder choosers) wear the same dark theme as
// the windows; the item views and headers of the folder chooser are not reached otherwise.
constexpr char kDialogRules[] = R"(
QDialog {
    background: #181818;
}
QDialog QLabel {
    background: transparent;
    color: #f1f1f1;
}
QDialog QPushButton {
    min-width: 88px;
}
QTreeView, QListView {
    background: #121213;
    alternate-background-color: #18181a;
    color: #f1f1f1;
    border: 1px solid #2d2d2d;
    border-radius: 8px;
    selection-background-color: #7a3cff;
    selection-color: #ffffff;
}
QHeaderView::section {
    background: #202020;
    color: #d6d6d6;
    border: none;
    border-right: 1px solid #2d2d2d;
    padding: 5px 8px;
}
QMenu {
    background: #181818;
    color: #f1f1f1;
    border: 1px solid #3a3a3a;
}
QMenu::item:selected {
    background: #7a3cff;
    color: #ffffff;
}
QToolButton {
    background: #272727;
    border: 1px solid #333333;
    border-radius: 8px;
    padding: 3px;
}
QToolButton:hover {
    background: #343434;
}
)";

} // namespace

// STYLE() appends these rules to the application's sheet, so the selectors that name no dialog
// (item views, headers, menus, tool buttons) reach such widgets in every window. A rule with an
// object name still outranks them: QListView#DashboardRowStrip stays transparent although
// QListView gets a background here.
QString dialog_rules()
{
    return QString::fromUtf8(kDialogRules);
}

// Several colours repeat those of the style sheets and have to be changed together with them: Base
// is the #121213 of the item views, Highlight the #7a3cff of their selection, and the two tool tip
// roles the colours of the QToolTip rule.
QPalette dark_palette()
{
    QPalette palette;
    const QColor text(0xf1, 0xf1, 0xf1);
    const QColor dim(0x7c, 0x7c, 0x7c);
    palette.setColor(QPalette::Window, QColor(0x18, 0x18, 0x18));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(0x12, 0x12, 0x13));
    palette.setColor(QPalette::AlternateBase, QColor(0x18, 0x18, 0x1a));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    palette.setColor(QPalette::Button, QColor(0x27, 0x27, 0x27));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x7a, 0x3c, 0xff));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0x17, 0x10, 0x20));
    palette.setColor(QPalette::ToolTipText, QColor(0xf1, 0xea, 0xff));
    palette.setColor(QPalette::Link, QColor(0xb9, 0x9b, 0xff));
    palette.setColor(QPalette::LinkVisited, QColor(0xd0, 0xb8, 0xff));
    // From here to Shadow the bevel shades run from light to dark around Button (0x27): 0x3a,
    // 0x30, then 0x26, 0x10 and black. Keep that order, or raised edges look sunken.
    palette.setColor(QPalette::Light, QColor(0x3a, 0x3a, 0x3a));
    palette.setColor(QPalette::Midlight, QColor(0x30, 0x30, 0x30));
    palette.setColor(QPalette::Mid, QColor(0x26, 0x26, 0x26));
    palette.setColor(QPalette::Dark, QColor(0x10, 0x10, 0x10));
    palette.setColor(QPalette::Shadow, Qt::black);
    // Must follow the calls above: setColor without a group writes the role for every group, so an
    // earlier Disabled colour would be overwritten by the plain text colour.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, dim);
    }
    return palette;
}

} // namespace orvela
