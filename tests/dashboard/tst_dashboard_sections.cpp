// SPDX-License-Identifier: GPL-3.0-or-later
#include <memory>
#include <optional>

#include <QTest>

#include "library/browse_state.h"
#include "dashboard/dashboard_sections.h"
#include "dashboard/hero_pick.h"
#include "library/video_presentation.h"
#include "library/video_rules.h"
#include "support/library_fixture.h"
#include "library/database.h"

using namespace orvela;
using orvela::test::LibraryFixture;

namespace {

// Checks which sections fetch_smart_dashboard_sections builds for a given library, in what order
// and with how many rows. Each test fills its own fresh LibraryFixture, fetches the sections and
// compares their titles as one list. Empty lists must vanish, long ones must be cut, and a
// database error must come through as an exception. A last data-driven test compares the hero
// banner with the hero panel, which have to name a video's kind alike.
const QString kSerie = QStringLiteral("Série");

// Keeps the order of the sections, so one comparison with a list of titles checks presence,
// absence and order together.
QStringList titles_of(const QList<DashboardSection>& sections)
{
    QStringList titles;
    for (const DashboardSection& section : sections) {
        titles << section.title;
    }
    return titles;
}

} // namespace

class TestDashboardSections : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void every_section_in_order();
    void empty_lists_are_left_out();
    void empty_libraries_data();
    void empty_libraries();
    void rows_are_cut_to_eighteen();
    void errors_reach_the_caller();
    void banner_names_the_kind_as_the_hero_panel_data();
    void banner_names_the_kind_as_the_hero_panel();

private:
    std::unique_ptr<LibraryFixture> m_library;
    // Gives each fixture a new name, including one for every row of the data-driven tests.
    int m_run = 0;
};

void TestDashboardSections::init()
{
    m_library = std::make_unique<LibraryFixture>(QStringLiteral("sections_%1").arg(++m_run));
}

void TestDashboardSections::cleanup()
{
    m_library.reset();
}

// Three episodes of one show are enough to fill all eight sections: the first is watched, the
// second barely started, the third untouched.
void TestDashboardSections::every_section_in_order()
{
    LibraryFixture& f = *m_library;
    // A series half seen: in progress, played, with a next episode, and a saga of its folder.
    f.add({{"title", "Show"},
           {"folder", "Show"},
           {"media_type", kSerie},
           {"season", 1},
           {"episode", 1},
           {"watched", 1},
           {"play_count", 1},
           {"last_opened", "2024-01-01 00:00:00"}});
    // A progress of 0.05 already counts as in progress, so this episode feeds the Continue section
    // and is also the next one after the watched episode.
    f.add({{"title", "Show"},
           {"folder", "Show"},
           {"media_type", kSerie},
           {"season", 1},
           {"episode", 2},
           {"progress", 0.05}});
    f.add({{"title", "Show"}, {"folder", "Show"}, {"media_type", kSerie}, {"season", 1}, {"episode", 3}});

    const QList<DashboardSection> sections =
        fetch_smart_dashboard_sections(f.db(), BrowseState(), std::nullopt);
    // A mismatch ends the test here, so the fixed indexes used below are known to exist and to
    // mean the sections listed.
    QCOMPARE(titles_of(sections),
             (QStringList{"▶ Continuer à regarder", "🔥 Tendance Orvela", "✨ Ajouts récents",
                          "💜 Recommandé pour vous", "📺 Séries en cours", "📺 Épisodes suivants",
                          "🧲 Dans le même univers", "📦 Sagas et collections"}));
    QStringList subtitles;
    for (const DashboardSection& section : sections) {
        subtitles << section.subtitle;
        QVERIFY(!section.rows.isEmpty());
    }
    QCOMPARE(subtitles, (QStringList{"Reprends les vidéos commencées, sans chercher dans les dossiers.",
                                     "Les vidéos qui ressortent naturellement selon tes lectures et favoris.",
                                     "Ce qui vient d'arriver dans ta vidéothèque locale.",
                                     "Score Orvela local : favoris, progression, lectures et fraîcheur.",
                                     "Les épisodes et séries déjà entamés.",
                                     "Orvela tente de retrouver la suite logique des séries.",
                                     "Titres proches, sagas et dossiers similaires.",
                                     "Regroupements locaux détectés sans cloud."}));
    // Only the second episode is under way. The first has no progress set and the third was never
    // started.
    QCOMPARE(sections.at(0).rows.size(), 1);
    QCOMPARE(sections.at(0).rows.first().integer("episode"), 2);
    // Section 5 is "Épisodes suivants". Episode 1 is watched, so the suggestion is the started
    // episode 2, not episode 3.
    QCOMPARE(sections.at(5).rows.first().integer("episode"), 2);
}

void TestDashboardSections::empty_lists_are_left_out()
{
    LibraryFixture& f = *m_library;
    // Films never touched: nothing to continue, no series, no saga (a generic folder and
    // unrelated titles), but the shared folder makes them similar.
    f.add({{"title", "Heat"}, {"folder", "Films"}, {"media_type", "Film"}});
    f.add({{"title", "Ronin"}, {"folder", "Films"}, {"media_type", "Film"}});

    // Two untouched films leave four of the eight sections; the others are dropped entirely
    // instead of being returned with no rows.
    QCOMPARE(titles_of(fetch_smart_dashboard_sections(f.db(), BrowseState(), std::nullopt)),
             (QStringList{"🔥 Tendance Orvela", "✨ Ajouts récents", "💜 Recommandé pour vous",
                          "🧲 Dans le même univers"}));
}

void TestDashboardSections::empty_libraries_data()
{
    QTest::addColumn<bool>("protected_only");
    QTest::newRow("no video") << false;
    QTest::newRow("only protected videos") << true;
}

// Runs the same expectation on a library with nothing in it and on one where every video is
// protected.
void TestDashboardSections::empty_libraries()
{
    QFETCH(bool, protected_only);
    LibraryFixture& f = *m_library;
    if (protected_only) {
        for (int i = 1; i <= 3; ++i) {
            // Apart from the protected flag these are episodes in progress with plays, the sort of
            // video that fills sections elsewhere in this test.
            f.add({{"title", "Secret"},
                   {"folder", "Secret"},
                   {"media_type", kSerie},
                   {"season", 1},
                   {"episode", i},
                   {"progress", 0.5},
                   {"play_count", 2},
                   {"protected", 1}});
        }
    }
    // Even with the Protected section active and unlocked, the dashboard must not bring protected
    // videos out.
    BrowseState state;
    state.active_filter = SectionKey::Protected;
    state.protected_unlocked = true;
    QVERIFY(fetch_smart_dashboard_sections(f.db(), state, 1).isEmpty());
}

void TestDashboardSections::rows_are_cut_to_eighteen()
{
    LibraryFixture& f = *m_library;
    {
        // 25 series of one barely started episode each, one folder per series: every list but
        // the sagas holds more than 18 rows.
        Transaction transaction(f.db());
        for (int i = 0; i < 25; ++i) {
            f.add({{"title", QStringLiteral("Clip %1").arg(i)},
                   {"folder", QStringLiteral("Folder %1").arg(i)},
                   {"media_type", kSerie},
                   {"season", 1},
                   {"episode", 1},
                   {"progress", 0.05},
                   {"created_at", QStringLiteral("2024-01-01 00:00:%1").arg(i, 2, 10, QLatin1Char('0'))}});
        }
        transaction.commit();
    }
    const QList<DashboardSection> sections =
        fetch_smart_dashboard_sections(f.db(), BrowseState(), std::nullopt);
    // The sagas are the one section missing, since each folder holds a single episode and there is
    // nothing to group.
    QCOMPARE(titles_of(sections),
             (QStringList{"▶ Continuer à regarder", "🔥 Tendance Orvela", "✨ Ajouts récents",
                          "💜 Recommandé pour vous", "📺 Séries en cours", "📺 Épisodes suivants",
                          "🧲 Dans le même univers"}));
    for (const DashboardSection& section : sections) {
        // The title is passed as the message because the loop would otherwise not tell which
        // section has the wrong size.
        QVERIFY2(section.rows.size() == DASHBOARD_ROW_LIMIT, qPrintable(section.title));
    }
    // The cut keeps the head of each list.
    QCOMPARE(sections.at(2).rows.first().title(), QStringLiteral("Clip 24"));
    // Newest first, 18 rows run from Clip 24 down to Clip 7 (24 - 18 + 1), which pins the limit to
    // eighteen whatever the constant says.
    QCOMPARE(sections.at(2).rows.last().title(), QStringLiteral("Clip 7"));
}

// Unlike the home view's counters, which fall back to zeros, the sections let a failed query
// surface, so the caller can tell an error from an empty library.
void TestDashboardSections::errors_reach_the_caller()
{
    LibraryFixture& f = *m_library;
    f.add({{"title", "Heat"}, {"folder", "Films"}});
    // With the table renamed, any query on videos fails while the connection itself stays open.
    f.db().exec("ALTER TABLE videos RENAME TO archived_videos");
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             fetch_smart_dashboard_sections(f.db(), BrowseState(), std::nullopt));
}

void TestDashboardSections::banner_names_the_kind_as_the_hero_panel_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("kind");
    // Length wins over the stored type: under a minute, both a film and an episode are called
    // "Short".
    QTest::newRow("a 15 s film is a short")
        << QVariantMap{{"media_type", "Film"}, {"duration", 15.0}} << "Short";
    QTest::newRow("a 40 s episode is a short")
        << QVariantMap{{"media_type", kSerie}, {"duration", 40.0}} << "Short";
    QTest::newRow("a two-hour film") << QVariantMap{{"media_type", "Film"}, {"duration", 7200.0}} << "Film";
    QTest::newRow("an episode") << QVariantMap{{"media_type", kSerie}, {"duration", 2400.0}} << kSerie;
    // A duration of 0 means no known length, so it does not make a short, and without a type the
    // general word is left.
    QTest::newRow("nothing known") << QVariantMap{{"media_type", QVariant()}, {"duration", 0.0}} << "Vidéo";
}

void TestDashboardSections::banner_names_the_kind_as_the_hero_panel()
{
    QFETCH(QVariantMap, values);
    QFETCH(QString, kind);
    // Added here because every row uses the same title; the data rows hold just the values that
    // decide the kind.
    values.insert(QStringLiteral("title"), QStringLiteral("Clip"));
    const std::optional<VideoRow> row = fetch_video_by_id(m_library->db(), m_library->add(values));
    QVERIFY(row);
    const QString banner = hero_info_line(*row, QString(), QString());
    const QString panel = hero_details_text(*row, QString());
    QCOMPARE(banner.section(QStringLiteral(" • "), 0, 0), kind);
    // The panel's first item may be followed by a bullet or by a line break, so it is cut at both.
    // The banner needs the bullet alone.
    QCOMPARE(panel.section(QStringLiteral(" • "), 0, 0).section(QLatin1Char('\n'), 0, 0), kind);
}

QTEST_GUILESS_MAIN(TestDashboardSections)
#include "tst_dashboard_sections.moc"
