// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace orvela::test {

// A file or a folder that refuses writes for as long as the object lives, the way a user
// meets it. Run as a plain user, the permission bits do it. Run as root, who writes whatever
// the bits say, a read-only bind mount of the path onto itself does; for a folder, the
// files already in it stay writable through a writable bind mount of each, so that only new
// entries (a journal) are refused, as with the bits.
class UnwritablePlace {
public:
    explicit UnwritablePlace(const QString& path);
    ~UnwritablePlace();
    UnwritablePlace(const UnwritablePlace&) = delete;
    UnwritablePlace& operator=(const UnwritablePlace&) = delete;

    // False when the place could not be made read-only here; why_not() says what failed.
    bool ok() const { return m_ok; }
    QString why_not() const { return m_why_not; }

private:
    QString m_path;
    QStringList m_mounts; // innermost last
    bool m_chmod = false;
    bool m_ok = false;
    QString m_why_not;
};

// A tiny file system mounted on a folder (root only: a tmpfs), that can be filled to its last
// byte to stand for a full disk.
class SmallDisk {
public:
    SmallDisk(const QString& folder, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return m_ok; }
    QString why_not() const { return m_why_not; }
    // Writes a filler file until the disk refuses; true when it is then full.
    bool fill();

private:
    QString m_folder;
    bool m_ok = false;
    QString m_why_not;
};

} // namespace orvela::test
