// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QAudioOutput>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTest>
#include <QTimer>
#include <QVideoSink>
#include <QVideoWidget>

#include <algorithm>
#include <memory>

#include "app/app_paths.h"
#include "app/ui/app_style.h"
#include "browser/ui/hero_panel.h"
#include "browser/ui/letter_bar.h"
#include "browser/ui/video_grid.h"
#include "media/ui/video_canvas.h"
#include "dashboard/ui/stat_card.h"
#include "shell/orvela_video_rozir.h"
#include "browser/ui/side_bar.h"
#include "browser/ui/top_bar.h"
#include "library/ui/video_card.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "support/window_parts.h"
#include "support/test_environment.h"
#include "support/main_window_fixture.h"
#include "support/view_wait.h"

using namespace orvela;

namespace {

// Shared by the top bar's microphone and the side bar's voice button, whose tooltips must be the
// same.
const QString kVoiceTooltip = QStringLiteral("Mode vocal Orvela\n"
                                             "\n"
                                             "Dites « Orvela » puis une commande :\n"
                                             "• lecture / pause / stop\n"
                                             "• suivant / précédent\n"
                                             "• plein écran\n"
                                             "• cherche Alien\n"
                                             "• films / séries / shorts / favoris");

// The widgets of the texts table, by the name the rows use.
QHash<QString, QWidget*> named_widgets(OrvelaVideoRozir& w)
{
    // Built afresh from the given window on each call, because each row of the table runs on a new
    // window and the pointers die with the old one. A name missing here looks up as null, which
    // the test catches before using it.
    return {
        {"search", test::top_bar(w)->search()},
        {"scan", test::top_bar(w)->scan_button()},
        {"play", test::top_bar(w)->play_button()},
        {"top voice", test::top_bar(w)->voice_button()},
        {"diagnose", test::side_bar(w)->diagnose_button()},
        {"side shorts", test::side_bar(w)->shorts_button()},
        {"side external", test::side_bar(w)->external_button()},
        {"side folder", test::side_bar(w)->folder_button()},
        {"show all", test::side_bar(w)->show_all_button()},
        {"voice_button", test::side_bar(w)->voice_button()},
        {"voice_install_button", test::side_bar(w)->voice_install_button()},
        {"voice_status", test::side_bar(w)->voice_status()},
        {"status", test::side_bar(w)->status()},
        {"now_title", test::hero_panel(w)->now_title()},
        {"now_details", test::hero_panel(w)->now_details()},
        {"hero play", test::hero_panel(w)->play_button()},
        {"hero external", test::hero_panel(w)->external_button()},
        {"hero favorite", test::hero_panel(w)->favorite_button()},
        {"hero watched", test::hero_panel(w)->watched_button()},
        {"hero protect", test::hero_panel(w)->protect_button()},
        {"hero shorts", test::hero_panel(w)->shorts_button()},
        {"hero surprise", test::hero_panel(w)->surprise_button()},
        {"poster", test::hero_panel(w)->poster()},
        {"section_label", test::section_label(w)},
        {"count", test::section_count(w)},
        {"stat_total", test::stats_row(w)->total},
        {"stat_continue", test::stats_row(w)->to_resume},
        {"stat_favorites", test::stats_row(w)->favorites},
        {"stat_series", test::stats_row(w)->series},
        {"stat_shorts", test::stats_row(w)->shorts},
    };
}

// A line edit shows its placeholder while it is empty, so that is what counts as its text. Labels
// and buttons are both read through their "text" property; a widget without one gives an empty
// string.
QString shown_text(QWidget* widget)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return edit->placeholderText();
    }
    return widget->property("text").toString();
}

// Walks the layout in its own order, which is the order on screen. Spacers and nested layouts have
// no widget, so the cast gives null and they are left out, as are widgets that are not push
// buttons.
QStringList layout_texts(QLayout* layout)
{
    QStringList texts;
    for (int i = 0; i < layout->count(); ++i) {
        if (auto* button = qobject_cast<QPushButton*>(layout->itemAt(i)->widget())) {
            texts.append(button->text());
        }
    }
    return texts;
}

// Looks at the order of the channels and not at an exact colour. #7a3cff passes: blue 255, red
// 122, green 60, with 195 between blue and green. A grey such as #1f1f1f fails at once, its
// channels being equal.
bool is_violet_tint(const QColor& c)
{
    return c.blue() > c.red() && c.red() > c.green() && c.blue() - c.green() >= 20;
}

} // namespace

// Each test function, and each row of a table, gets its own window over its own connection: init
// builds it and waits for the first load, cleanup destroys it. The tests can therefore change
// state freely without putting it back.
class TestMainWindowShell : public QObject {
    Q_OBJECT

private slots:
    // The style sheet belongs to the application and is set once, before the first window. The
    // tests that read pixels depend on it.
    void initTestCase() { qApp->setStyleSheet(STYLE()); }
    void init();
    void cleanup() { window.reset(); }

    void starts_with_fresh_state();
    void texts_names_and_styles_data();
    void texts_names_and_styles();
    void section_buttons_in_side_bar_order();
    void letter_buttons_in_order();
    void active_marks_follow_state_data();
    void active_marks_follow_state();
    void text_naming_no_section_changes_nothing();
    void layout_sizes();
    void named_looks_show_inside_content_area();
    void card_labels_show_the_card_through_data();
    void card_labels_show_the_card_through();
    void hero_preview_is_wired_and_idle();
    void keys_data();
    void keys();
    void close_ends_listening_and_closes_connection();

private:
    // Owned here and not by the test functions, so a check that returns early still has its window
    // destroyed by cleanup.
    std::unique_ptr<OrvelaVideoRozir> window;
};

// The app folder is named after the running test function and made before the library file is
// opened. The schema is set up while this function still holds the connection, because conn is
// null once it is moved into the window. Waiting for the view means the tests start from a loaded
// page; if the wait fails, Qt Test does not run the test function.
void TestMainWindowShell::init()
{
    test::make_app_dir(QString::fromLatin1(QTest::currentTestFunction()));
    auto conn = std::make_unique<Database>();
    conn->open(DB_FILE());
    setup_database(*conn);
    window = std::make_unique<OrvelaVideoRozir>(std::move(conn));
    QVERIFY(test::wait_for_view(*window));
}

void TestMainWindowShell::starts_with_fresh_state()
{
    OrvelaVideoRozir& w = *window;
    QCOMPARE(w.windowTitle(), QStringLiteral("ORVELA • Video Rozir"));
    // This is the size before the window is shown; layout_sizes checks that showing it does not
    // change it.
    QCOMPARE(w.size(), QSize(1440, 860));

    QCOMPARE(test::browse_state(w).active_filter, SectionKey::Smart);
    QCOMPARE(test::browse_state(w).active_letter, QString());
    QCOMPARE(test::browse_state(w).protected_unlocked, false);
    // The limit in the browse state starts equal to the base limit.
    QCOMPARE(test::browse_state(w).display_limit, 240);
    QCOMPARE(w.base_display_limit(), 240);
    QVERIFY(!w.selected_video_id().has_value());
    QVERIFY(!w.hero_override_id().has_value());
    QVERIFY(!w.hero_preview_current_id().has_value());
    // No film has been added yet, so the first load has finished with nothing to display.
    QVERIFY(w.current_display_ids().isEmpty());
    QVERIFY(w.player_windows().isEmpty());

    // Single-shot, so starting one of these timers leads to one reload and not to a repeating
    // series. The search timer must also be idle, as nothing has been typed.
    QVERIFY(test::search_reload_timer(w)->isSingleShot());
    QCOMPARE(test::search_reload_timer(w)->interval(), 220);
    QVERIFY(!test::search_reload_timer(w)->isActive());
    QVERIFY(test::resize_reload_timer(w)->isSingleShot());
    QCOMPARE(test::resize_reload_timer(w)->interval(), 300);

    QCOMPARE(test::voice_control(w)->enabled(), false);
    // The comparison includes the order of the variants, not just their presence.
    QCOMPARE(test::voice_control(w)->wake_variants(),
             (QStringList{"orvela", "orvla", "orvea", "orvala", "orvelja", "orvéla", "orvëa", "orvéa"}));

    QVERIFY(w.conn().is_open());
    QCOMPARE(w.conn().path(), DB_FILE());
    // A round trip through the window's own connection shows that it can write. The third argument
    // of get_setting comes back only for a key that is not there, as "absent" shows.
    set_setting(w.conn(), QStringLiteral("k"), QStringLiteral("v"));
    QCOMPARE(get_setting(w.conn(), QStringLiteral("k")), QStringLiteral("v"));
    QCOMPARE(get_setting(w.conn(), QStringLiteral("absent"), QStringLiteral("d")), QStringLiteral("d"));
    setup_database(w.conn()); // runs again on a set-up file without harm
    // The value stored before the second set-up must survive it.
    QCOMPARE(get_setting(w.conn(), QStringLiteral("k")), QStringLiteral("v"));
}

// One row for each widget, so that a wrong text is reported under its own name and does not hide
// the others. The rows describe the window just after its first load over an empty library.
void TestMainWindowShell::texts_names_and_styles_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("styleSheet");
    QTest::addColumn<QString>("toolTip");

    // A null string compares equal to the empty one a widget returns, so this stands for a name,
    // style or tooltip that must not be set.
    const QString none;
    // clang-format off
    QTest::newRow("search") << "search" << "Rechercher dans votre vidéothèque..." << none << none << none;
    QTest::newRow("scan") << "scan" << "Scanner vidéos" << "Primary" << none << none;
    QTest::newRow("play") << "play" << "Lire" << "Gold" << none << none;
    QTest::newRow("top voice") << "top voice" << "🎙" << none << none << kVoiceTooltip;
    QTest::newRow("diagnose") << "diagnose" << "🛠" << "SideIcon" << none << "Diagnostic bibliothèque";
    QTest::newRow("side shorts") << "side shorts" << "⚡" << "SideIconPrimary" << none << "Mode Shorts";
    QTest::newRow("side external") << "side external" << "↗" << "SideIcon" << none << "Lecteur externe";
    QTest::newRow("side folder") << "side folder" << "📂" << "SideIcon" << none << "Ouvrir dossier";
    QTest::newRow("show all") << "show all" << "Tout afficher" << "SideTiny" << none << none;
    QTest::newRow("voice_button") << "voice_button" << "🎙 Vocal" << "SideTiny" << none << kVoiceTooltip;
    QTest::newRow("voice_install_button") << "voice_install_button" << "Installer vocal" << "SideTiny" << none << none;
    QTest::newRow("voice_status") << "voice_status" << "Vocal inactif · wake word : Orvela" << "VoiceStatus" << none
                                  << none;
    // The first load has already replaced "Prêt." and the header with the home view's own texts.
    QTest::newRow("status") << "status" << "Aucune suggestion intelligente disponible." << none << "color:#aaaaaa; font-size:9pt;" << none;
    QTest::newRow("now_title") << "now_title" << "Sélectionne une vidéo" << none
                               << "font-size:22pt; font-weight:900;" << none;
    QTest::newRow("now_details") << "now_details" << "Scanne un dossier pour remplir la vidéothèque." << none
                                 << "color:#aaaaaa; font-size:10pt;" << none;
    QTest::newRow("hero play") << "hero play" << "▶ Lire" << "Primary" << none << none;
    QTest::newRow("hero external") << "hero external" << "↗ Externe" << none << none << none;
    QTest::newRow("hero favorite") << "hero favorite" << "♥ Favori" << none << none << none;
    QTest::newRow("hero watched") << "hero watched" << "✓ Vu / non vu" << none << none << none;
    QTest::newRow("hero protect") << "hero protect" << "🔒 Protéger" << none << none << none;
    QTest::newRow("hero shorts") << "hero shorts" << "⚡ Shorts" << "Purple" << none << none;
    QTest::newRow("hero surprise") << "hero surprise" << "🎲 Surprise" << none << none
        << "Lance une vidéo proposée par Orvela selon tes favoris, reprises, lectures et ajouts récents.";
    QTest::newRow("poster") << "poster" << "NO POSTER" << none
                            << "background:#0d0d0d; border-radius:14px; color:#aaaaaa; font-weight:700;" << none;
    QTest::newRow("section_label") << "section_label" << "Accueil" << "SectionTitle"
                                   << "font-size:17pt; font-weight:800;" << none;
    // Zero takes the singular, as French does.
    QTest::newRow("count") << "count" << "0 suggestion" << "SectionCount" << "color:#aaaaaa;" << none;
    // These five differ only in name, so the same string serves as the row's title and as the key
    // into named_widgets.
    for (const char* stat : {"stat_total", "stat_continue", "stat_favorites", "stat_series", "stat_shorts"}) {
        QTest::newRow(stat) << stat << "0" << none << "font-size:15pt; font-weight:900; color:#ffffff;" << none;
    }
    // clang-format on
}

void TestMainWindowShell::texts_names_and_styles()
{
    QFETCH(QString, widget);
    QFETCH(QString, text);
    QFETCH(QString, objectName);
    QFETCH(QString, styleSheet);
    QFETCH(QString, toolTip);

    // An unknown name gives null here, and the check that follows stops the row before the pointer
    // is used.
    QWidget* found = named_widgets(*window).value(widget);
    QVERIFY(found);
    QCOMPARE(shown_text(found), text);
    QCOMPARE(found->objectName(), objectName);
    QCOMPARE(found->styleSheet(), styleSheet);
    QCOMPARE(found->toolTip(), toolTip);
}

void TestMainWindowShell::section_buttons_in_side_bar_order()
{
    // The order of this list matters: it is compared with the buttons' order in the layout at the
    // end.
    const QList<QPair<QString, QString>> expected{
        {"smart", "🏠  Accueil"},
        {"all", "🎞  Toutes les vidéos"},
        {"continue", "▶  Continuer"},
        {"unwatched", "🕒  Non vus"},
        {"favorites", "♥  Favoris"},
        {"shorts", "⚡  Shorts"},
        {"folders", "📂  Par dossiers"},
        {"recent", "✨  Récents"},
        {"next_episode", "📺  Épisodes suivants"},
        {"sagas", "📦  Sagas"},
        {"featured", "⭐  À l'affiche"},
        {"similar", "🧲  Même titre"},
        {"films", "🎬  Films"},
        {"series", "📺  Séries"},
        {"missing", "⚠  Introuvables"},
        {"protected", "🔒  Protégé"},
    };
    OrvelaVideoRozir& w = *window;
    // Together with the lookups below, the count proves there is no section beyond the expected
    // ones.
    QCOMPARE(test::side_bar(w)->nav_buttons().size(), 16);
    QStringList labels;
    for (const auto& [key, label] : expected) {
        // Checked before the lookups, since a missing key would give a null button to call text()
        // on.
        QVERIFY2(test::side_bar(w)->nav_buttons().contains(key), qPrintable(key));
        QCOMPARE(test::side_bar(w)->nav_buttons().value(key)->text(), label);
        // A new window opens on the home section, so only "smart" carries the active look.
        QCOMPARE(test::side_bar(w)->nav_buttons().value(key)->objectName(),
                 key == QLatin1String("smart") ? QStringLiteral("NavActive") : QStringLiteral("Nav"));
        labels.append(label);
    }
    // Finding buttons by key says nothing about where they stand, so their order is read from the
    // layout.
    QCOMPARE(layout_texts(test::side_bar(w)->nav_list()->layout()), labels);
}

void TestMainWindowShell::letter_buttons_in_order()
{
    // Two special buttons and the letters A to Z: 2 + 26 gives the 28 checked below.
    QStringList expected{"Tout", "#"};
    for (char c = 'A'; c <= 'Z'; ++c) {
        expected.append(QString(QLatin1Char(c)));
    }
    OrvelaVideoRozir& w = *window;
    QCOMPARE(layout_texts(test::letter_bar(w)->letters_row()), expected);
    QCOMPARE(test::letter_bar(w)->letter_buttons().size(), 28);
    for (const QString& label : expected) {
        QPushButton* button = test::letter_bar(w)->letter_button(label);
        QVERIFY2(button, qPrintable(label));
        QCOMPARE(button->text(), label);
        // 34 pixels when the bar has room, never less than the label needs.
        QCOMPARE(button->sizeHint().width(), std::max(34, button->QPushButton::sizeHint().width()));
        // The QPushButton:: prefix calls the base class's hint and passes over the button's own
        // override. A label needing 20 pixels thus asks for 34 but may shrink to 20; one needing
        // 41 asks for 41 and may not go below it.
        QCOMPARE(button->minimumSizeHint().width(), button->QPushButton::sizeHint().width());
        // Single characters must need less than 34 pixels, so their buttons can give way when the
        // bar is narrow. Only "Tout" may need more.
        QVERIFY(button->minimumSizeHint().width() < 34 || label == QLatin1String("Tout"));
        const bool all = label == QLatin1String("Tout");
        // No letter is chosen at the start, which is shown by marking "Tout".
        QCOMPARE(button->objectName(),
                 all ? QStringLiteral("SideActionPrimary") : QStringLiteral("SideTiny"));
        QCOMPARE(button->toolTip(), all ? QStringLiteral("Retirer le filtre par lettre")
                                        : QStringLiteral("Filtrer toute la vidéothèque par lettre"));
    }
}

// The button has its own column because the two differ when no letter is set: an empty letter must
// light up "Tout".
void TestMainWindowShell::active_marks_follow_state_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("active_letter_button");

    QTest::newRow("films, B") << "films"
                              << "B"
                              << "B";
    QTest::newRow("protected, #") << "protected"
                                  << "#"
                                  << "#";
    QTest::newRow("back home") << "smart"
                               << ""
                               << "Tout";
}

void TestMainWindowShell::active_marks_follow_state()
{
    QFETCH(QString, filter);
    QFETCH(QString, letter);
    QFETCH(QString, active_letter_button);

    OrvelaVideoRozir& w = *window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Away from the starting marks first, so "back home" has something to undo.
    BrowseState state = test::browse_state(w);
    // Neither this section nor this letter is used by a row, so each mark checked later has to
    // have moved.
    state.active_filter = SectionKey::All;
    state.active_letter = QStringLiteral("Q");
    w.set_browse_state(state);
    w.update_nav_styles();

    // value() throws if the text names no section; the three rows use keys that exist.
    state.active_filter = section_key_from_text(filter).value();
    state.active_letter = letter;
    w.set_browse_state(state);
    w.update_letter_styles();
    // Letters only: the section marks wait for update_nav_styles.
    QCOMPARE(test::side_bar(w)->nav_buttons().value("all")->objectName(), QStringLiteral("NavActive"));
    QCOMPARE(test::letter_bar(w)->letter_button(active_letter_button)->objectName(),
             QStringLiteral("SideActionPrimary"));

    w.update_nav_styles();
    // Goes through the whole side bar and not just the new button, so an old mark left behind is
    // caught as well.
    for (auto it = test::side_bar(w)->nav_buttons().cbegin(); it != test::side_bar(w)->nav_buttons().cend();
         ++it) {
        QCOMPARE(it.value()->objectName(),
                 it.key() == filter ? QStringLiteral("NavActive") : QStringLiteral("Nav"));
    }
    // The same for the letters: one button is marked and the others have gone back to the plain
    // look.
    for (auto it = test::letter_bar(w)->letter_buttons().cbegin();
         it != test::letter_bar(w)->letter_buttons().cend(); ++it) {
        QCOMPARE(it.value()->objectName(), it.key() == active_letter_button
                                               ? QStringLiteral("SideActionPrimary")
                                               : QStringLiteral("SideTiny"));
    }
}

// A section asked for by a text that names none (an old setting, a stray phrase) leaves the
// window where it was: its section, its letter and the side bar's mark.
void TestMainWindowShell::text_naming_no_section_changes_nothing()
{
    OrvelaVideoRozir& w = *window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Section and letter both differ from a new window's, so falling back to the defaults cannot
    // be mistaken for staying put.
    w.set_filter(QStringLiteral("favorites"));
    QVERIFY(test::wait_for_view(w));
    w.set_letter_filter(QStringLiteral("Z"));
    QVERIFY(test::wait_for_view(w));
    // A copy, compared as a whole below, so a change in another field of the state is noticed too.
    const BrowseState before = test::browse_state(w);
    QCOMPARE(before.active_filter, SectionKey::Favorites);

    w.set_filter(QStringLiteral("nothing"));
    // Waits although nothing should load, so that a load started by mistake is over before the
    // state is compared.
    QVERIFY(test::wait_for_view(w));
    QCOMPARE(test::browse_state(w), before);
    for (auto it = test::side_bar(w)->nav_buttons().cbegin(); it != test::side_bar(w)->nav_buttons().cend();
         ++it) {
        QCOMPARE(it.value()->objectName(), it.key() == QLatin1String("favorites")
                                               ? QStringLiteral("NavActive")
                                               : QStringLiteral("Nav"));
    }
    QCOMPARE(test::letter_bar(w)->letter_button(QStringLiteral("Z"))->objectName(),
             QStringLiteral("SideActionPrimary"));
}

void TestMainWindowShell::layout_sizes()
{
    OrvelaVideoRozir& w = *window;
    QCOMPARE(test::top_bar(w)->objectName(), QStringLiteral("TopBar"));
    // Equal minimum and maximum fix the height, here and for the hero panel, as they fix the side
    // bar's width; only the rest of the window gives way on a resize.
    QCOMPARE(test::top_bar(w)->minimumHeight(), 72);
    QCOMPARE(test::top_bar(w)->maximumHeight(), 72);
    QCOMPARE(test::side_bar(w)->objectName(), QStringLiteral("SideBar"));
    QCOMPARE(test::side_bar(w)->minimumWidth(), 255);
    QCOMPARE(test::side_bar(w)->maximumWidth(), 255);
    QCOMPARE(test::hero_panel(w)->objectName(), QStringLiteral("Hero"));
    QCOMPARE(test::hero_panel(w)->minimumHeight(), 230);
    QCOMPARE(test::hero_panel(w)->maximumHeight(), 230);
    QCOMPARE(test::hero_panel(w)->hero_preview_box()->minimumSize(), QSize(260, 170));
    QCOMPARE(test::hero_panel(w)->hero_preview_box()->maximumSize(), QSize(260, 170));
    QCOMPARE(test::hero_panel(w)->hero_preview_box()->styleSheet(),
             QStringLiteral("background:#0d0d0d; border:1px solid #333; border-radius:14px;"));

    QCOMPARE(test::stats_row(w)->spacing(), 10);
    QCOMPARE(test::stats_row(w)->count(), 5);
    QCOMPARE(test::letter_bar(w)->letters_row()->spacing(), 4);
    QCOMPARE(test::video_grid(w)->grid()->spacing(), 18);
    QCOMPARE(test::video_grid(w)->grid()->contentsMargins(), QMargins(0, 0, 0, 0));
    // The chain the scrolling needs: the grid lays out cards_root, and cards_root is the widget
    // the scroll area holds. Being resizable, it follows the width of the view.
    QCOMPARE(test::video_grid(w)->grid()->parentWidget(), test::video_grid(w)->cards_root());
    QCOMPARE(test::video_grid(w)->cards_root()->objectName(), QStringLiteral("CardsRoot"));
    QCOMPARE(test::video_grid(w)->widget(), test::video_grid(w)->cards_root());
    QVERIFY(test::video_grid(w)->widgetResizable());

    // The side bar's section list scrolls, so the window keeps its 1440 x 860 once shown.
    w.show();
    // The size is checked again once shown, because a layout that needs more room makes the window
    // grow at that moment.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.size(), QSize(1440, 860));
    QVERIFY(test::side_bar(w)->status()->isVisible());
    // A label pushed past the bottom edge still counts as visible to Qt, so its position is
    // checked too.
    QVERIFY(test::side_bar(w)->status()->geometry().bottom() < test::side_bar(w)->height());
}

void TestMainWindowShell::named_looks_show_inside_content_area()
{
    OrvelaVideoRozir& w = *window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QImage image = w.grab().toImage();
    // Points are given in a widget's own coordinates and moved to the window's, which are those of
    // the grabbed image. This holds with one image pixel for each logical pixel.
    const auto pixel_of = [&](QWidget* widget, QPoint at) { return image.pixelColor(widget->mapTo(&w, at)); };

    QPushButton* hero_play = test::hero_panel(w)->play_button();
    // Halfway across and 4 pixels down is on the button's face, above its text.
    QCOMPARE(pixel_of(hero_play, QPoint(hero_play->width() / 2, 4)).name(), QStringLiteral("#7a3cff"));
    QPushButton* hero_shorts = test::hero_panel(w)->shorts_button();
    QCOMPARE(pixel_of(hero_shorts, QPoint(hero_shorts->width() / 2, 4)).name(), QStringLiteral("#7a3cff"));
    QPushButton* all = test::letter_bar(w)->letter_button("Tout");
    // Near the left edge at mid-height, clear of the label in the middle. "Tout" is the marked
    // letter in a new window, so its tint must show.
    QVERIFY(is_violet_tint(pixel_of(all, QPoint(5, all->height() / 2))));
    // A spot of the hero panel left of the preview box and under the buttons.
    QCOMPARE(pixel_of(test::hero_panel(w), QPoint(test::hero_panel(w)->hero_preview_box()->x() - 30,
                                                  test::hero_panel(w)->height() - 12))
                 .name(),
             QStringLiteral("#171717"));
}

// The same check on both kinds of view: "all" shows the grid page, "smart" the home view with its
// lines of cards.
void TestMainWindowShell::card_labels_show_the_card_through_data()
{
    QTest::addColumn<QString>("filter");
    QTest::newRow("grid") << "all";
    QTest::newRow("home rows") << "smart";
}

void TestMainWindowShell::card_labels_show_the_card_through()
{
    QFETCH(QString, filter);
    OrvelaVideoRozir& w = *window;
    for (const char* title : {"Amélie", "Brazil", "Casino", "Dune"}) {
        // Written straight through the window's connection, so the films reach the screen only
        // with the load that set_filter starts below. The titles are UTF-8 in the source, hence
        // fromUtf8 for "Amélie".
        w.conn().execute(QStringLiteral("INSERT INTO videos (path, title, folder, media_type, year) "
                                        "VALUES (?, ?, ?, 'Film', '2001')"),
                         {QStringLiteral("/nowhere/%1.mkv").arg(QString::fromUtf8(title)),
                          QString::fromUtf8(title), QString::fromUtf8(title)});
    }
    // Taller than the usual 860 pixels, so that more of the cards is in sight when the window is
    // grabbed.
    w.resize(1440, 1200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Showing is a resize; the reload it asks for would replace the cards under the test.
    test::resize_reload_timer(w)->stop();
    w.set_filter(filter);
    QVERIFY(test::wait_for_view(w));
    QCoreApplication::processEvents();

    // On the page, the one real card over the card under the pointer.
    if (test::shown_view(w) == test::video_grid(w)) {
        QVERIFY(test::hover_page_card(w, 0));
    } else {
        QVERIFY(!test::home_lines(w).isEmpty());
        QVERIFY(test::hover_card(test::home_lines(w).first(), 0));
    }
    const QList<VideoCard*> cards = test::shown_view(w)->widget()->findChildren<VideoCard*>();
    QVERIFY(!cards.isEmpty());
    // The home rows sit under the banner.
    test::shown_view(w)->ensureWidgetVisible(cards.first(), 0, 0);
    // Lets the scrolling and its repaint happen before the window is grabbed.
    QCoreApplication::processEvents();
    const QImage image = w.grab().toImage();
    const auto pixel_of = [&](QWidget* widget, QPoint at) { return image.pixelColor(widget->mapTo(&w, at)); };
    // Counts the labels really compared. The loops below skip whatever is out of sight, so without
    // this count the test could pass having looked at nothing.
    int checked = 0;
    for (VideoCard* card : cards) {
        for (QLabel* label : card->findChildren<QLabel*>()) {
            // The thumbnail and the type badge have their own boxes; the badge's is painted.
            if (label->objectName() == QLatin1String("CardBadge")) {
                // The middle of the badge's top edge: for a badge 60 wide, the point (30, 2), on
                // its box and above the text.
                const QPoint top(label->width() / 2, 2);
                if (!label->visibleRegion().contains(top)) {
                    continue; // scrolled out of sight
                }
                const QColor box = pixel_of(label, top);
                // Any of the three badge colours will do. What matters is that the badge has a
                // painted box, unlike the labels compared below; it does not add to the count.
                QVERIFY2(box.name() == QLatin1String("#241a34") || box.name() == QLatin1String("#2a1d3d") ||
                             box.name() == QLatin1String("#1f2435"),
                         qPrintable(box.name()));
                continue;
            }
            // The thumbnail has its own box, and in a label under 40 pixels the text may reach the
            // corner that is sampled.
            if (label->objectName() == QLatin1String("CardThumb") || label->width() < 40) {
                continue;
            }
            // The label's top-right corner, past its left-aligned text, against the card's
            // margin on the same line.
            const QPoint corner(label->width() - 2, 1);
            // 4 pixels in from the card's right edge, at the height of the label's corner: for a
            // card 300 wide, x is 296. Using the same line keeps the two samples comparable.
            const QPoint margin(card->width() - 4, label->mapTo(card, corner).y());
            if (!label->visibleRegion().contains(corner) || !card->visibleRegion().contains(margin)) {
                continue; // scrolled out of sight
            }
            const QColor card_colour = pixel_of(card, margin);
            // The card's own face (#Card, or #CardSelected for the selection), not the page.
            QVERIFY2(card_colour.name() == QLatin1String("#1f1f1f") ||
                         card_colour.name() == QLatin1String("#27223a"),
                     qPrintable(card_colour.name()));
            // Equal colours mean the label paints no background of its own and the card shows
            // through.
            QCOMPARE(pixel_of(label, corner).name(), card_colour.name());
            ++checked;
        }
    }
    // Fails the test when too few labels were in sight for the result to mean anything.
    QVERIFY(checked >= 3);
}

void TestMainWindowShell::hero_preview_is_wired_and_idle()
{
    OrvelaVideoRozir& w = *window;
    // Two layers share the box: the poster at 0 and the video at 1. Index 0 means that the poster
    // is on top until a preview plays.
    QCOMPARE(test::hero_panel(w)->hero_stack()->count(), 2);
    QCOMPARE(test::hero_panel(w)->hero_stack()->widget(0), test::hero_panel(w)->poster());
    QCOMPARE(test::hero_panel(w)->hero_stack()->widget(1), test::hero_panel(w)->hero_video());
    QCOMPARE(test::hero_panel(w)->hero_stack()->currentIndex(), 0);
    QCOMPARE(test::hero_panel(w)->hero_stack()->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(test::hero_panel(w)->poster()->alignment(), Qt::AlignCenter);
    QCOMPARE(test::hero_panel(w)->hero_video()->styleSheet(),
             QStringLiteral("background:#000000; border-radius:14px;"));

    // Silent: its sound is not even decoded.
    QCOMPARE(test::hero_panel(w)->hero_preview_player()->audioOutput(), nullptr);
    // Painted by the program into its box, through the box's own sink.
    auto* canvas = qobject_cast<VideoCanvas*>(test::hero_panel(w)->hero_video());
    QVERIFY(canvas);
    // The player must send its frames to the canvas's own sink; with another sink the box would
    // stay black while the film ran.
    QCOMPARE(test::hero_panel(w)->hero_preview_player()->videoSink(), canvas->videoSink());
    // The audio object exists without being attached to the player, and is muted at volume 0
    // besides.
    QVERIFY(test::hero_panel(w)->hero_preview_audio()->isMuted());
    QCOMPARE(test::hero_panel(w)->hero_preview_audio()->volume(), 0.0F);
    QCOMPARE(test::hero_panel(w)->hero_preview_player()->playbackState(), QMediaPlayer::StoppedState);
    // Stopped and without a source: nothing is selected, so no file may have been opened.
    QVERIFY(test::hero_panel(w)->hero_preview_player()->source().isEmpty());

    // The casts give the list one element type, which a braced list in a range-for needs. The box
    // and both its layers are checked, so the hand shows whichever lies under the pointer.
    for (QWidget* target : {static_cast<QWidget*>(test::hero_panel(w)->hero_preview_box()),
                            static_cast<QWidget*>(test::hero_panel(w)->poster()),
                            static_cast<QWidget*>(test::hero_panel(w)->hero_video())}) {
        QCOMPARE(target->cursor().shape(), Qt::PointingHandCursor);
    }
}

// Each row gives the starting look, the keys in order, the state they lead to and whether the
// window took the last one. Leaving full screen ends maximised even from a normal start: with
// {F11, F11}, the first key fills the screen and the second maximises.
void TestMainWindowShell::keys_data()
{
    QTest::addColumn<bool>("start_maximized");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<Qt::WindowState>("expected_state");
    QTest::addColumn<bool>("last_key_accepted");

    const int f11 = Qt::Key_F11;
    const int esc = Qt::Key_Escape;
    QTest::newRow("F11 goes full screen") << false << QList<int>{f11} << Qt::WindowFullScreen << true;
    QTest::newRow("F11 twice from normal ends maximised")
        << false << QList<int>{f11, f11} << Qt::WindowMaximized << true;
    QTest::newRow("F11 twice from maximised") << true << QList<int>{f11, f11} << Qt::WindowMaximized << true;
    QTest::newRow("Escape leaves full screen maximised")
        << false << QList<int>{f11, esc} << Qt::WindowMaximized << true;
    QTest::newRow("Escape when normal is left alone")
        << false << QList<int>{esc} << Qt::WindowNoState << false;
    QTest::newRow("Escape when maximised is left alone")
        << true << QList<int>{esc} << Qt::WindowMaximized << false;
    // F5 comes after F11, so the row also shows that an unused key does not end full screen.
    QTest::newRow("other keys are left alone")
        << false << QList<int>{f11, int(Qt::Key_F5)} << Qt::WindowFullScreen << false;
}

void TestMainWindowShell::keys()
{
    QFETCH(bool, start_maximized);
    QFETCH(QList<int>, keys);
    QFETCH(Qt::WindowState, expected_state);
    QFETCH(bool, last_key_accepted);

    OrvelaVideoRozir& w = *window;
    if (start_maximized) {
        w.showMaximized();
    } else {
        w.show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // Takes the last key off this row's copy of the list, which must not be empty. With a single
    // key the loop below has nothing to do.
    const int last = keys.takeLast();
    for (int key : keys) {
        QTest::keyClick(&w, Qt::Key(key));
    }
    // keyClick does not tell whether a key was taken, so the last one is built and sent by hand.
    // sendEvent returns once the window has handled it, and the event then holds the answer: a key
    // left to QWidget's own handler comes back ignored.
    QKeyEvent press(QEvent::KeyPress, last, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);

    QCOMPARE(press.isAccepted(), last_key_accepted);
    // The mask drops the active flag, which depends on the focus and not on the keys. Minimised is
    // kept, so a window that ended up there would fail the row.
    QCOMPARE(w.windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized),
             Qt::WindowStates(expected_state));
}

void TestMainWindowShell::close_ends_listening_and_closes_connection()
{
    OrvelaVideoRozir& w = *window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Turned on first, since it is off in a new window and the check after closing would otherwise
    // prove nothing.
    test::voice_control(w)->set_enabled(true);

    // close() is true only if the window accepted the closing. The object itself lives on in the
    // unique_ptr, so its voice control and connection can still be asked afterwards.
    QVERIFY(w.close());

    QCOMPARE(test::voice_control(w)->enabled(), false);
    QVERIFY(!w.conn().is_open());
    QVERIFY(!w.isVisible());
}

QTEST_MAIN(TestMainWindowShell)
#include "tst_main_window_shell.moc"
