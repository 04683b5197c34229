// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QCheckBox>
#include <QMediaPlayer>
#include <QPushButton>

#include <memory>

#include "app/ui/dialog_service.h"
#include "library/episode_marks_store.h"
#include "playback/ui/orvela_video_player.h"
#include "playback/ui/skip_offer.h"
#include "support/fake_player_host.h"
#include "support/player_fixture.h"
#include "support/season_clips.h"

using namespace orvela;

namespace {

// Checks the button that offers to skip a series' titles or go on to the next episode, using
// generated episodes whose timings are known. The season is made once; before each test, init()
// catalogues it in a fresh host and runs the real detection, so the offers rest on detected marks.
// Each test then opens the second episode, moves into the titles or the credits, and watches the
// offer, the position and the database.
constexpr int kLoadTimeoutMs = 20000;

// Two seven-minute episodes with a picture: the titles from 31.7 s (the second) and the
// credits over their last 30 s.
test::SeasonRecipe two_episodes()
{
    test::SeasonRecipe recipe;
    recipe.titles_seconds = 45.0;
    recipe.credits_seconds = 30.0;
    // The second episode's titles thus run from 31.7 s to 76.7 s, and the credits of both from 390
    // s to 420 s. The positions used in the tests come from these figures.
    for (const double cold_open : {0.0, 31.7}) {
        test::EpisodeRecipe episode;
        episode.length = 420.0;
        episode.cold_open = cold_open;
        episode.picture = true;
        recipe.episodes.push_back(episode);
    }
    return recipe;
}

} // namespace

class TestPlayerSkipOffer : public QObject, private test::PlayerFixture {
    Q_OBJECT

private:
    // Declared before the player, which keeps a bare pointer to it.
    std::unique_ptr<test::FakePlayerHost> m_host;
    std::unique_ptr<OrvelaVideoPlayer> m_player;
    std::vector<test::MadeEpisode> m_made;
    // In the order of m_made, so that m_ids[1] is the second episode.
    QList<qint64> m_ids;

    // The season catalogued, its marks found by the real detection and kept.
    void catalogue()
    {
        for (size_t i = 0; i < m_made.size(); ++i) {
            m_host->db->execute(
                QStringLiteral("INSERT INTO videos (path, title, clean_title, media_type, season, "
                               "episode, duration) VALUES (?, 'Serie', 'serie', ?, 1, ?, 420)"),
                {m_made[i].path, QStringLiteral("Série"), int(i + 1)});
            m_ids << m_host->db->last_insert_id();
        }
        const std::vector<SeasonToMark> seasons = fetch_seasons_to_mark(*m_host->db);
        // Both files must be grouped as one season, since only seasons[0] is marked below.
        QCOMPARE(seasons.size(), size_t(1));
        std::vector<SeasonEpisode> episodes;
        for (const SeasonFile& file : seasons[0].files) {
            episodes.push_back({file.path, file.duration});
        }
        store_season_marks(*m_host->db, seasons[0], detect_season_marks(episodes));
        // A failed check returns only from this helper. As init() calls it last, Qt Test still
        // sees the failure and skips the test.
        QVERIFY(fetch_episode_marks(*m_host->db, m_ids[1]).intro.has_value());
    }

    OrvelaVideoPlayer* open_second()
    {
        m_player = std::make_unique<OrvelaVideoPlayer>(m_made[1].path, QString(), m_host.get(), m_ids[1],
                                                       m_ids, true);
        m_player->show();
        return m_player.get();
    }

    // Belongs to the current player, so it must be asked for again once m_player is replaced.
    SkipOffer* offer() const { return m_player->skip_offer(); }

private slots:
    void initTestCase()
    {
        DialogService::set_instance(&m_dialogs);
        check_headless_playback(kLoadTimeoutMs);
        m_made = test::make_season(QStringLiteral(ORVELA_TEST_CLIPS_DIR "/season-pictures"), two_episodes());
    }

    void init()
    {
        start_fixture(QStringLiteral("skip-offer"));
        m_host = std::make_unique<test::FakePlayerHost>(m_calls);
        // The same test object serves each test and catalogue() appends, so old ids would shift
        // the indexes.
        m_ids.clear();
        catalogue();
    }

    void cleanup()
    {
        // The player goes first, while the host it points to still exists.
        m_player.reset();
        m_host.reset();
    }

    void the_titles_are_skipped_with_the_key_and_the_offer_goes()
    {
        OrvelaVideoPlayer* p = open_second();
        // Playback must really have begun before the tests move the position.
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->position() > 200, kLoadTimeoutMs);
        QCOMPARE(offer()->showing(), SkipOffer::Showing::Nothing); // the cold open
        p->session()->move_to(34'000);
        QTRY_COMPARE_WITH_TIMEOUT(offer()->showing(), SkipOffer::Showing::Intro, kLoadTimeoutMs);
        QVERIFY(offer()->button()->isVisible());
        QCOMPARE(offer()->button()->text(), QStringLiteral("Passer l'intro"));
        QTest::keyClick(p, Qt::Key_I);
        // The titles end at 76.7 s; the bound allows the detected end to be a second early, and
        // the 80 s limit below catches a jump too far.
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->position() >= 75'700, kLoadTimeoutMs);
        QCOMPARE(offer()->showing(), SkipOffer::Showing::Nothing);
        QVERIFY(p->player()->position() < 80'000);
    }

    void the_next_episode_plays_from_the_credits_and_escape_keeps_watching()
    {
        OrvelaVideoPlayer* p = open_second();
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->position() > 200, kLoadTimeoutMs);
        // One second into the credits, which start at 390 s.
        p->session()->move_to(391'000);
        QTRY_COMPARE_WITH_TIMEOUT(offer()->showing(), SkipOffer::Showing::Next, kLoadTimeoutMs);
        QVERIFY(offer()->button()->text().startsWith(QStringLiteral("Épisode suivant")));
        QTest::keyClick(p, Qt::Key_Escape);
        // keyClick delivers the key before it returns, so the offer must be gone without waiting.
        QCOMPARE(offer()->showing(), SkipOffer::Showing::Nothing);
        QCOMPARE(p->video_id(), std::optional<qint64>(m_ids[1]));

        // Back before the credits and into them again: offered again; pressed, the next
        // episode plays as at the end, and this one counts as seen.
        p->session()->move_to(300'000);
        // The player has to be seen outside the credits before the next move; otherwise the two
        // moves could pass as one stay within them, where the offer was refused.
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->position() < 350'000, kLoadTimeoutMs);
        p->session()->move_to(392'000);
        QTRY_COMPARE_WITH_TIMEOUT(offer()->showing(), SkipOffer::Showing::Next, kLoadTimeoutMs);
        offer()->button()->click();
        // The second episode is last in the list, so the next one wraps round to the first.
        QTRY_COMPARE_WITH_TIMEOUT(p->video_id(), std::optional<qint64>(m_ids[0]), kLoadTimeoutMs);
        QCOMPARE(m_host->column(m_ids[1], QStringLiteral("watched")).toInt(), 1);
    }

    void the_series_choice_skips_the_titles_and_is_remembered()
    {
        OrvelaVideoPlayer* p = open_second();
        QCheckBox* check = p->skip_credits_check();
        QVERIFY(check->isVisible());
        QCOMPARE(check->text(), QStringLiteral("Passer les génériques automatiquement"));
        QVERIFY(!check->isChecked());
        check->click();
        // Looked up through the first episode while the second plays, which shows that the choice
        // is kept for the series.
        QVERIFY(series_skips_credits(*m_host->db, series_key_of(*m_host->db, m_ids[0])));
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->position() > 200, kLoadTimeoutMs);
        p->session()->move_to(33'000);
        // No key is pressed this time: from 33 s, inside the titles, the player must reach their
        // end by itself, far sooner than by playing through them.
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->position() >= 75'700, kLoadTimeoutMs);
        QCOMPARE(offer()->showing(), SkipOffer::Showing::Nothing);

        // Another player on the same series starts with the choice made.
        m_player.reset();
        // The host and its database stay, so the new player can find the choice there.
        p = open_second();
        QVERIFY(p->skip_credits_check()->isChecked());
        QVERIFY(offer()->skip_automatically());
    }
};

QTEST_MAIN(TestPlayerSkipOffer)
#include "tst_player_skip_offer.moc"
