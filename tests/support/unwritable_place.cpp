// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/unwritable_place.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

namespace orvela::test {

namespace {

// Makes paths refuse writes, or a small disk run full, and undoes it when the object goes.
// UnwritablePlace uses permission bits for a plain user and bind mounts for root; SmallDisk mounts
// a tmpfs, which needs root. The constructors throw nothing on failure but keep a reason, so a
// test must look at ok() first. errno_text() reads errno, so it has to run straight after the call
// that failed.
QString errno_text()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Binds the path onto itself, then sets the new mount read-only or writable.
bool bind_onto_itself(const QString& path, bool read_only, QString* why_not)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0) {
        *why_not = QStringLiteral("bind mount of %1 refused: %2").arg(path, errno_text());
        return false;
    }
    // Linux ignores MS_RDONLY on the call that creates a bind mount, so the flag needs this
    // second, remounting call.
    const unsigned long flags = MS_REMOUNT | MS_BIND | (read_only ? MS_RDONLY : 0);
    if (::mount(nullptr, native.constData(), nullptr, flags, nullptr) != 0) {
        *why_not = QStringLiteral("remount of %1 refused: %2").arg(path, errno_text());
        ::umount2(native.constData(), MNT_DETACH);
        return false;
    }
    return true;
}

} // namespace

UnwritablePlace::UnwritablePlace(const QString& path) : m_path(path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        m_why_not = QStringLiteral("%1 does not exist").arg(path);
        return;
    }
    if (::geteuid() != 0) {
        const QFile::Permissions read_only =
            info.isDir() ? (QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser)
                         : (QFile::ReadOwner | QFile::ReadUser);
        m_chmod = QFile::setPermissions(path, read_only);
        // The bits are tested as well as set, since some file systems accept the call without
        // enforcing it.
        m_ok = m_chmod && !QFileInfo(path).isWritable();
        if (!m_ok) {
            m_why_not = QStringLiteral("permission bits of %1 did not stop writes").arg(path);
        }
        return;
    }
    if (!bind_onto_itself(path, true, &m_why_not)) {
        return;
    }
    // Recorded as soon as it exists, so the destructor also undoes a set of mounts that failed
    // halfway.
    m_mounts << path;
    if (info.isDir()) {
        // The folder's read-only mount covers its files too, so each gets a writable mount of its
        // own on top. Subfolders are not listed and stay read-only.
        const QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo& file : files) {
            if (!bind_onto_itself(file.absoluteFilePath(), false, &m_why_not)) {
                return;
            }
            m_mounts << file.absoluteFilePath();
        }
    }
    m_ok = true;
}

UnwritablePlace::~UnwritablePlace()
{
    // Last mounted goes first: the files' mounts lie inside the folder's.
    for (auto it = m_mounts.crbegin(); it != m_mounts.crend(); ++it) {
        ::umount2(QFile::encodeName(*it).constData(), MNT_DETACH);
    }
    // Sets owner read and write, plus entry for a folder, rather than the bits found at the start,
    // so that the place can be cleaned up.
    if (m_chmod) {
        const bool dir = QFileInfo(m_path).isDir();
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                          QFile::WriteUser |
                                          (dir ? (QFile::ExeOwner | QFile::ExeUser) : QFile::Permissions()));
    }
}

SmallDisk::SmallDisk(const QString& folder, qint64 bytes) : m_folder(folder)
{
    QDir().mkpath(folder);
    if (::geteuid() != 0) {
        m_why_not =
            QStringLiteral("a full disk needs a small file system mounted, which only root may do here");
        return;
    }
    const QByteArray options = QStringLiteral("size=%1").arg(bytes).toLatin1();
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0) {
        m_why_not = QStringLiteral("tmpfs mount on %1 refused: %2").arg(folder, errno_text());
        return;
    }
    m_ok = true;
}

SmallDisk::~SmallDisk()
{
    if (m_ok) {
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
}

bool SmallDisk::fill()
{
    QFile filler(m_folder + QStringLiteral("/filler"));
    // Unbuffered, so that a full disk shows in the result of write() itself and ends the loops
    // below.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        return false;
    }
    const QByteArray block(4096, 'F');
    // Whole blocks first, then single bytes into the last partly used one.
    while (filler.write(block) == block.size()) {
    }
    while (filler.write("F", 1) == 1) {
    }
    filler.close();
    QFile probe(m_folder + QStringLiteral("/probe"));
    // Full means that a new file cannot take even one block of 4096 bytes.
    const bool refused = !probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
                         probe.write(block) != block.size() || !probe.flush();
    probe.close();
    QFile::remove(probe.fileName());
    return refused;
}

} // namespace orvela::test
