// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include "actions/protected_password.h"
#include "app/app_paths.h"
#include "browser/ui/hero_panel.h"
#include "browser/ui/side_bar.h"
#include "library/ui/video_card.h"
#include "support/window_parts.h"
#include "support/library_fixture.h"
#include "support/main_window_fixture.h"
#include "dashboard/ui/empty_dashboard_panel.h"
#include "dashboard/ui/hero_banner.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "shell/orvela_video_rozir.h"
#include "support/recording_dialog_service.h"
#include "support/test_environment.h"

using PasswordAnswers = QList<std::optional<QString>>;
// Lets QTest::addColumn and QFETCH carry the answers in a QVariant. In such a list std::nullopt is
// a prompt that was cancelled and QString() one that was accepted with nothing typed.
Q_DECLARE_METATYPE(PasswordAnswers)

using namespace orvela;
using Box = test::RecordingDialogService::Box;

namespace {

// The titles double as keys: password_box() picks the expected label by comparing against them.
const QString kCreateTitle = QStringLiteral("Créer le mot de passe");
// Each prompt says first what the password is for.
const QString kPurpose = QStringLiteral(
    "Les vidéos de la section protégée n’apparaissent nulle part ailleurs, et cette section ne "
    "s’ouvre qu’avec son mot de passe.\n\n");
// Must stay below kPurpose: constants at file scope are built from top to bottom, and this one
// copies the text.
const QString kCreateLabel = kPurpose + QStringLiteral("Choisis un mot de passe pour la section protégée :");
const QString kConfirmTitle = QStringLiteral("Confirmer le mot de passe");
const QString kUnlockTitle = QStringLiteral("Section protégée");

// Flattens each box to "kind:title:text", so that a single QCOMPARE checks how many boxes came up,
// in which order, of which kind and with which words.
QStringList titles(const QList<Box>& boxes)
{
    QStringList found;
    for (const Box& box : boxes) {
        found << box.kind + QLatin1Char(':') + box.title + QLatin1Char(':') + box.text;
    }
    return found;
}

// The line titles() gives for a password prompt of this title. A title that is neither the create
// nor the confirm one gets the unlock label, and the confirm label is expected without kPurpose.
QString password_box(const QString& title)
{
    const QString label = title == kCreateTitle    ? kCreateLabel
                          : title == kConfirmTitle ? QStringLiteral("Confirme le mot de passe :")
                                                   : kPurpose + QStringLiteral("Mot de passe :");
    return QStringLiteral("password:") + title + QLatin1Char(':') + label;
}

} // namespace

// Each test queues answers in dialogs.passwords, acts on the window, then compares the recorded
// boxes, the browse state and the database columns. Views load off the main thread, so
// wait_for_view() stands between a change of section and the checks on it.
class TestLibraryActions : public QObject, private test::MainWindowFixture {
    Q_OBJECT

private slots:
    // One dialog service answers for the whole run, which is why the tests call reset() before
    // counting the boxes of a new step.
    void initTestCase() { DialogService::set_instance(&dialogs); }
    // Qt Test runs this before every test and again before every data row, so a password stored by
    // one row is not counted on by the next.
    void init()
    {
        start_library();
        // Progress and a duration put this video in the "continue" section. The protected one has
        // neither, and the counts in the diagnosis test rest on that difference.
        visible_id = library->add({{"title", "Visible"}, {"progress", 0.5}, {"duration", 100.0}});
        secret_id = library->add({{"title", "Secret"}, {"protected", 1}});
    }
    void cleanup() { close_library(); }

    void first_use_creates_confirms_and_unlocks()
    {
        open_browser();
        // One answer more than needed: if a third prompt came up it would be answered and
        // recorded, and the comparison of two boxes below would fail.
        dialogs.passwords = {"pass", "pass", "pass"};
        w().set_filter("protected");
        QVERIFY(test::wait_for_view(w()));
        // Given twice, the new password is not asked a third time.
        QCOMPARE(titles(dialogs.boxes),
                 QStringList({password_box(kCreateTitle), password_box(kConfirmTitle)}));
        QCOMPARE(test::browse_state(w()).active_filter, SectionKey::Protected);
        QVERIFY(test::browse_state(w()).protected_unlocked);
        QCOMPARE(w().current_display_ids(), QList<qint64>({secret_id}));
        // What is stored is an Argon2id record, not the password itself.
        QVERIFY(setting().startsWith(QLatin1String("$argon2id$")));

        // Any other section locks the space; coming back asks again.
        w().set_filter("all");
        QVERIFY(test::wait_for_view(w()));
        QVERIFY(!test::browse_state(w()).protected_unlocked);
        QVERIFY(!w().current_display_ids().contains(secret_id));
        dialogs.reset();
        dialogs.passwords = {"pass"};
        w().set_filter("protected");
        QVERIFY(test::wait_for_view(w()));
        // With a record stored, the same click now leads to one unlock prompt instead of the
        // create and confirm pair.
        QCOMPARE(titles(dialogs.boxes), QStringList({password_box(kUnlockTitle)}));
        QVERIFY(test::browse_state(w()).protected_unlocked);
    }

    // Refusals leave the section, the view and the setting as they were.
    void refused_first_use_data()
    {
        QTest::addColumn<PasswordAnswers>("answers");
        QTest::addColumn<QStringList>("boxes");
        const QString mismatch = QStringLiteral("warning:Mot de passe:Confirmation incorrecte.");
        // An empty answer and a cancelled prompt end alike: one box, and no warning after it.
        QTest::newRow("empty first password")
            << PasswordAnswers{QString()} << QStringList{password_box(kCreateTitle)};
        QTest::newRow("first cancelled")
            << PasswordAnswers{std::nullopt} << QStringList{password_box(kCreateTitle)};
        // The minimum counts characters, not UTF-16 units: "a", U+1F511, "b" has a QString size of
        // 4, yet it is expected to be refused as three.
        const QString too_short =
            QStringLiteral("warning:Mot de passe:Le mot de passe doit compter au moins 4 caractères.");
        QTest::newRow("one character")
            << PasswordAnswers{"1"} << QStringList{password_box(kCreateTitle), too_short};
        QTest::newRow("three characters")
            << PasswordAnswers{"abc"} << QStringList{password_box(kCreateTitle), too_short};
        // Two halves of UTF-16, one character: still three.
        QTest::newRow("three characters, one outside the first plane")
            << PasswordAnswers{QStringLiteral("a") + QString::fromUcs4(U"\U0001F511") + QStringLiteral("b")}
            << QStringList{password_box(kCreateTitle), too_short};
        QTest::newRow("confirmation differs")
            << PasswordAnswers{"abcd", "abce"}
            << QStringList{password_box(kCreateTitle), password_box(kConfirmTitle), mismatch};
        // Cancelling the confirmation counts as a wrong confirmation and brings the same warning.
        QTest::newRow("confirmation cancelled")
            << PasswordAnswers{"abcd", std::nullopt}
            << QStringList{password_box(kCreateTitle), password_box(kConfirmTitle), mismatch};
    }
    // Starts from "all" so that there is a known section and list of videos to fall back to, then
    // checks that the refusal left both in place.
    void refused_first_use()
    {
        QFETCH(PasswordAnswers, answers);
        QFETCH(QStringList, boxes);
        open_browser();
        w().set_filter("all");
        QVERIFY(test::wait_for_view(w()));
        const QList<qint64> shown = w().current_display_ids();
        dialogs.passwords = answers;
        w().set_filter("protected");
        QVERIFY(test::wait_for_view(w()));
        QCOMPARE(titles(dialogs.boxes), boxes);
        QCOMPARE(test::browse_state(w()).active_filter, SectionKey::All);
        QVERIFY(!test::browse_state(w()).protected_unlocked);
        QCOMPARE(w().current_display_ids(), shown);
        // Only a confirmed password is ever stored.
        QCOMPARE(setting().isEmpty(), boxes.size() < 3 || boxes.last().startsWith("warning"));
        // After a refusal the next attempt starts from the top.
        if (setting().isEmpty()) {
            // Only the first box matters here: it has to be the create prompt again, not the
            // confirmation or the unlock prompt, so nothing of the refused attempt is remembered.
            dialogs.reset();
            w().set_filter("protected");
            QVERIFY(test::wait_for_view(w()));
            QCOMPARE(dialogs.boxes.first().title, kCreateTitle);
        }
    }

    // The three things the setting can hold when it is not empty. Even the damaged one must lead
    // to the unlock prompt: offering to create a password there would let a new one take the place
    // of the record.
    void wrong_password_against_each_form_data()
    {
        QTest::addColumn<QString>("record");
        QTest::newRow("old digest") << hash_password("chest");
        QTest::newRow("argon2id") << make_password_record("chest");
        QTest::newRow("damaged") << QStringLiteral("not a record");
    }
    void wrong_password_against_each_form()
    {
        QFETCH(QString, record);
        set_setting(library->db(), PROTECTED_PASSWORD_SETTING, record);
        open_browser();
        // One letter away from "chest", the password behind the first two records.
        dialogs.passwords = {"chess"};
        w().set_filter("protected");
        QVERIFY(test::wait_for_view(w()));
        QCOMPARE(titles(dialogs.boxes), QStringList({password_box(kUnlockTitle),
                                                     "warning:Section protégée:Mot de passe incorrect."}));
        QVERIFY(!test::browse_state(w()).protected_unlocked);
        QVERIFY(test::browse_state(w()).active_filter != SectionKey::Protected);
        // A failed attempt writes nothing: the old digest is not converted and the damaged text is
        // not replaced.
        QCOMPARE(setting(), record);
        // Nothing about the password reaches the screen.
        QVERIFY(!test::side_bar(w())->status()->text().contains("ches"));
    }

    // The old digest is converted on the first successful opening, the moment the typed password
    // is at hand. The second opening shows that the new record still accepts the same password;
    // "all" in between locks the space, so it really is asked for again.
    void old_digest_opens_once_then_is_replaced()
    {
        set_setting(library->db(), PROTECTED_PASSWORD_SETTING, hash_password("chest"));
        open_browser();
        dialogs.passwords = {"chest"};
        w().set_filter("protected");
        QVERIFY(test::wait_for_view(w()));
        QVERIFY(test::browse_state(w()).protected_unlocked);
        QVERIFY(setting().startsWith(QLatin1String("$argon2id$")));
        w().set_filter("all");
        QVERIFY(test::wait_for_view(w()));
        dialogs.passwords = {"chest"};
        w().set_filter("protected");
        QVERIFY(test::wait_for_view(w()));
        QVERIFY(test::browse_state(w()).protected_unlocked);
    }

    void release_from_inside_the_open_space()
    {
        // "pw" is shorter than the four characters asked of a new password. That works because the
        // record goes straight into the setting, past the create prompts where the length is
        // checked.
        set_setting(library->db(), PROTECTED_PASSWORD_SETTING, make_password_record("pw"));
        open_browser();
        dialogs.passwords = {"pw"};
        w().set_filter("protected");
        QVERIFY(test::wait_for_view(w()));
        // Opening the section selects its only video.
        QCOMPARE(w().selected_video_id(), std::optional<qint64>(secret_id));
        dialogs.reset();
        // The space is open: its password was given on the way in.
        click_card_button(secret_id, QStringLiteral("🔓"));
        QVERIFY(dialogs.boxes.isEmpty());
        QCOMPARE(column(secret_id, "protected").toInt(), 0);
        // Releasing the last video empties the list but neither leaves the section nor locks it.
        QCOMPARE(test::browse_state(w()).active_filter, SectionKey::Protected);
        QVERIFY(test::browse_state(w()).protected_unlocked);
        QVERIFY(!w().current_display_ids().contains(secret_id));
        QCOMPARE(test::side_bar(w())->status()->text(),
                 QStringLiteral("Vidéo retirée de la section protégée."));
        w().set_filter("all");
        QVERIFY(test::wait_for_view(w()));
        QVERIFY(w().current_display_ids().contains(secret_id));
    }

    void protect_from_an_ordinary_section()
    {
        set_setting(library->db(), PROTECTED_PASSWORD_SETTING, make_password_record("pw"));
        open_browser();
        w().set_filter("all");
        QVERIFY(test::wait_for_view(w()));
        // A wrong password changes nothing.
        dialogs.passwords = {"nope"};
        click_card_button(visible_id, QStringLiteral("🔒"));
        QCOMPARE(column(visible_id, "protected").toInt(), 0);
        QVERIFY(w().current_display_ids().contains(visible_id));

        dialogs.reset();
        dialogs.passwords = {"pw"};
        click_card_button(visible_id, QStringLiteral("🔒"));
        QCOMPARE(titles(dialogs.boxes), QStringList({password_box(kUnlockTitle)}));
        QCOMPARE(column(visible_id, "protected").toInt(), 1);
        // The password given here pays for this one action: the video moves, but the space stays
        // locked and the section shown stays "all".
        QVERIFY(!test::browse_state(w()).protected_unlocked);
        QCOMPARE(test::browse_state(w()).active_filter, SectionKey::All);
        QVERIFY(!w().current_display_ids().contains(visible_id));
        QCOMPARE(test::side_bar(w())->status()->text(), QStringLiteral("Vidéo placée en section protégée."));
    }

    void empty_protected_space_says_how_to_fill_it()
    {
        set_setting(library->db(), PROTECTED_PASSWORD_SETTING, make_password_record("pw"));
        // Run before the window opens, so the section is already empty when it is first shown.
        library->db().execute(QStringLiteral("UPDATE videos SET protected = 0"));
        open_browser();
        dialogs.passwords = {"pw"};
        w().set_filter("protected");
        QVERIFY(test::wait_for_view(w()));
        QVERIFY(w().current_display_ids().isEmpty());
        // Retried, since the panel may appear a little after the view is ready.
        QTRY_COMPARE(test::grid_widgets<EmptyDashboardPanel>(w()).size(), 1);
        QStringList texts;
        for (const QLabel* label :
             test::grid_widgets<EmptyDashboardPanel>(w()).first()->findChildren<QLabel*>()) {
            texts << label->text();
        }
        // How a video gets here, not a scan, which never fills this space.
        QVERIFY2(texts.filter(QStringLiteral("🔒")).size() == 1, qPrintable(texts.join(" | ")));
        QVERIFY(texts.filter(QStringLiteral("Scanne un dossier")).isEmpty());
    }

    void favorite_inside_the_open_space_needs_no_password()
    {
        set_setting(library->db(), PROTECTED_PASSWORD_SETTING, make_password_record("pw"));
        open_browser();
        dialogs.passwords = {"pw"};
        w().set_filter("protected");
        QVERIFY(test::wait_for_view(w()));
        dialogs.reset();
        click_card_button(secret_id, QStringLiteral("♥"));
        QVERIFY(dialogs.boxes.isEmpty());
        QCOMPARE(column(secret_id, "favorite").toInt(), 1);
        QCOMPARE(w().selected_video_id(), std::optional<qint64>(secret_id));
        QVERIFY(test::browse_state(w()).protected_unlocked);
    }

    void card_watched_button()
    {
        open_browser();
        w().set_filter("continue");
        QVERIFY(test::wait_for_view(w()));
        QCOMPARE(w().current_display_ids(), QList<qint64>({visible_id}));
        click_card_button(visible_id, QStringLiteral("✓"));
        QCOMPARE(column(visible_id, "watched").toInt(), 1);
        // Marking as watched moves the position to the end, here the 100.0 of the video's
        // duration, and the video leaves "continue".
        QCOMPARE(column(visible_id, "progress_position").toDouble(), 100.0);
        QVERIFY(w().current_display_ids().isEmpty());
    }

    // The hero buttons act on the selection; with none they do nothing and say nothing.
    void hero_buttons()
    {
        open_browser();
        w().set_filter("all");
        QVERIFY(test::wait_for_view(w()));
        test::select_video(w(), visible_id);
        test::hero_panel(w())->favorite_button()->click();
        QCOMPARE(column(visible_id, "favorite").toInt(), 1);
        test::hero_panel(w())->watched_button()->click();
        QCOMPARE(column(visible_id, "watched").toInt(), 1);
        // Stored only now because the favorite and watched buttons above ask for no password;
        // protecting does.
        set_setting(library->db(), PROTECTED_PASSWORD_SETTING, make_password_record("pw"));
        dialogs.passwords = {"pw"};
        test::hero_panel(w())->protect_button()->click();
        QCOMPARE(column(visible_id, "protected").toInt(), 1);
        // Protecting takes the video out of the view and the selection with it, which sets up the
        // second half: three clicks with nothing selected.
        QCOMPARE(w().selected_video_id(), std::nullopt);

        dialogs.reset();
        test::hero_panel(w())->favorite_button()->click();
        test::hero_panel(w())->watched_button()->click();
        test::hero_panel(w())->protect_button()->click();
        QVERIFY(dialogs.boxes.isEmpty());
        // The other video is untouched too, so a click without a selection does not land on some
        // other row.
        QCOMPARE(column(secret_id, "favorite").toInt(), 0);
    }

    void banner_favorite_button()
    {
        open_browser();
        QCOMPARE(test::browse_state(w()).active_filter, SectionKey::Smart);
        HeroBanner* banner = nullptr;
        // The window may hold more than one banner; the test needs the one on screen.
        for (HeroBanner* candidate : w().findChildren<HeroBanner*>()) {
            if (candidate->isVisible()) {
                banner = candidate;
            }
        }
        QVERIFY(banner);
        // With nothing selected this gives -1, which fails the comparison below instead of
        // throwing.
        const qint64 id = w().selected_video_id().value_or(-1);
        QCOMPARE(id, visible_id);
        banner->favorite_button->click();
        QCOMPARE(column(id, "favorite").toInt(), 1);
    }

    void section_button_and_diagnosis_tool()
    {
        open_browser();
        // Cancels the create prompt, so the click ends after one box.
        dialogs.passwords = {std::nullopt};
        test::side_bar(w())->nav_buttons().value("protected")->click();
        QCOMPARE(titles(dialogs.boxes), QStringList({password_box(kCreateTitle)}));
        dialogs.reset();
        test::side_bar(w())->diagnose_button()->click();
        // The total takes in the protected video although the space is locked. "Sans durée" is
        // Secret, added without a duration, and "Continuer à regarder" is Visible.
        QCOMPARE(
            titles(dialogs.boxes),
            QStringList({"information:Diagnostic bibliothèque:Total : 2\nIntrouvables : 2\nSans durée : 1\n"
                         "Sans aperçu/poster : 2\nProtégées : 1\nShorts : 0\nContinuer à regarder : 1"}));
    }

    // The repair runs once when the window is built, its reading on a worker: a placeholder
    // poster stored before the start is cleared soon after the first view.
    void start_clears_placeholder_posters()
    {
        const QString placeholder = APP_DIR() + QStringLiteral("/art/placeholder.jpg");
        // QFile::open() creates the file but not the folders above it.
        QDir().mkpath(QFileInfo(placeholder).absolutePath());
        QFile file(placeholder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
        file.close();
        // Has to be in the database before open_browser(), since the repair runs only when the
        // window is built.
        library->db().execute("UPDATE videos SET poster_path=? WHERE id=?", {placeholder, secret_id});
        open_browser();
        // Retried because the worker may finish after the window is shown.
        QTRY_COMPARE(column(secret_id, "poster_path").toString(), QString());
    }

private:
    // Shown like at start-up, with nothing asked yet.
    void open_browser()
    {
        // Hides the fixture's function of the same name. The reset comes after the start, so boxes
        // raised by it stay out of a test's comparison; queue answers after this call, not before.
        MainWindowFixture::open_browser();
        dialogs.reset();
    }
    // Read from the database rather than from the window, so it shows what was really stored;
    // empty when no password has been set.
    QString setting() { return get_setting(library->db(), PROTECTED_PASSWORD_SETTING); }
    // Clicks a button of the video's card in the grid as it is now, and waits for the view
    // the click asks for.
    void click_card_button(qint64 id, const QString& text)
    {
        // As the event loop would: new cards are shown, replaced ones go.
        QCoreApplication::processEvents();
        // processEvents() alone can leave deleteLater() objects waiting. A replaced card still
        // alive would carry the same video id and could be found by the search below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // On the page, the one real card lies over the card under the pointer.
        const int row = test::video_grid(w())->page_model()->row_of(id);
        if (test::video_grid(w())->shows_page() && row >= 0) {
            test::hover_page_card(w(), row);
        } else if (test::shown_view(w()) == test::dashboard_view(w())) {
            // Home has several rows of cards; the pointer goes to the first row that holds the
            // video, which brings up its real card.
            for (CardListView* line : test::home_lines(w())) {
                if (const int at = line->card_model()->row_of(id); at >= 0) {
                    test::hover_card(line, at);
                    break;
                }
            }
        }
        // Searches the whole window, so the same loop serves the page and the home rows; the id
        // and visibility checks leave out other and hidden cards.
        for (VideoCard* card : w().findChildren<VideoCard*>()) {
            if (card->video_id() != id || !card->isVisible()) {
                continue;
            }
            for (QPushButton* button : card->findChildren<QPushButton*>()) {
                // Buttons are told apart by their symbol, so asking for "🔓" also checks that the
                // card offers a release and not "🔒".
                if (button->text() == text) {
                    button->click();
                    // The view the action reloads is read off the main thread.
                    QVERIFY(test::wait_for_view(w()));
                    // Leaves at once: the reload may have replaced the cards, and the lists being
                    // walked hold plain pointers to them.
                    return;
                }
            }
        }
        // Returns from this helper only: the test is marked as failed, but the caller's next lines
        // still run.
        QFAIL(qPrintable(QStringLiteral("no card button %1 for video %2").arg(text).arg(id)));
    }

    // Both ids are set anew by init() for every test.
    qint64 visible_id = 0;
    qint64 secret_id = 0;
};

QTEST_MAIN(TestLibraryActions)
#include "tst_library_actions.moc"
