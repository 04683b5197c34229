// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_paths.h"
#include "library/extras_and_parts.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QDir>
#include <QTest>

using namespace orvela;

// Which files are a film's extras, and which are the parts of one film, by their names alone.
class TestExtrasAndParts : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs extras_by_name_and_folder once for each row built here, pairing the two by the
    // _data ending. An owner comes in two forms: a path without extension when the name itself
    // carries the marker, or a folder with its closing slash when the film can only be told by
    // where it lies.
    void extras_by_name_and_folder_data()
    {
        // The types and names given here must match the QFETCH lines of the test, and each row
        // must stream its values in this order.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind"); // empty: a video of its own
        QTest::addColumn<QString>("owner");
        // Both the extension and the marker go: "Heat (1995)-trailer.mkv" leaves "Heat (1995)",
        // which is the stem of the film beside it.
        QTest::newRow("-trailer") << "/v/Heat (1995)/Heat (1995)-trailer.mkv"
                                  << "trailer"
                                  << "/v/Heat (1995)/Heat (1995)";
        // The separator with its spaces and the number after the kind are cut too, so "Heat (1995)
        // - Trailer 2" still belongs to "Heat (1995)". The kind comes back in lower case whatever
        // the name had.
        QTest::newRow("spaced dash, capital, number") << "/v/Heat (1995) - Trailer 2.mp4"
                                                      << "trailer"
                                                      << "/v/Heat (1995)";
        QTest::newRow("-sample") << "/v/heat.1995.1080p-sample.mkv"
                                 << "sample"
                                 << "/v/heat.1995.1080p";
        QTest::newRow("release sample, dotted") << "/v/heat.1995.1080p.sample.mkv"
                                                << "sample"
                                                << "/v/heat.1995.1080p";
        // With the marker in front, the owner is what follows it: "sample-heat.1995" gives
        // "heat.1995".
        QTest::newRow("release sample, first") << "/v/sample-heat.1995.mkv"
                                               << "sample"
                                               << "/v/heat.1995";
        QTest::newRow("-featurette") << "/v/Heat-featurette.mkv"
                                     << "featurette"
                                     << "/v/Heat";
        QTest::newRow("-deleted") << "/v/Heat-deleted.mkv"
                                  << "deleted"
                                  << "/v/Heat";
        QTest::newRow("-behindthescenes") << "/v/Heat-behindthescenes.mkv"
                                          << "behindthescenes"
                                          << "/v/Heat";
        QTest::newRow("-interview") << "/v/Heat-interview.mkv"
                                    << "interview"
                                    << "/v/Heat";
        QTest::newRow("-scene") << "/v/Heat-scene.mkv"
                                << "scene"
                                << "/v/Heat";
        // Nothing is left of the name once the kind is taken, so the folder becomes the owner. The
        // closing slash matters: "/v/Heat (1995)/" means a film inside that folder, while "/v/Heat
        // (1995)" in the rows above is a file's stem.
        QTest::newRow("named by its kind alone") << "/v/Heat (1995)/trailer.mp4"
                                                 << "trailer"
                                                 << "/v/Heat (1995)/";
        // "Making of" holds no marker, so the kind comes from the folder alone, and the owner is
        // the folder above Extras rather than Extras itself.
        QTest::newRow("Extras folder") << "/v/Heat (1995)/Extras/Making of.mkv"
                                       << "extra"
                                       << "/v/Heat (1995)/";
        QTest::newRow("Trailers folder") << "/v/Heat/Trailers/Teaser.mkv"
                                         << "trailer"
                                         << "/v/Heat/";
        QTest::newRow("Featurettes folder") << "/v/Heat/Featurettes/a.mkv"
                                            << "featurette"
                                            << "/v/Heat/";
        QTest::newRow("Bonus folder") << "/v/Heat/Bonus/a.mkv"
                                      << "extra"
                                      << "/v/Heat/";
        QTest::newRow("Behind The Scenes folder") << "/v/Heat/Behind The Scenes/a.mkv"
                                                  << "behindthescenes"
                                                  << "/v/Heat/";
        QTest::newRow("Deleted Scenes folder") << "/v/Heat/Deleted Scenes/a.mkv"
                                               << "deleted"
                                               << "/v/Heat/";
        QTest::newRow("Interviews folder") << "/v/Heat/Interviews/a.mkv"
                                           << "interview"
                                           << "/v/Heat/";
        // The file is called heat.mkv like a film would be; its folder alone makes it a sample.
        QTest::newRow("Samples folder") << "/v/Heat/Sample/heat.mkv"
                                        << "sample"
                                        << "/v/Heat/";
        QTest::newRow("French folder") << "/v/Heat/Scènes coupées/a.mkv"
                                       << "deleted"
                                       << "/v/Heat/";
        // The innermost folder decides the kind, here Interviews over Extras, but the owner climbs
        // past both to "/v/Heat/". Stopping after one step would give Extras as the film's folder.
        QTest::newRow("nested extras folders") << "/v/Heat/Extras/Interviews/a.mkv"
                                               << "interview"
                                               << "/v/Heat/";
        QTest::newRow("an ordinary film") << "/v/Heat (1995).mkv"
                                          << ""
                                          << "";
        // From here on the rows are names that must stay videos of their own. A kind's word inside
        // a title is not enough, or this film would vanish from the library as somebody's
        // interview.
        QTest::newRow("a title holding the word") << "/v/The Interview (2014).mkv"
                                                  << ""
                                                  << "";
        // The dotted sample above is accepted, yet this dotted name must not be, so loosening the
        // rule for dots would break one of the two rows.
        QTest::newRow("a dotted title ending in a kind") << "/v/The.Other.2007.mkv"
                                                         << ""
                                                         << "";
        QTest::newRow("a series episode") << "/v/Dark/Dark S01E01 - Secrets.mkv"
                                          << ""
                                          << "";
        // A dash followed by a word counts only when the word is a known kind: "Man" is none, so
        // "Spider" is not taken for an owner.
        QTest::newRow("an unknown suffix") << "/v/Spider-Man.mkv"
                                           << ""
                                           << "";
        QTest::newRow("Shorts is no extras folder") << "/v/Shorts/clip.mp4"
                                                    << ""
                                                    << "";
    }

    // Runs extra_file_of on a bare path. No file is created, so the answer has to come from the
    // text of the path.
    void extras_by_name_and_folder()
    {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QFETCH(QString, owner);
        const std::optional<ExtraFile> extra = extra_file_of(path);
        // Checks both directions at once: an empty kind demands no result, and any other kind
        // demands one. A mismatch ends the test here, so the block below is skipped only for rows
        // that expect nothing.
        QCOMPARE(extra.has_value(), !kind.isEmpty());
        if (extra) {
            QCOMPARE(extra->kind, kind);
            QCOMPARE(extra->owner, owner);
        }
    }

    // The names the common library programs stack into one film, and the ones they keep apart.
    void parts_of_one_film_data()
    {
        // names and numbers run in parallel: numbers.at(i) is what names.at(i) must give, so both
        // lists need the same length in each row.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("numbers"); // 0: not a part
        QTest::addColumn<QString>("plain_stem"); // of the first name
        QTest::addColumn<bool>("one_film");      // every part in one group
        QTest::newRow("cd1/cd2") << QStringList{"Heat.CD1.avi", "Heat.CD2.avi"} << QList<int>{1, 2} << "Heat"
                                 << true;
        QTest::newRow("spaced part") << QStringList{"Heat (1995) - part1.mkv", "Heat (1995) - part2.mkv"}
                                     << QList<int>{1, 2} << "Heat (1995)" << true;
        QTest::newRow("Part 1 / Part 2")
            << QStringList{"Heat Part 1.mkv", "Heat Part 2.mkv"} << QList<int>{1, 2} << "Heat" << true;
        // Each name is a part with its own number, but the third differs in its separator and its
        // word, "-disk3" against " disc1", and so falls in another group. Numbers alone therefore
        // never prove that parts belong together.
        QTest::newRow("disc, disk") << QStringList{"Heat disc1.mkv", "Heat disc2.mkv", "Heat-disk3.mkv"}
                                    << QList<int>{1, 2, 3} << "Heat" << false;
        QTest::newRow("pt") << QStringList{"heat_pt1.mkv", "heat_pt2.mkv"} << QList<int>{1, 2} << "heat"
                            << true;
        // Letters count from one: a, b, c give 1, 2, 3.
        QTest::newRow("letters") << QStringList{"Heat-cd.a.mkv", "Heat-cd.b.mkv", "Heat-cd.c.mkv"}
                                 << QList<int>{1, 2, 3} << "Heat" << true;
        // The marker is cut out of the middle and both sides are kept, so "Heat.1995.CD1.x264-GRP"
        // becomes "Heat.1995.x264-GRP" with a single dot at the join. The second name leaves the
        // same text, which puts them together.
        QTest::newRow("noise after the marker")
            << QStringList{"Heat.1995.CD1.x264-GRP.mkv", "Heat.1995.CD2.x264-GRP.mkv"} << QList<int>{1, 2}
            << "Heat.1995.x264-GRP" << true;
        QTest::newRow("dvd") << QStringList{"Heat DVD1.mkv", "Heat DVD2.mkv"} << QList<int>{1, 2} << "Heat"
                             << true;
        QTest::newRow("French partie") << QStringList{"Napoléon Partie 1.mkv", "Napoléon Partie 2.mkv"}
                                       << QList<int>{1, 2} << QString::fromUtf8("Napoléon") << true;
        // Both are parts by their markers, but what remains is "Saga (2010)" and "Saga (2011)".
        // The differing rest keeps two films of a series from being stacked as one.
        QTest::newRow("two films, two years")
            << QStringList{"Saga Part 1 (2010).mkv", "Saga Part 2 (2011).mkv"} << QList<int>{1, 2}
            << "Saga (2010)" << false;
        // The stems are equal here, so the extension must count in the group as well.
        QTest::newRow("another suffix")
            << QStringList{"Heat cd1.mkv", "Heat cd2.avi"} << QList<int>{1, 2} << "Heat" << false;
        // A marker has to stand as a word: "Apartment" holds "part" and "Cdrom" starts with "cd",
        // and neither may match.
        QTest::newRow("a word holding a marker")
            << QStringList{"Apartment Zero.mkv", "The Cdrom.mkv"} << QList<int>{0, 0} << "" << false;
        QTest::newRow("a letter past d") << QStringList{"Heat part e.mkv"} << QList<int>{0} << "" << false;
        QTest::newRow("episodes") << QStringList{"Dark S01E01.mkv", "Dark S01E02.mkv"} << QList<int>{0, 0}
                                  << "" << false;
        QTest::newRow("a disco") << QStringList{"Disco Inferno.mkv"} << QList<int>{0} << "" << false;
    }

    void parts_of_one_film()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<int>, numbers);
        QFETCH(QString, plain_stem);
        QFETCH(bool, one_film);
        // A set, so parts that share a group collapse into one entry: its size is the number of
        // different films found.
        QSet<QString> groups;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const std::optional<FilePart> part = file_part_of("/v/films/" + names.at(i));
            // No part is written as 0 in the table, so a missing result is turned into 0 to
            // compare both cases in one line.
            QCOMPARE(part ? part->number : 0, numbers.at(i));
            if (part) {
                groups.insert(part->group);
                // The table gives the stem of the first name only, and it is not compared at all
                // when that name is no part.
                if (i == 0) {
                    QCOMPARE(part->plain_stem, plain_stem);
                }
            }
        }
        // Without parts the set is empty and says nothing about grouping, so one_film is looked at
        // only when the first name is a part.
        if (numbers.first() != 0) {
            QCOMPARE(groups.size() == 1, one_film);
        }
        // The same names in another folder are another film.
        if (const std::optional<FilePart> elsewhere = file_part_of("/v/other/" + names.first())) {
            QVERIFY(!groups.contains(elsewhere->group));
        }
    }

    // An extra counts as one only when its film is there: a folder of trailers scanned for
    // themselves keeps them as videos of their own.
    void an_extra_needs_its_film()
    {
        // The test folder has to be set up first, since the root below is taken from APP_DIR().
        test::make_app_dir(QStringLiteral("extras"));
        const QString root = APP_DIR() + "/v";
        // The film exists only as a part. The trailer's owner ends in "Heat (1995)", so it matches
        // only once " - part1" has been dropped from this name. One byte of content will do, as
        // the answers below need no playable file.
        test::write_file(root + "/Heat (1995)/Heat (1995) - part1.mkv", "x");
        test::write_file(root + "/Heat (1995)/Heat (1995)-trailer.mkv", "x");
        test::write_file(root + "/Heat (1995)/Extras/Making of.mkv", "x");
        test::write_file(root + "/Trailers/Alien-trailer.mkv", "x");
        // Its owner is the Trailers folder, whose only direct file is itself a trailer. An extra
        // must not serve as the film of another extra.
        test::write_file(root + "/Trailers/Extras/a.mkv", "x");
        test::write_file(root + "/Lone/trailer.mkv", "x");
        // False has two causes, a path that is no extra or an extra without its film; the caller
        // can't tell them apart.
        const auto has_film = [](const QString& path) {
            const std::optional<ExtraFile> extra = extra_file_of(path);
            return extra && extra_has_its_film(*extra);
        };
        QVERIFY(has_film(root + "/Heat (1995)/Heat (1995)-trailer.mkv"));
        QVERIFY(has_film(root + "/Heat (1995)/Extras/Making of.mkv"));
        QVERIFY(!has_film(root + "/Trailers/Alien-trailer.mkv"));
        QVERIFY(!has_film(root + "/Trailers/Extras/a.mkv"));
        QVERIFY(!has_film(root + "/Lone/trailer.mkv"));
    }

    // The Bonus menu names an entry by its kind, by its own name only when that says more than
    // the film's name and the kind, and by its length.
    void bonus_entries_say_what_the_kind_does_not_data()
    {
        // seconds is a double, and QtTest insists on the column's exact type, so the rows write
        // 0.0 and not 0.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("film");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("label");
        QTest::newRow("trailer named after the film")
            << "Bande-annonce"
            << "/v/Heat (1995)/Heat (1995).mkv"
            << "/v/Heat (1995)/Heat (1995)-trailer.mkv" << 12.0 << "Bande-annonce · 0:12";
        // The film's own " - part1" is set aside before the names are compared, and "Trailer 2"
        // then adds nothing to the kind. A length of 0.0 leaves the time out instead of showing
        // 0:00.
        QTest::newRow("numbered trailer of a film in parts")
            << "Bande-annonce"
            << "/v/Heat/Heat (1995) - part1.mkv"
            << "/v/Heat/Heat (1995) - Trailer 2.mkv" << 0.0 << "Bande-annonce";
        QTest::newRow("second part") << "Partie 2"
                                     << "/v/Heat/Heat (1995) - part1.mkv"
                                     << "/v/Heat/Heat (1995) - part2.mkv" << 95.0 << "Partie 2 · 1:35";
        // 3700 seconds are 1 hour, 1 minute and 40 seconds. Hours appear only when there are some:
        // 95 seconds in the row above read 1:35.
        QTest::newRow("second disc, dotted") << "Partie 2"
                                             << "/v/Alien.1979.cd1.avi"
                                             << "/v/Alien.1979.cd2.avi" << 3700.0 << "Partie 2 · 1:01:40";
        QTest::newRow("extras folder keeps its names")
            << "Bonus"
            << "/v/Ronin/Ronin (1998).mkv"
            << "/v/Ronin/Bonus/Making of.mkv" << 20.0 << "Bonus · Making of · 0:20";
        // The film's name and the dash after it are dropped, and the rest is kept whole, its
        // "-deleted" ending included.
        QTest::newRow("what follows the film's name") << "Scène coupée"
                                                      << "/v/Ronin/Ronin (1998).mkv"
                                                      << "/v/Ronin/Ronin (1998) - La poursuite-deleted.mkv"
                                                      << 0.0 << "Scène coupée · La poursuite-deleted";
        // The entry does not begin with the film's name, so its stem is shown uncut.
        QTest::newRow("a release sample") << "Extrait"
                                          << "/v/heat.1995.mkv"
                                          << "/v/sample-heat.1995.mkv" << 0.0 << "Extrait · sample-heat.1995";
    }

    void bonus_entries_say_what_the_kind_does_not()
    {
        QFETCH(QString, kind);
        QFETCH(QString, film);
        QFETCH(QString, entry);
        QFETCH(double, seconds);
        QFETCH(QString, label);
        QCOMPARE(bonus_entry_label(kind, film, entry, seconds), label);
    }
};

// Runs without a graphical session, since nothing here needs a window. The moc file is included
// below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestExtrasAndParts)
#include "tst_extras_and_parts.moc"
