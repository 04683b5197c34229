// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <memory>

#include "app/app_paths.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "playback/audio_choice_store.h"
#include "support/test_environment.h"

using namespace orvela;

using Languages = QList<QString>;
using Choice = std::optional<AudioChoice>;
// Checks how a remembered audio choice becomes a track number, and how choices are kept for a
// video and for its series. Picking is a table of plain values and reads no database, while
// storing runs through one database that is opened and set up before each test and destroyed after
// it. The storage test is one sequence: its later checks rely on the rows written earlier. The
// declaration below lets an optional choice travel through a data column.
Q_DECLARE_METATYPE(Choice)

class TestAudioChoiceStore : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Database> m_db;

private slots:
    // QtTest calls this before each data row too, so the picking test gets a new Database for each
    // of its seven rows.
    void init()
    {
        test::make_app_dir(QStringLiteral("audio-choices"));
        m_db = std::make_unique<Database>();
        m_db->open(DB_FILE());
        setup_database(*m_db);
    }

    // Without this reset, the assignment in init would build the next Database before destroying
    // the last one.
    void cleanup() { m_db.reset(); }

    void picks_the_remembered_track_data()
    {
        QTest::addColumn<Languages>("tracks");
        QTest::addColumn<Choice>("video_choice");
        QTest::addColumn<QString>("series_language");
        QTest::addColumn<int>("expected"); // -1: the file's default
        const Languages vf_vo{"fr", "en"};
        // Track 1 exists and is still "en", so it wins over the series' "fr" at track 0.
        QTest::newRow("the video's own choice") << vf_vo << Choice(AudioChoice{1, "en"}) << "fr" << 1;
        QTest::newRow("a new episode in the series' language")
            << Languages{"en", "fr"} << Choice() << "fr" << 1;
        QTest::newRow("a series watched in the original keeps it")
            << Languages{"fr", "ja"} << Choice() << "ja" << 1;
        // Index 4 lies outside a list of two, so the series' "fr" is looked up and found at 0.
        QTest::newRow("the video's track gone: the series decides")
            << vf_vo << Choice(AudioChoice{4, "en"}) << "fr" << 0;
        // Index 0 exists but now holds "de", and there is no series language to fall back on.
        QTest::newRow("a track that changed language is not taken")
            << Languages{"de", "en"} << Choice(AudioChoice{0, "fr"}) << "" << -1;
        QTest::newRow("no language in the series' file") << Languages{"", ""} << Choice() << "fr" << -1;
        QTest::newRow("nothing remembered") << vf_vo << Choice() << "" << -1;
    }

    void picks_the_remembered_track()
    {
        QFETCH(Languages, tracks);
        QFETCH(Choice, video_choice);
        QFETCH(QString, series_language);
        QFETCH(int, expected);
        // An empty result is folded into -1, which cannot be a track index.
        QCOMPARE(remembered_audio_track(tracks, video_choice, series_language).value_or(-1), expected);
    }

    void keeps_choices_per_video_and_per_series()
    {
        // A library nobody chose audio in reads as no choice, without its tables.
        QCOMPARE(fetch_audio_choice(*m_db, 1), std::nullopt);
        QCOMPARE(fetch_series_audio_language(*m_db, QStringLiteral("dark")), QString());

        store_audio_choice(*m_db, 1, QStringLiteral("dark"), AudioChoice{1, QStringLiteral("de")});
        // With no series given, the choice belongs to the video alone: "dark" still reads "de"
        // below.
        store_audio_choice(*m_db, 2, QString(), AudioChoice{0, QStringLiteral("en")});
        QCOMPARE(fetch_audio_choice(*m_db, 1), (std::optional<AudioChoice>(AudioChoice{1, "de"})));
        QCOMPARE(fetch_audio_choice(*m_db, 2), (std::optional<AudioChoice>(AudioChoice{0, "en"})));
        QCOMPARE(fetch_series_audio_language(*m_db, QStringLiteral("dark")), QStringLiteral("de"));
        // The last choice holds, for the video and for its series.
        store_audio_choice(*m_db, 1, QStringLiteral("dark"), AudioChoice{0, QStringLiteral("fr")});
        QCOMPARE(fetch_audio_choice(*m_db, 1)->track, 0);
        QCOMPARE(fetch_series_audio_language(*m_db, QStringLiteral("dark")), QStringLiteral("fr"));
        // A track without a language leaves the series' language alone.
        store_audio_choice(*m_db, 3, QStringLiteral("dark"), AudioChoice{2, QString()});
        QCOMPARE(fetch_series_audio_language(*m_db, QStringLiteral("dark")), QStringLiteral("fr"));
        // A damaged row chooses nothing.
        m_db->execute(QStringLiteral("UPDATE audio_choices SET track = 'x' WHERE video_id = 2"));
        // Video 2 read back whole above, so the empty result comes from the damaged track value.
        QCOMPARE(fetch_audio_choice(*m_db, 2), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestAudioChoiceStore)
#include "tst_audio_choice_store.moc"
