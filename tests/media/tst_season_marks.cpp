// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QtTest>

#include <atomic>
#include <optional>
#include <vector>

#include "media/audio_fingerprint.h"
#include "media/season_marks.h"
#include "media/shared_audio.h"
#include "support/season_clips.h"

using namespace orvela;

namespace {

using Sound = test::EpisodeRecipe::Sound;

// Seven-minute episodes: the titles sit in the first quarter whatever the cold open.
test::EpisodeRecipe episode(double cold_open, bool titles = true, Sound sound = Sound::Own)
{
    // A quarter of 420 s is 105 s. The longest cold open used below is 52.35 s, and with titles of
    // 45 s it ends at 97.35 s, still inside. A longer cold open or a shorter episode can break
    // this.
    test::EpisodeRecipe recipe;
    recipe.length = 420.0;
    recipe.cold_open = cold_open;
    recipe.titles = titles;
    recipe.sound = sound;
    return recipe;
}

test::SeasonRecipe season(std::vector<test::EpisodeRecipe> episodes)
{
    test::SeasonRecipe recipe;
    recipe.titles_seconds = 45.0;
    recipe.credits_seconds = 30.0;
    recipe.episodes = std::move(episodes);
    return recipe;
}

std::vector<SeasonEpisode> as_season(const std::vector<test::MadeEpisode>& made)
{
    // The order is kept, so entry i of the detection's answer belongs to made episode i. The tests
    // below index both lists with the same number.
    std::vector<SeasonEpisode> episodes;
    for (const test::MadeEpisode& one : made) {
        episodes.push_back({one.path, 0.0}); // the length is measured, as for a new file
    }
    return episodes;
}

} // namespace

// Builds two seasons of synthetic episodes, runs the detection once on each and compares the marks
// found with the positions the clip maker reports. initTestCase does this slow work and fills the
// member vectors; most later slots only read them by index, so marks and episodes must stay in the
// same order. The last slots leave the prepared marks aside and look at a lone episode, a
// cancelled run and the fingerprint functions underneath.
class TestSeasonMarks : public QObject {
    Q_OBJECT

private:
    QString m_clips = QStringLiteral(ORVELA_TEST_CLIPS_DIR "/season");
    // A season with cold opens of every length and one episode without the titles.
    std::vector<test::MadeEpisode> m_season;
    // Entry i holds the marks of m_season[i].
    std::vector<EpisodeMarks> m_marks;
    // The same with episodes whose sound is silent, missing or unreadable among them.
    std::vector<test::MadeEpisode> m_broken;
    std::vector<EpisodeMarks> m_broken_marks;

    // An empty start means that no part may have been found at all. An empty end means only that
    // the end is not checked.
    static void compare_part(const std::optional<MarkedPart>& found, std::optional<double> start,
                             std::optional<double> end)
    {
        // Once both sides agree on having a value, a present start guarantees that found can be
        // dereferenced below. On a mismatch the macro returns from this helper first.
        QCOMPARE(found.has_value(), start.has_value());
        if (!start) {
            return;
        }
        QVERIFY2(std::abs(found->start - *start) <= 1.0,
                 qPrintable(QStringLiteral("starts at %1 s, not %2 s").arg(found->start).arg(*start)));
        if (end) {
            QVERIFY2(std::abs(found->end - *end) <= 1.0,
                     qPrintable(QStringLiteral("ends at %1 s, not %2 s").arg(found->end).arg(*end)));
        }
        QVERIFY(found->confidence > 0.0 && found->confidence <= 1.0);
    }

private slots:
    // Qt Test calls this once before the other slots, and skips them if it fails, so they can rely
    // on vectors of matching size.
    void initTestCase()
    {
        // The row numbers of the data slots refer to this order: index 2 is the episode without
        // titles, index 3 the one with the longest cold open.
        m_season = test::make_season(m_clips, season({episode(0.0), episode(31.7), episode(0.0, false),
                                                      episode(52.35), episode(12.2)}));
        m_marks = detect_season_marks(as_season(m_season));
        QCOMPARE(m_marks.size(), m_season.size());
        // Two episodes are silent on purpose: they sound exactly alike, so a plain comparison
        // would take their silence for shared titles. The folder of its own keeps these clips
        // apart from the first season's.
        m_broken =
            test::make_season(QDir(m_clips).filePath(QStringLiteral("broken")),
                              season({episode(0.0), episode(0.0, true, Sound::Silent),
                                      episode(0.0, true, Sound::Silent), episode(0.0, true, Sound::Garbage),
                                      episode(0.0, true, Sound::None), episode(20.5), episode(44.1)}));
        m_broken_marks = detect_season_marks(as_season(m_broken));
        QCOMPARE(m_broken_marks.size(), m_broken.size());
    }

    void finds_the_shared_titles_wherever_they_start_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("at the very start") << 0;
        QTest::newRow("after a cold open of 31.7 s") << 1;
        QTest::newRow("an episode without them gets none") << 2;
        QTest::newRow("after a cold open of 52.35 s") << 3;
        QTest::newRow("after a cold open of 12.2 s") << 4;
    }

    void finds_the_shared_titles_wherever_they_start()
    {
        QFETCH(int, index);
        const test::MadeEpisode& truth = m_season[size_t(index)];
        // The episode without titles goes through the same call: its empty start makes
        // compare_part demand that nothing was found.
        compare_part(m_marks[size_t(index)].intro, truth.titles_start, truth.titles_end);
    }

    void finds_the_credits_at_the_end_data()
    {
        QTest::addColumn<int>("index");
        // The bound must equal the number of episodes in m_season, as each row is used as an index
        // into it.
        for (int i = 0; i < 5; ++i) {
            QTest::addRow("episode %d", i + 1) << i;
        }
    }

    void finds_the_credits_at_the_end()
    {
        QFETCH(int, index);
        const test::MadeEpisode& truth = m_season[size_t(index)];
        // They last to the end of the file.
        compare_part(m_marks[size_t(index)].credits, truth.credits_start, truth.duration);
    }

    void silent_missing_or_unreadable_sound_gets_nothing_and_spoils_nothing_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("a sound of its own beside them") << 0;
        QTest::newRow("a silent track") << 1;
        QTest::newRow("a second silent track, alike to the first") << 2;
        QTest::newRow("not a media file") << 3;
        QTest::newRow("no audio track") << 4;
        QTest::newRow("titles after 20.5 s") << 5;
        QTest::newRow("titles after 44.1 s") << 6;
    }

    void silent_missing_or_unreadable_sound_gets_nothing_and_spoils_nothing()
    {
        QFETCH(int, index);
        const test::MadeEpisode& truth = m_broken[size_t(index)];
        compare_part(m_broken_marks[size_t(index)].intro, truth.titles_start, truth.titles_end);
        // Only the start of the credits is compared here; the null end switches the other check
        // off.
        compare_part(m_broken_marks[size_t(index)].credits, truth.credits_start, std::nullopt);
    }

    void one_episode_alone_gets_nothing()
    {
        // With no second episode there is nothing to share a sound with. The answer still has one
        // entry, with both parts empty.
        const std::vector<EpisodeMarks> marks = detect_season_marks({{m_season[0].path, 420.0}});
        QCOMPARE(marks.size(), size_t(1));
        QVERIFY(!marks[0].intro);
        QVERIFY(!marks[0].credits);
    }

    void a_cancelled_detection_answers_nothing()
    {
        // The flag is set before the call, so this covers a run cancelled from the outset. The
        // answer keeps one empty entry per episode, and callers can go on indexing it.
        std::atomic<bool> cancel{true};
        const std::vector<EpisodeMarks> marks = detect_season_marks(as_season(m_season), {}, &cancel);
        QCOMPARE(marks.size(), m_season.size());
        for (const EpisodeMarks& mark : marks) {
            QVERIFY(!mark.intro && !mark.credits);
        }
    }

    void the_fingerprint_is_read_as_little_endian_words()
    {
        // The length is given because the data contains zero bytes, at which a plain C string
        // would end. The bytes 77 f9 6d 25 make 0x256df977, lowest byte first, and the ninth byte
        // is left over.
        const QByteArray raw("\x77\xf9\x6d\x25\x01\x00\x00\x80\xff", 9);
        const std::vector<quint32> words = parse_raw_fingerprint(raw);
        QCOMPARE(words.size(), size_t(2)); // the partial word is dropped
        QCOMPARE(words[0], quint32(0x256df977));
        QCOMPARE(words[1], quint32(0x80000001));
    }

    void held_sound_shares_nothing_however_alike()
    {
        // What ffmpeg gives for two minutes of silence: one word, over and over.
        const std::vector<quint32> silence(1000, 0x256df977u);
        // Two identical runs would match perfectly at any offset, so a stretch that never changes
        // must be refused. The call below uses the same two limits, which leaves the words
        // themselves as the only difference.
        QVERIFY(!find_shared_stretch(silence, silence, 121, 968));
        // The real files' words, by contrast, find themselves.
        const AudioFingerprint head = fingerprint_audio(m_season[1].path, 0.0, 100.0);
        // Makes sure there are plenty of words to compare, so that the match below does not rest
        // on a nearly empty fingerprint.
        QVERIFY(head.size() > 700);
        const std::optional<SharedStretch> itself = find_shared_stretch(head.words, head.words, 121, 968);
        QVERIFY(itself.has_value());
        // Comparing words with themselves leaves no differing bit, so the error is exactly zero.
        QCOMPARE(itself->bit_error, 0.0);
    }
};

// Needs no display, only a QCoreApplication. The moc include that follows supplies the code for
// the Q_OBJECT class above.
QTEST_GUILESS_MAIN(TestSeasonMarks)
#include "tst_season_marks.moc"
