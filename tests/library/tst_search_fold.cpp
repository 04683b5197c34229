// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/search_fold.h"

#include <QTemporaryDir>
#include <QTest>

#include "library/database.h"

using namespace orvela;

// Checks text folding from two sides: search_fold is called directly on strings, and title_letter
// is called as an SQL function on a freshly opened database. Each check has a _data slot that
// fills a table, and Qt Test runs the matching slot once per row. The folding rows give whole
// expected strings, while the letter rows expect a single capital from A to Z or "#".
class TestSearchFold : public QObject {
    Q_OBJECT

private slots:
    void folds_data();
    void folds();
    void title_letters_data();
    void title_letters();
};

void TestSearchFold::folds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");

    QTest::newRow("ASCII lower-cased") << "The MATRIX 1999"
                                       << "the matrix 1999";
    QTest::newRow("acute accent") << "Amélie"
                                  << "amelie";
    QTest::newRow("capital with accents") << "ÉTÉ À LA PLAGE"
                                          << "ete a la plage";
    QTest::newRow("cedilla and diaeresis") << "Ça, Noël"
                                           << "ca, noel";
    // The accent is a separate combining mark after a plain e, and it must fold to the same text
    // as the one-character é above.
    QTest::newRow("decomposed input") << QString("Ame\u0301lie") << "amelie";
    QTest::newRow("full-width letters and digits") << "ＯＳＳ　１１７"
                                                   << "oss 117";
    // Only the ﬁ ligature comes apart, into f and i; œ has no Unicode decomposition, so Œ is just
    // lower-cased.
    QTest::newRow("ligatures") << "ﬁlm Œuvre"
                               << "film œuvre";
    QTest::newRow("sharp s folds to ss") << "Straße"
                                         << "strasse";
    // The final ς and the ordinary σ fold to the same letter, so the expected text ends in σ.
    QTest::newRow("Greek, final sigma") << "ΣΟΦΊΑ σοφίας"
                                        << "σοφια σοφιασ";
    QTest::newRow("capital I with dot above") << "İstanbul"
                                              << "istanbul";
    // These characters take two QChars each, so folding one QChar at a time would miss the bold
    // letters.
    QTest::newRow("outside the BMP") << "😀 𝐀𝐁"
                                     << "😀 ab";
    QTest::newRow("LIKE wildcards unchanged") << "50%_É"
                                              << "50%_e";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSearchFold::folds()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(search_fold(text), folded);
}

void TestSearchFold::title_letters_data()
{
    QTest::addColumn<QVariant>("title");
    QTest::addColumn<QString>("letter");
    QTest::newRow("plain") << QVariant("Alien") << "A";
    QTest::newRow("lower case") << QVariant("zodiac") << "Z";
    QTest::newRow("cedilla") << QVariant("Ça") << "C";
    QTest::newRow("accented capital") << QVariant("École de la vie") << "E";
    QTest::newRow("accented lower case") << QVariant("été indien") << "E";
    QTest::newRow("leading spaces") << QVariant("   Ôde") << "O";
    QTest::newRow("full-width letter") << QVariant("Ｍatrix") << "M";
    QTest::newRow("digit") << QVariant("1984") << "#";
    QTest::newRow("Greek") << QVariant("Σοφία") << "#";
    QTest::newRow("emoji, outside the BMP") << QVariant("😀 Joie") << "#";
    QTest::newRow("empty") << QVariant("") << "#";
    // An invalid QVariant stands for a missing title, which is grouped under "#" like an empty
    // one.
    QTest::newRow("null") << QVariant() << "#";
}

void TestSearchFold::title_letters()
{
    QFETCH(QVariant, title);
    QFETCH(QString, letter);
    // Declared before db so that it is destroyed after it: the database object is gone before its
    // directory is removed.
    const QTemporaryDir dir;
    Database db;
    db.open(dir.filePath(QStringLiteral("letters.sqlite")));
    QCOMPARE(db.query_value(QStringLiteral("SELECT title_letter(?)"), {title}).toString(), letter);
}

QTEST_GUILESS_MAIN(TestSearchFold)
#include "tst_search_fold.moc"
