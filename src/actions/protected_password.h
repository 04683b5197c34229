// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvela {

class Database;

// Setting that holds the protected space's password record.
inline constexpr char PROTECTED_PASSWORD_SETTING[] = "protected_password_hash";

// The old digest of a password: SHA-256 over "orvela-movie-chest:" followed by the
// password's UTF-8 bytes, as 64 lowercase hexadecimal characters. Libraries made by older
// versions store this; it is only ever compared, never written again.
QString hash_password(const QString& password);

// A new record for the password: Argon2id with a random salt, in libsodium's
// self-describing text ("$argon2id$v=19$m=...,t=...,p=1$salt$hash"). Throws
// std::runtime_error when the derivation cannot get its memory.
QString make_password_record(const QString& password);

enum class PasswordCheck {
    Wrong,          // a different password, or a record that is neither form
    Correct,        // right, and the record is current
    CorrectUpgrade, // right, and the record should be written again (old digest, weaker limits)
};

// Checks a password against a stored record of either form, in constant time.
PasswordCheck check_password(const QString& record, const QString& password);

// True for a record in the old digest form (64 hexadecimal characters).
bool is_legacy_password_digest(const QString& record);

// The library's side of the protected space. Both throw DatabaseError.
// A new password has at least this many characters: Argon2id makes each guess cost tens of
// milliseconds, and a 4-digit code still takes minutes to guess where one character takes
// a second. A record made earlier from a shorter one still opens the space.
inline constexpr int PROTECTED_PASSWORD_MIN_LENGTH = 4;
// Why a new password is refused, in French for the user; empty when it is accepted.
QString new_password_refusal(const QString& password);

bool protected_password_set(Database& db);
void store_protected_password(Database& db, const QString& password);
// True when the password opens the space; an old digest is replaced by a new record on
// the first success (a failed rewrite keeps the old one and still unlocks).
bool unlock_protected_password(Database& db, const QString& password);

} // namespace orvela
