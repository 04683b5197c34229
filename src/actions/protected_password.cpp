// SPDX-License-Identifier: GPL-3.0-or-later
#include "actions/protected_password.h"

#include <sodium.h>

#include <QByteArray>

#include <algorithm>
#include <stdexcept>

#include "library/database.h"
#include "library/library_schema.h"
#include "app/logging.h"

namespace orvela {

namespace {

// libsodium's interactive limits (2 passes over 64 MiB): one check costs a noticeable
// fraction of a second here and the same for whoever copied the library file.
const unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
// Both limits go into new records and into the rehash test in check_derived, so changing either
// one makes existing records come back as CorrectUpgrade and be rewritten at their next successful
// unlock.
const size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

void ensure_sodium()
{
    // sodium_init returns 0 the first time and 1 when the library is already running, so repeated
    // calls are cheap and only a negative result is a failure.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not start");
    }
}

// The password's UTF-8 bytes, wiped when the holder goes.
class SecretBytes {
public:
    explicit SecretBytes(const QString& text) : m_bytes(text.toUtf8()) {}
    // sodium_memzero is used because the compiler may drop a plain memset on a buffer that is
    // about to be freed.
    ~SecretBytes() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    // Copies are refused because QByteArray shares its buffer: with two holders, the non-const
    // data() in the destructor would detach and wipe a fresh copy instead of the original bytes.
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    const char* data() const { return m_bytes.constData(); }
    size_t size() const { return size_t(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

// Gives the 32 raw bytes; hash_password turns them into hexadecimal, while check_legacy compares
// them as they are.
QByteArray legacy_digest_bytes(const QString& password)
{
    ensure_sodium();
    const SecretBytes secret(QStringLiteral("orvela-movie-chest:") + password);
    QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256(reinterpret_cast<unsigned char*>(digest.data()),
                       reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
    return digest;
}

// Decodes the stored hexadecimal and compares bytes, so a record in upper case matches as well. A
// match is never plain Correct: the old form always asks for a rewrite.
PasswordCheck check_legacy(const QString& record, const QString& password)
{
    const QByteArray hex = record.toLatin1();
    QByteArray stored(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    size_t decoded = 0;
    // With no end pointer given, sodium_hex2bin fails on any character it cannot parse; the length
    // test then refuses a shorter record, since 64 characters must give exactly 32 bytes.
    if (sodium_hex2bin(reinterpret_cast<unsigned char*>(stored.data()), size_t(stored.size()),
                       hex.constData(), size_t(hex.size()), nullptr, &decoded, nullptr) != 0 ||
        decoded != crypto_hash_sha256_BYTES) {
        return PasswordCheck::Wrong;
    }
    const QByteArray given = legacy_digest_bytes(password);
    // sodium_memcmp takes the same time wherever the first difference lies.
    return sodium_memcmp(stored.constData(), given.constData(), crypto_hash_sha256_BYTES) == 0
               ? PasswordCheck::CorrectUpgrade
               : PasswordCheck::Wrong;
}

PasswordCheck check_derived(const QString& record, const QString& password)
{
    const QByteArray text = record.toLatin1();
    // crypto_pwhash_str_verify reads a NUL-terminated text of at most STRBYTES.
    if (text.size() >= crypto_pwhash_STRBYTES || text.contains('\0')) {
        return PasswordCheck::Wrong;
    }
    const SecretBytes secret(password);
    // The salt and the limits are read from the record itself, so one made under other limits
    // still verifies.
    if (crypto_pwhash_str_verify(text.constData(), secret.data(), secret.size()) != 0) {
        return PasswordCheck::Wrong;
    }
    // Zero means the record was made with the current limits; any other result leads to a rewrite,
    // which is harmless here because the password has already been verified.
    return crypto_pwhash_str_needs_rehash(text.constData(), kOpsLimit, kMemLimit) == 0
               ? PasswordCheck::Correct
               : PasswordCheck::CorrectUpgrade;
}

} // namespace

QString hash_password(const QString& password)
{
    const QByteArray digest = legacy_digest_bytes(password);
    return QString::fromLatin1(digest.toHex());
}

// The salt is drawn anew on each call, so the same password gives a different text every time:
// compare through check_password, never by record equality.
QString make_password_record(const QString& password)
{
    ensure_sodium();
    const SecretBytes secret(password);
    char record[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(record, secret.data(), secret.size(), kOpsLimit, kMemLimit) != 0) {
        throw std::runtime_error("not enough memory to derive the password record");
    }
    // The record ends at its NUL, so the unused tail of the buffer is left out.
    return QString::fromLatin1(record);
}

bool is_legacy_password_digest(const QString& record)
{
    // 32 digest bytes make 64 characters. The digit test below also keeps the two forms apart, as
    // a derived record contains '$'.
    if (record.size() != 2 * crypto_hash_sha256_BYTES) {
        return false;
    }
    return std::all_of(record.cbegin(), record.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
    });
}

// The record's shape picks the check, and an empty record fits neither form. Failures inside the
// checks become Wrong, so callers need not catch them.
PasswordCheck check_password(const QString& record, const QString& password)
{
    try {
        ensure_sodium();
        if (is_legacy_password_digest(record)) {
            return check_legacy(record, password);
        }
        if (record.startsWith(QLatin1String("$argon2"))) {
            return check_derived(record, password);
        }
    } catch (const std::exception& e) {
        // The library's text only: never the password nor the stored record.
        qCWarning(lc_actions).noquote() << QStringLiteral("Mot de passe non vérifié :") << e.what();
        return PasswordCheck::Wrong;
    }
    // Damaged or unknown: nothing opens it.
    return PasswordCheck::Wrong;
}

// Two emoji outside the basic plane take four UTF-16 units but count as two characters, so they
// are refused.
QString new_password_refusal(const QString& password)
{
    // Counted in characters as the user typed them, not in UTF-16 halves.
    if (password.toUcs4().size() < PROTECTED_PASSWORD_MIN_LENGTH) {
        return QStringLiteral("Le mot de passe doit compter au moins %1 caractères.")
            .arg(PROTECTED_PASSWORD_MIN_LENGTH);
    }
    return QString();
}

// Looks only for a non-empty record, not a usable one: a damaged record still counts as set, so no
// new password is offered in its place.
bool protected_password_set(Database& db)
{
    return !get_setting(db, QLatin1String(PROTECTED_PASSWORD_SETTING)).isEmpty();
}

void store_protected_password(Database& db, const QString& password)
{
    // The record is derived before set_setting is entered, so a failed derivation leaves the
    // stored one untouched.
    set_setting(db, QLatin1String(PROTECTED_PASSWORD_SETTING), make_password_record(password));
}

bool unlock_protected_password(Database& db, const QString& password)
{
    // Read outside any try: a DatabaseError here reaches the caller, unlike one from the rewrite
    // below.
    const QString record = get_setting(db, QLatin1String(PROTECTED_PASSWORD_SETTING));
    const PasswordCheck check = check_password(record, password);
    if (check == PasswordCheck::Wrong) {
        return false;
    }
    // The rewrite happens here because a new record can only be derived from the password itself,
    // which is at hand just after a successful check.
    if (check == PasswordCheck::CorrectUpgrade) {
        try {
            store_protected_password(db, password);
        } catch (const std::exception& e) {
            // The old record still opens the space; the next unlock tries again.
            qCWarning(lc_actions).noquote()
                << QStringLiteral("Mot de passe : ancien enregistrement gardé :") << e.what();
        }
    }
    return true;
}

} // namespace orvela
