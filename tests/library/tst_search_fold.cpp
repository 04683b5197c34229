/*
 * Checks search_fold against a table of texts and their folded forms, covering case, accents,
 * compatibility characters and text that must pass through. Qt Test runs folds() once per row of
 * folds_data(), matched by the "_data" suffix.
 */
#include "library/search_fold.h"

#include <QTest>

using namespace orvela;

class TestSearchFold : public QObject {
    Q_OBJECT

private slots:
    void folds_data();
    void folds();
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
    // An "e" followed by a separate combining accent must fold like the single character in the
    // row above.
    QTest::newRow("decomposed input") << QString("Ame\u0301lie") << "amelie";
    // The wide space between the words also becomes a plain one.
    QTest::newRow("full-width letters and digits") << "ＯＳＳ　１１７"
                                                   << "oss 117";
    // The "ﬁ" ligature splits into two letters, but "œ" has no Unicode decomposition and is just
    // lower-cased.
    QTest::newRow("ligatures") << "ﬁlm Œuvre"
                               << "film œuvre";
    // The result is longer than the input, so positions in the two do not match.
    QTest::newRow("sharp s folds to ss") << "Straße"
                                         << "strasse";
    // Both sigma forms end as "σ", so a word matches whether or not it ends there.
    QTest::newRow("Greek, final sigma") << "ΣΟΦΊΑ σοφίας"
                                        << "σοφια σοφιασ";
    QTest::newRow("capital I with dot above") << "İstanbul"
                                              << "istanbul";
    // These characters take two UTF-16 units each; folding unit by unit would miss the bold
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

QTEST_GUILESS_MAIN(TestSearchFold)
#include "tst_search_fold.moc"
