// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/library_writer_lock.h"

#include <QLockFile>

#include "app/logging.h"

namespace orvela {

LibraryWriterLock::LibraryWriterLock(const QString& library_path)
    : m_lock(std::make_unique<QLockFile>(library_path + QStringLiteral(".lock")))
{
    // Stale only when the program named in it is gone: a run keeps it for hours.
    m_lock->setStaleLockTime(0);
    m_held = m_lock->tryLock(0);
    m_elsewhere = !m_held && m_lock->error() == QLockFile::LockFailedError;
    if (m_elsewhere) {
        qint64 pid = 0;
        QString host;
        QString program;
        m_lock->getLockInfo(&pid, &host, &program);
        qCWarning(lc_library) << "library held by another program:" << library_path << "process" << pid
                              << program << "on" << host;
    }
}

LibraryWriterLock::~LibraryWriterLock() = default;

} // namespace orvela
