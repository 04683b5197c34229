// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace orvela {

// One program at a time writes a library file: its writer holds a lock file beside it
// ("<library>.lock", naming the program that holds it). Another program that opens the
// library meanwhile (another build, the same one started twice) reads it and writes
// nothing, so that no change of either is lost. A lock left by a program that died is taken
// over at once.
class LibraryWriterLock {
public:
    // Tries once, without waiting.
    explicit LibraryWriterLock(const QString& library_path);
    ~LibraryWriterLock();
    LibraryWriterLock(const LibraryWriterLock&) = delete;
    LibraryWriterLock& operator=(const LibraryWriterLock&) = delete;

    // True when this program is the library's writer. False too when the lock file cannot be
    // made (a read-only folder): the library's own write check tells that case.
    bool held() const { return m_held; }
    // True when another running program holds the lock.
    bool held_elsewhere() const { return m_elsewhere; }

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_held = false;
    bool m_elsewhere = false;
};

} // namespace orvela
