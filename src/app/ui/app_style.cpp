// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/app_style.h"

#include <QApplication>
#include <QStyleFactory>

namespace orvela {

namespace {

// Base looks by widget type.
constexpr char kBaseRules[] = R"(
QMainWindow {
    background: #0f0f10;
}
QWidget {
    color: #f1f1f1;
    font-family: "Segoe UI";
    font-size: 10pt;
}
QToolTip {
    background: #171020;
    color: #f1eaff;
    border: 1px solid rgba(122, 60, 255, 0.55);
    border-radius: 8px;
    padding: 8px;
    font-size: 9pt;
}
QLineEdit {
    background: #0f0f10;
    border: 1px solid #333333;
    border-radius: 21px;
    padding: 10px 16px;
    color: #f1f1f1;
    font-size: 11pt;
}
QPushButton {
    background: #272727;
    color: #f1f1f1;
    border: 1px solid #333333;
    border-radius: 17px;
    padding: 8px 13px;
    font-weight: 600;
}
QPushButton:hover {
    background: #343434;
}
QPushButton:pressed {
    background: #202020;
}
QPushButton::menu-indicator {
    subcontrol-origin: padding;
    subcontrol-position: right center;
    right: 6px;
}
QScrollArea {
    background: #0f0f10;
    border: none;
}
QScrollArea > QWidget#qt_scrollarea_viewport, QScrollArea > QWidget > QWidget {
    background: #0f0f10;
}
QComboBox {
    background: #272727;
    color: #f1f1f1;
    border: 1px solid #3a3a3a;
    border-radius: 15px;
    padding: 7px 12px;
    min-width: 150px;
}
QComboBox:hover {
    background: #343434;
    border: 1px solid #7a3cff;
}
QComboBox::drop-down {
    border: none;
    width: 26px;
}
QComboBox QAbstractItemView {
    background: #181818;
    color: #f1f1f1;
    selection-background-color: #7a3cff;
    border: 1px solid #3a3a3a;
}
QSlider::groove:horizontal {
    border: none;
    height: 6px;
    background: #2b2b2b;
    border-radius: 3px;
}
QSlider::handle:horizontal {
    background: #7a3cff;
    border: 1px solid #9b75ff;
    width: 16px;
    margin: -5px 0;
    border-radius: 8px;
}
QSlider::sub-page:horizontal {
    background: #7a3cff;
    border-radius: 3px;
}
)";

// Thin violet scroll bars without arrow buttons.
constexpr char kScrollBarRules[] = R"(
QScrollBar:vertical {
    background: rgba(255, 255, 255, 0.018);
    width: 12px;
    margin: 8px 2px 8px 2px;
    border: none;
    border-radius: 6px;
}
QScrollBar::handle:vertical {
    background: rgba(122, 60, 255, 0.42);
    min-height: 58px;
    border-radius: 6px;
    border: 1px solid rgba(155, 117, 255, 0.18);
}
QScrollBar::handle:vertical:hover {
    background: rgba(122, 60, 255, 0.72);
    border: 1px solid rgba(190, 165, 255, 0.30);
}
QScrollBar::handle:vertical:pressed {
    background: rgba(144, 85, 255, 0.92);
}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical,
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {
    background: transparent;
    height: 0px;
}
QScrollBar:horizontal {
    background: rgba(255, 255, 255, 0.018);
    height: 10px;
    margin: 3px 10px 3px 10px;
    border: none;
}
QScrollBar::handle:horizontal {
    background: rgba(122, 60, 255, 0.30);
    min-width: 48px;
    border-radius: 4px;
    border: 1px solid rgba(155, 117, 255, 0.12);
}
QScrollBar::handle:horizontal:hover {
    background: rgba(122, 60, 255, 0.58);
    border: 1px solid rgba(190, 165, 255, 0.22);
}
QScrollBar::handle:horizontal:pressed {
    background: rgba(144, 85, 255, 0.78);
}
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal,
QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal {
    background: transparent;
    width: 0px;
}
)";

// Looks chosen by object name.
constexpr char kNamedRules[] = R"(
#TopBar {
    background: #181818;
    border-bottom: 1px solid #2a2a2a;
}
#SideBar {
    background: #111112;
    border-right: 1px solid #242424;
}
#Hero {
    background: #171717;
    border: 1px solid #2b2b2b;
    border-radius: 18px;
}
#Card {
    background: #1f1f1f;
    border: 1px solid #2d2d2d;
    border-radius: 16px;
}
#Card:hover {
    background: #272727;
    border: 1px solid #5b3bb2;
}
#CardSelected {
    background: #27223a;
    border: 1px solid #7a3cff;
    border-radius: 16px;
}
QFrame#Card[selected="true"], QFrame#CardSelected[selected="true"] {
    border: 1px solid #7a3cff;
}
QFrame#Card[focused="true"], QFrame#CardSelected[focused="true"] {
    border: 2px solid #c6b0ff;
}
QLabel#CardThumb {
    background: #0d0d0d;
    border-radius: 12px;
    color: #aaaaaa;
}
QLabel#CardThumbNotice {
    background: rgba(13, 13, 13, 200);
    border-radius: 8px;
    padding: 3px 8px;
    color: #aaaaaa;
}
QLabel#CardBadge {
    background: #1f2435;
    color: #b9c8ff;
    border-radius: 8px;
    padding: 4px 8px;
    font-size: 8pt;
    font-weight: 700;
}
QLabel#CardBadge[kind="film"] {
    background: #241a34;
    color: #d8c0ff;
}
QLabel#CardBadge[kind="short"] {
    background: #2a1d3d;
    color: #dcc8ff;
}
QLabel#CardFavourite {
    color: #7a3cff;
    font-weight: 900;
    font-size: 12pt;
}
QLabel#CardWatched {
    color: #3ebd6b;
    font-weight: 700;
    font-size: 8pt;
}
QLabel#CardProtected {
    color: #c6b0ff;
    font-weight: 900;
    font-size: 10pt;
}
QLabel#CardTitle {
    font-size: 11pt;
    font-weight: 700;
    color: #f1f1f1;
}
QLabel#CardDetails, QLabel#CardPlays {
    color: #aaaaaa;
    font-size: 9pt;
}
QPushButton#Purple[card="true"] {
    padding: 5px 10px;
    font-size: 8.5pt;
    font-weight: 700;
}
QFrame#DashboardRow {
    background: rgba(255,255,255,0.018);
    border: 1px solid rgba(122,60,255,0.10);
    border-radius: 18px;
}
QLabel#DashboardRowTitle {
    border: none;
    background: transparent;
    font-size: 15pt;
    font-weight: 950;
    color: #ffffff;
}
QLabel#DashboardRowSubtitle {
    border: none;
    background: transparent;
    font-size: 9pt;
    color: #b9a8e8;
    font-weight: 650;
}
QLabel#DashboardRowBadge {
    border: none;
    background: rgba(122,60,255,0.18);
    color: #dcc8ff;
    border-radius: 9px;
    padding: 5px 10px;
    font-size: 8.5pt;
    font-weight: 800;
}
QListView#DashboardRowStrip {
    border: none;
    background: transparent;
}
QListView#DashboardRowStrip > QWidget#qt_scrollarea_viewport {
    background: transparent;
}
QFrame#HeroBanner {
    background: qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 rgba(122,60,255,0.30), stop:0.52 rgba(18,18,20,0.98), stop:1 rgba(215,162,74,0.16));
    border: 1px solid rgba(155,117,255,0.34);
    border-radius: 24px;
}
QFrame#HeroBanner QLabel {
    border: none;
    background: transparent;
}
QLabel#HeroBannerKicker {
    font-size: 10pt;
    color: #cbbcff;
    font-weight: 950;
    letter-spacing: 1px;
}
QLabel#HeroBannerTitle {
    font-size: 25pt;
    font-weight: 950;
    color: #ffffff;
}
QLabel#HeroBannerInfo {
    font-size: 10.5pt;
    color: #ded4ff;
    font-weight: 750;
}
QFrame#HeroBanner QLabel#HeroBannerPicture {
    background: #0d0d0d;
    border: 1px solid rgba(255,255,255,0.14);
    border-radius: 16px;
    color: #aaa;
    font-weight: 900;
}
QWidget#ContentRoot {
    background: #0f0f10;
}
QWidget#CardsRoot {
    background: #0f0f10;
}
QPushButton#Primary {
    background: #7a3cff;
    border: 1px solid #9b75ff;
    color: white;
}
QPushButton#Primary:hover {
    background: #9055ff;
}
QPushButton#Gold {
    background: #d7a24a;
    border: 1px solid #e5ba68;
    color: #1d1104;
}
QPushButton#Gold:hover {
    background: #e2b463;
}
QPushButton#Purple {
    background: #7a3cff;
    border: 1px solid #9b75ff;
    color: white;
}
QPushButton#Purple:hover {
    background: #9055ff;
}
QPushButton#Nav {
    text-align: left;
    background: transparent;
    border: none;
    border-radius: 12px;
    padding: 8px 12px;
    font-size: 9.2pt;
    min-height: 30px;
}
QPushButton#Nav:hover {
    background: rgba(255, 255, 255, 0.055);
}
QPushButton#NavActive {
    text-align: left;
    background: rgba(122, 60, 255, 0.16);
    border: 1px solid rgba(122, 60, 255, 0.24);
    border-radius: 12px;
    padding: 8px 12px;
    font-size: 9.2pt;
    min-height: 30px;
}
QPushButton#Nav[compact="true"], QPushButton#NavActive[compact="true"] {
    border-radius: 9px;
    padding: 1px 12px;
    min-height: 20px;
}
QPushButton#SideIcon {
    background: rgba(255, 255, 255, 0.045);
    color: #e8ddff;
    border: 1px solid rgba(255, 255, 255, 0.06);
    border-radius: 13px;
    padding: 0px;
    min-width: 38px;
    max-width: 38px;
    min-height: 34px;
    max-height: 34px;
    font-size: 10pt;
}
QPushButton#SideIcon:hover {
    background: rgba(122, 60, 255, 0.16);
    border: 1px solid rgba(122, 60, 255, 0.28);
}
QPushButton#SideIconPrimary {
    background: rgba(122, 60, 255, 0.34);
    color: #ffffff;
    border: 1px solid rgba(155, 117, 255, 0.42);
    border-radius: 13px;
    padding: 0px;
    min-width: 38px;
    max-width: 38px;
    min-height: 34px;
    max-height: 34px;
    font-size: 10pt;
    font-weight: 800;
}
QPushButton#SideIconPrimary:hover {
    background: rgba(122, 60, 255, 0.48);
}
QPushButton#SideTiny {
    text-align: center;
    background: transparent;
    color: #aaa;
    border: 1px solid rgba(255, 255, 255, 0.045);
    border-radius: 10px;
    padding: 6px 8px;
    min-height: 24px;
    font-size: 8.5pt;
}
QPushButton#SideTiny:hover {
    background: rgba(255, 255, 255, 0.055);
    color: #f1f1f1;
}
QPushButton#SideActionPrimary {
    text-align: left;
    background: rgba(122, 60, 255, 0.28);
    color: #ffffff;
    border: 1px solid rgba(155, 117, 255, 0.42);
    border-radius: 13px;
    padding: 8px 12px;
    min-height: 32px;
    font-size: 9pt;
    font-weight: 700;
}
QPushButton#SideActionPrimary:hover {
    background: rgba(122, 60, 255, 0.42);
}
QLabel#VoiceStatus {
    color: #cbbcff;
    background: rgba(122, 60, 255, 0.08);
    border: 1px solid rgba(122, 60, 255, 0.16);
    border-radius: 10px;
    padding: 7px 9px;
    font-size: 8.5pt;
}
QPushButton#VoiceActive {
    background: rgba(62, 189, 107, 0.22);
    color: #dcffe9;
    border: 1px solid rgba(62, 189, 107, 0.38);
    border-radius: 13px;
    padding: 8px 12px;
    font-weight: 800;
}
QPushButton#VoiceActive:hover {
    background: rgba(62, 189, 107, 0.34);
}
)";

} // namespace

// The sheet is joined on the first call and kept for the life of the process, so nothing that
// changes later in the run can alter it. Many rules match an object name, and some a dynamic
// property as well (selected, focused, compact, card, kind). Qt does not re-evaluate such a
// selector by itself when the property changes on a widget already shown: the code that changes it
// has to have the style unpolish and polish the widget again. Renaming an object in the interface
// code silently drops its look, since a selector that matches nothing raises no error.
QString STYLE()
{
    // The order matters only between selectors of equal weight, where the later rule wins: a
    // pressed scroll bar handle under the mouse matches both :hover and :pressed, and takes the
    // :pressed colour because it comes second. Otherwise the weight decides, an object name
    // counting more than properties and states, and those more than a type. That is why the
    // picture rule is written QFrame#HeroBanner QLabel#HeroBannerPicture: QLabel#HeroBannerPicture
    // alone would lose its border and background to QFrame#HeroBanner QLabel, which has one type
    // more. Likewise a selected card keeps its #7a3cff border while hovered, and takes only the
    // hover background.
    static const QString sheet = QString::fromUtf8(kBaseRules) + QString::fromUtf8(kScrollBarRules) +
                                 QString::fromUtf8(kNamedRules) + dialog_rules();
    // The copy shares its text with the static string, so repeated calls are cheap and a caller
    // that edits its copy leaves the kept one as it was. Sizes in the sheet are those of the
    // content, with padding and border added: a Nav button is at least 30 + 8 + 8 = 46 pixels
    // high, and a compact one 20 + 1 + 1 = 22; NavActive adds 2 for its border.
    return sheet;
}

// Sets the look in three layers: the style that draws the widgets, the palette it draws with, and
// the sheet that overrides both where it has a rule. All three are set on the application and not
// on a window, so dialogs and tool tips without a parent get them too, as do widgets created
// later. It needs a constructed QApplication and belongs on the GUI thread. Calling it before the
// first window is shown avoids restyling widgets that already exist, which Qt does for each of
// them when the application's sheet changes.
void apply_app_look(QApplication& app)
{
    // Fusion draws from the palette everywhere the sheet says nothing (dialog frames, item
    // views, check marks), on every platform alike.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        // The application takes ownership of the style object, so it is not deleted here. If Qt
        // cannot supply Fusion, create returns null and the current style stays; the palette and
        // the sheet are still applied to it.
        app.setStyle(fusion);
    }
    // Comes after setStyle, because changing the application's style can put the palette back to
    // default colours, which would undo the dark one.
    app.setPalette(dark_palette());
    // Where the sheet and the palette both give a colour, the sheet wins: a QLineEdit is filled
    // with the sheet's #0f0f10 and not with the palette's Base, #121213. To recolour a widget
    // type, look for a rule in the sheet first; a palette change shows only where no rule sets
    // that colour.
    app.setStyleSheet(STYLE());
}

} // namespace orvela
