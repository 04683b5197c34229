// SPDX-License-Identifier: GPL-3.0-or-later
#include <sodium.h>

#include <QtTest>

#include "actions/protected_password.h"
#include "support/library_fixture.h"
#include "library/library_schema.h"

using namespace orvela;

namespace {

// Reads the raw text under the same setting key the program uses, so a test can tell whether an
// unlock rewrote the record.
QString stored_record(Database& db)
{
    return get_setting(db, QLatin1String(PROTECTED_PASSWORD_SETTING));
}

// A record made with libsodium's smallest limits, as an older or weaker set-up would.
QString weak_record(const QString& password)
{
    const QByteArray bytes = password.toUtf8();
    // crypto_pwhash_STRBYTES includes the ending zero, which is where fromLatin1 stops reading.
    char record[crypto_pwhash_STRBYTES];
    // The algorithm is named so that the record is argon2id like a current one and differs by its
    // cost limits. A non-zero result, for instance when memory runs out, gives an empty record,
    // which opens nothing and so fails the test using it.
    if (crypto_pwhash_str_alg(record, bytes.constData(), size_t(bytes.size()), crypto_pwhash_OPSLIMIT_MIN,
                              crypto_pwhash_MEMLIMIT_MIN, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return {};
    }
    return QString::fromLatin1(record);
}

} // namespace

// Tests the password record at two levels: hash_password, make_password_record and check_password
// work on text alone, while store_protected_password and unlock_protected_password go through a
// library's settings. The link between them is CorrectUpgrade, a right password on an old or weak
// record, after which the unlock stores a new record.
class TestProtectedPassword : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other tests, since weak_record calls libsodium directly. sodium_init
    // returns 1 when the library was already initialised, hence the test for 0 or more.
    void initTestCase() { QVERIFY(sodium_init() >= 0); }

    // Digests made outside the program (Python's hashlib) for the old stored form.
    void legacy_digest_matches_the_old_form_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("digest");
        QTest::newRow("ascii") << "secret"
                               << "977a8501335d083335bb9f5dfb09452638f2339086490ffeb8a1a02cd0e69366";
        QTest::newRow("empty") << ""
                               << "8847d55a076c0ec3bea736182dad30a38ab260e5a2ef51f139fad9fd63e45e2e";
        QTest::newRow("utf-8") << QStringLiteral("été")
                               << "85417efafbf309e039dd95c4770a14a96d671a03a75433360560c7494073dd39";
    }
    void legacy_digest_matches_the_old_form()
    {
        QFETCH(QString, password);
        QFETCH(QString, digest);
        QCOMPARE(hash_password(password), digest);
        // The right password on an old digest gives CorrectUpgrade and not Correct, which is what
        // tells the unlock to replace the record.
        QCOMPARE(check_password(digest, password), PasswordCheck::CorrectUpgrade);
        QCOMPARE(check_password(digest, password + QLatin1Char('x')), PasswordCheck::Wrong);
    }

    void new_record_is_salted_argon2id()
    {
        const QString first = make_password_record(QStringLiteral("secret"));
        const QString second = make_password_record(QStringLiteral("secret"));
        QVERIFY2(first.startsWith(QLatin1String("$argon2id$")), qPrintable(first));
        QVERIFY(first != second); // a fresh salt each time
        QVERIFY(!first.contains(QLatin1String("secret")));
        // Both records verify although their texts differ, because each one carries its own salt
        // and limits.
        QCOMPARE(check_password(first, QStringLiteral("secret")), PasswordCheck::Correct);
        QCOMPARE(check_password(second, QStringLiteral("secret")), PasswordCheck::Correct);
        QCOMPARE(check_password(first, QStringLiteral("Secret")), PasswordCheck::Wrong);
        QCOMPARE(check_password(first, QString()), PasswordCheck::Wrong);
    }

    void weaker_record_is_upgraded()
    {
        // Right password, right algorithm, limits too low: still accepted, but marked for
        // replacement.
        QCOMPARE(check_password(weak_record("pw"), "pw"), PasswordCheck::CorrectUpgrade);
    }

    // Nothing opens a record that is neither form, whatever is typed, and nothing crashes.
    void damaged_record_never_unlocks_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("password");
        const QString good = make_password_record(QStringLiteral("pw"));
        const QString digest = hash_password(QStringLiteral("pw"));
        // An empty record must not pass for a match with an empty password.
        QTest::newRow("empty record, empty password") << QString() << QString();
        // A digest has 64 hex digits; this row has 63 and the next 65.
        QTest::newRow("short hex") << digest.left(63) << "pw";
        QTest::newRow("long hex") << digest + QLatin1Char('0') << "pw";
        QTest::newRow("not hex") << QString(64, QLatin1Char('z')) << "pw";
        // U+0663 is a digit to Unicode, so a test such as QChar::isDigit would take these 64
        // characters for valid ones.
        QTest::newRow("non-latin digits") << QString(64, QChar(0x0663)) << "pw";
        QTest::newRow("truncated derivation") << good.left(good.size() - 5) << "pw";
        // The last character has to change for the hash to differ. A record ending in A gets BB
        // and any other gets AA; with a fixed AA, a record already ending in AA would stay intact
        // and open.
        QTest::newRow("derivation, hash altered")
            << good.left(good.size() - 2) + (good.endsWith(QLatin1Char('A')) ? "BB" : "AA") << "pw";
        // The parameters can be read, but the salt and the hash are empty.
        QTest::newRow("garbage derivation") << "$argon2id$v=19$m=65536,t=2,p=1$$"
                                            << "pw";
        // 410 characters behind a valid prefix, far more than crypto_pwhash_STRBYTES holds.
        QTest::newRow("overlong") << QStringLiteral("$argon2id$") + QString(400, QLatin1Char('a')) << "pw";
        // One space, 62 digits and one space make 64, so the length is right and the refusal has
        // to come from the characters.
        QTest::newRow("spaces around digest")
            << QLatin1Char(' ') + digest.left(62) + QLatin1Char(' ') << "pw";
    }
    void damaged_record_never_unlocks()
    {
        QFETCH(QString, record);
        QFETCH(QString, password);
        QCOMPARE(check_password(record, password), PasswordCheck::Wrong);
    }

    // An old library: the digest opens the space once and is then replaced.
    void legacy_digest_is_upgraded_at_first_unlock()
    {
        test::LibraryFixture library(QStringLiteral("legacy-upgrade"));
        Database& db = library.db();
        // Written straight to the settings, because store_protected_password would not produce the
        // old form.
        set_setting(db, QLatin1String(PROTECTED_PASSWORD_SETTING), hash_password(QStringLiteral("chest")));
        QVERIFY(protected_password_set(db));

        QVERIFY(!unlock_protected_password(db, QStringLiteral("wrong")));
        QCOMPARE(stored_record(db), hash_password(QStringLiteral("chest"))); // a failure changes nothing

        QVERIFY(unlock_protected_password(db, QStringLiteral("chest")));
        const QString upgraded = stored_record(db);
        QVERIFY2(upgraded.startsWith(QLatin1String("$argon2id$")), qPrintable(upgraded));
        QVERIFY(!is_legacy_password_digest(upgraded));

        // A new record gets a fresh salt, so finding exactly the same text after this unlock
        // proves that nothing was rewritten.
        QVERIFY(unlock_protected_password(db, QStringLiteral("chest")));
        QCOMPARE(stored_record(db), upgraded); // current records are left alone
        QVERIFY(!unlock_protected_password(db, QStringLiteral("wrong")));
        QCOMPARE(stored_record(db), upgraded);
    }

    void stored_password_unlocks_and_nothing_else()
    {
        test::LibraryFixture library(QStringLiteral("store"));
        Database& db = library.db();
        QVERIFY(!protected_password_set(db));
        QVERIFY(!unlock_protected_password(db, QString())); // no record: nothing opens
        store_protected_password(db, QStringLiteral("mot de passe"));
        QVERIFY(protected_password_set(db));
        QVERIFY(!stored_record(db).contains(QLatin1String("mot de passe")));
        QVERIFY(unlock_protected_password(db, QStringLiteral("mot de passe")));
        // The trailing space counts: what is typed is not trimmed before the check.
        QVERIFY(!unlock_protected_password(db, QStringLiteral("mot de passe ")));
    }

    void short_new_passwords_are_refused_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("refused");
        QTest::newRow("one character") << QStringLiteral("1") << true;
        QTest::newRow("three") << QStringLiteral("abc") << true;
        // Three characters but four UTF-16 units, as the middle one takes two. QString::size()
        // would give 4 and let it through, so the count has to be of code points.
        QTest::newRow("three, one of two halves")
            << QStringLiteral("a") + QString::fromUcs4(U"\U0001F511") + "b" << true;
        QTest::newRow("four digits") << QStringLiteral("1234") << false;
        QTest::newRow("four accented") << QStringLiteral("éèàç") << false;
    }
    void short_new_passwords_are_refused()
    {
        QFETCH(QString, password);
        QFETCH(bool, refused);
        const QString refusal = new_password_refusal(password);
        // An empty text means accepted; the sentence is compared only for refused passwords.
        QCOMPARE(!refusal.isEmpty(), refused);
        if (refused) {
            QCOMPARE(refusal, QStringLiteral("Le mot de passe doit compter au moins 4 caractères."));
        }
    }

    void a_short_password_stored_earlier_still_opens()
    {
        test::LibraryFixture library(QStringLiteral("short-record"));
        Database& db = library.db();
        // Storing does not check the length. The minimum of four lives in new_password_refusal,
        // which code taking a new password has to ask first.
        store_protected_password(db, QStringLiteral("x"));
        QVERIFY(unlock_protected_password(db, QStringLiteral("x")));
        QVERIFY(!unlock_protected_password(db, QStringLiteral("y")));
    }

    void weak_record_is_rewritten_at_unlock()
    {
        test::LibraryFixture library(QStringLiteral("weak"));
        Database& db = library.db();
        // Kept in a variable because a second call would draw another salt and give another text,
        // and the comparison after the unlock would then prove nothing.
        const QString weak = weak_record(QStringLiteral("pw"));
        set_setting(db, QLatin1String(PROTECTED_PASSWORD_SETTING), weak);
        QVERIFY(unlock_protected_password(db, QStringLiteral("pw")));
        QVERIFY(stored_record(db) != weak);
        // Correct, and no longer CorrectUpgrade, shows that the new record has the current limits
        // and will not be rewritten at the next unlock.
        QCOMPARE(check_password(stored_record(db), QStringLiteral("pw")), PasswordCheck::Correct);
    }
};

QTEST_GUILESS_MAIN(TestProtectedPassword)
#include "tst_protected_password.moc"
