// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/nfo_reader.h"
#include "app/app_paths.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QTest>

using namespace orvela;

Q_DECLARE_METATYPE(orvela::NfoDetails::Kind)

namespace {

QByteArray billion_laughs()
{
    QByteArray dtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE movie [\n<!ENTITY lol \"lol\">\n";
    QByteArray previous = "lol";
    for (int level = 1; level <= 9; ++level) {
        const QByteArray name = "lol" + QByteArray::number(level);
        dtd += "<!ENTITY " + name + " \"" + ("&" + previous + ";").repeated(10) + "\">\n";
        previous = name;
    }
    return dtd + "]>\n<movie><title>&" + previous + ";</title></movie>\n";
}

} // namespace

class TestNfoReader : public QObject {
    Q_OBJECT

private slots:
    void init() { test::make_app_dir(QString::fromLatin1(QTest::currentTestFunction())); }

    void reads_what_library_managers_write_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<NfoDetails::Kind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("original_title");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("plot");
        QTest::addColumn<QStringList>("genres");
        QTest::addColumn<int>("season");  // -1: not given
        QTest::addColumn<int>("episode"); // -1: not given

        QTest::newRow("movie")
            << QByteArray(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<movie>\n"
                   "  <title>Le Fabuleux Destin d'Amélie Poulain</title>\n"
                   "  <originaltitle>Amélie</originaltitle>\n  <year>2001</year>\n"
                   "  <plot>Amélie  change\n la vie des autres.</plot>\n"
                   "  <genre>Comédie</genre><genre>Romance</genre><genre>comédie</genre>\n"
                   "  <actor><name>Audrey Tautou</name><role>Amélie</role></actor>\n"
                   "  <ratings><rating name=\"imdb\"><value>8.3</value></rating></ratings>\n</movie>\n")
            << NfoDetails::Kind::Movie << QString::fromUtf8("Le Fabuleux Destin d'Amélie Poulain")
            << QString::fromUtf8("Amélie") << "2001"
            << QString::fromUtf8("Amélie  change\n la vie des autres.")
            << QStringList{QString::fromUtf8("Comédie"), "Romance"} << -1 << -1;
        QTest::newRow("episode, year from the air date")
            << QByteArray("<episodedetails><title>Pilot</title><showtitle>Dark</showtitle><season>1</season>"
                          "<episode>3</episode><aired>2017-12-01</aired><plot>Un enfant disparaît.</plot>"
                          "</episodedetails>")
            << NfoDetails::Kind::Episode << "Pilot"
            << ""
            << "2017" << QString::fromUtf8("Un enfant disparaît.") << QStringList{} << 1 << 3;
        QTest::newRow("show, genres in one text")
            << QByteArray("<tvshow><title> The  Office </title><genre>Comedy / Mockumentary|Sitcom</genre>"
                          "<premiered>2005-03-24</premiered></tvshow>")
            << NfoDetails::Kind::Show << "The Office"
            << ""
            << "2005"
            << "" << QStringList{"Comedy", "Mockumentary", "Sitcom"} << -1 << -1;
        QTest::newRow("a web address after the root")
            << QByteArray("<movie><title>Heat</title><year>1995</year></movie>\nhttps://www.imdb.com/title/"
                          "tt0113277/\n")
            << NfoDetails::Kind::Movie << "Heat"
            << ""
            << "1995"
            << "" << QStringList{} << -1 << -1;
        QTest::newRow("Latin-1 declared, nested titles ignored")
            << QByteArray(
                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><movie><set><title>Saga</title></set>"
                   "<title>Caf\xe9</title><year>not a year</year><season>-2</season></movie>")
            << NfoDetails::Kind::Movie << QString::fromUtf8("Café") << ""
            << ""
            << "" << QStringList{} << -1 << -1;
        QTest::newRow("character references")
            << QByteArray("<movie><title>Tom &amp; Jerry &#233;</title></movie>") << NfoDetails::Kind::Movie
            << QString::fromUtf8("Tom & Jerry é") << ""
            << ""
            << "" << QStringList{} << -1 << -1;
    }

    void reads_what_library_managers_write()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(NfoDetails::Kind, kind);
        QFETCH(QString, title);
        QFETCH(QString, original_title);
        QFETCH(QString, year);
        QFETCH(QString, plot);
        QFETCH(QStringList, genres);
        QFETCH(int, season);
        QFETCH(int, episode);
        const NfoDetails details = read_nfo(bytes);
        QVERIFY2(details.ok(), qPrintable(details.error));
        QCOMPARE(details.kind, kind);
        QCOMPARE(kind == NfoDetails::Kind::Episode ? details.show_title : details.title,
                 kind == NfoDetails::Kind::Episode ? QStringLiteral("Dark") : title);
        if (kind == NfoDetails::Kind::Episode) {
            QCOMPARE(details.title, title);
        }
        QCOMPARE(details.original_title, original_title);
        QCOMPARE(details.year, year);
        QCOMPARE(details.plot, plot);
        QCOMPARE(details.genres, genres);
        QCOMPARE(details.season.value_or(-1), season);
        QCOMPARE(details.episode.value_or(-1), episode);
    }

    // Files that are no .nfo of a library manager: refused at once with a reason, whatever
    // they hold.
    void refuses_what_is_not_one_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a release's text art")
            << QByteArray("  ___  ___ \n |   \\/   | GROUP presents\n Heat 1995\n") << "not XML";
        QTest::newRow("only a web address")
            << QByteArray("https://www.themoviedb.org/movie/949\n") << "not XML";
        QTest::newRow("empty") << QByteArray() << "not XML";
        QTest::newRow("billion laughs") << billion_laughs() << "document type";
        QTest::newRow("external entity")
            << QByteArray("<!DOCTYPE movie [<!ENTITY x SYSTEM "
                          "\"file:///etc/passwd\">]><movie><title>&x;</title></movie>")
            << "document type";
        QTest::newRow("undeclared entity") << QByteArray("<movie><title>&lol9;</title></movie>") << "not XML";
        QTest::newRow("cut short") << QByteArray("<movie><title>Heat</title><plot>Un ") << "not XML";
        QTest::newRow("another root") << QByteArray("<html><title>Heat</title></html>") << "root element";
        QTest::newRow("huge") << ("<movie><plot>" + QByteArray(NFO_LARGEST_BYTES, 'a') + "</plot></movie>")
                              << "too large";
        QTest::newRow("deeply nested") << (QByteArray("<movie>") + QByteArray("<a>").repeated(100000) +
                                           QByteArray("</a>").repeated(100000) + "<title>Deep</title>")
                                       << "not XML";
    }

    void refuses_what_is_not_one()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const NfoDetails details = read_nfo(bytes);
        QVERIFY(!details.ok());
        QVERIFY2(details.error.contains(reason), qPrintable(details.error));
        QCOMPARE(details.kind, NfoDetails::Kind::None);
        QVERIFY(details.title.isEmpty());
    }

    void finds_the_nfo_that_speaks_for_the_video_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("video");
        QTest::addColumn<bool>("episode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own before movie.nfo") << QStringList{"Heat/movie.nfo", "Heat/Heat (1995).nfo"}
                                              << "Heat/Heat (1995).mkv" << false << "Heat/Heat (1995).nfo";
        QTest::newRow("movie.nfo") << QStringList{"Heat/movie.nfo"} << "Heat/Heat (1995).mkv" << false
                                   << "Heat/movie.nfo";
        QTest::newRow("another film's own is not this one's")
            << QStringList{"Films/Alien.nfo"} << "Films/Heat.mkv" << false << "";
        QTest::newRow("an episode's own")
            << QStringList{"Dark/Season 1/Dark S01E01.nfo", "Dark/tvshow.nfo"}
            << "Dark/Season 1/Dark S01E01.mkv" << true << "Dark/Season 1/Dark S01E01.nfo";
        QTest::newRow("the show's, one folder up")
            << QStringList{"Dark/tvshow.nfo"} << "Dark/Season 1/Dark S01E02.mkv" << true << "Dark/tvshow.nfo";
        QTest::newRow("a film takes no tvshow.nfo")
            << QStringList{"Dark/tvshow.nfo"} << "Dark/Heat.mkv" << false << "";
    }

    void finds_the_nfo_that_speaks_for_the_video()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, video);
        QFETCH(bool, episode);
        QFETCH(QString, expected);
        const QString root = APP_DIR() + "/videos/";
        for (const QString& file : files) {
            test::write_file(root + file, "<movie/>");
        }
        test::write_file(root + video, "x");
        QCOMPARE(find_nfo_file(root + video, episode), expected.isEmpty() ? QString() : root + expected);
    }
};

QTEST_GUILESS_MAIN(TestNfoReader)
#include "tst_nfo_reader.moc"
