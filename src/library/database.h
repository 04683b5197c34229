// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace orvela {

class VideoRow;

// Why the library file cannot take a write: no room left, or no right to write the file or
// its folder (the journal is made beside it), or the disk refused it.
// Or, refused by this program itself: another program has the library open for writing, or
// the file was found damaged (a write could spread the damage).
enum class WriteFault { None, DiskFull, ReadOnlyFile, ReadOnlyFolder, WriteError, OtherProgram, Damaged };

class DatabaseError : public std::runtime_error {
public:
    // code: SQLite's extended result code, 0 when the failure is not SQLite's.
    explicit DatabaseError(const QString& message, int code = 0, WriteFault fault = WriteFault::None);
    // SQLite's own English text, for the log only: the user is shown user_text().
    QString message() const { return QString::fromStdString(what()); }
    int code() const { return m_code; }
    // The statement was stopped by Database::interrupt().
    bool interrupted() const;
    // Not None when the failure means the library cannot be written.
    WriteFault write_fault() const { return m_fault; }
    // A short French account for the user, without SQLite's text: "disque plein",
    // "fichier en lecture seule", "fichier endommagé"...
    QString user_text() const;

private:
    int m_code = 0;
    WriteFault m_fault = WriteFault::None;
};

// The French words for a write fault, as put after "ne peut pas être enregistrée : ".
QString write_fault_text(WriteFault fault);
// The one message the user gets when the library stops taking writes.
QString write_fault_message(WriteFault fault);

// A mark of the library's content as one connection sees it: it differs from an earlier one
// once a row was changed through that connection or another one committed a change.
struct ChangeStamp {
    qint64 own = -1;
    qint64 others = -1;
    bool operator==(const ChangeStamp&) const = default;
};

// One SQLite connection, used by one thread at a time (the main thread, or a reader's
// worker for a read-only one); every failure throws DatabaseError.
class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (and creates when absent) the file. read_only opens without creating.
    void open(const QString& path, bool read_only = false);
    // Closes; a library put in WAL mode by this connection goes back to its plain journal
    // first (left in WAL while another connection still has it open).
    void close();
    // Puts the library in WAL mode, so that reads on other connections and this one's writes
    // never wait for each other, when its folder takes the two files it needs beside it. A
    // folder or a file that refuses them, or a full disk, keeps the plain journal, and the
    // library reads and writes as before. True when the library is in WAL mode. Never throws.
    bool enable_write_ahead_log();
    // Whether the library is read and written in WAL mode through this connection.
    bool write_ahead_log() const;
    // Stops the statement running on this connection, from any thread: it fails with a
    // DatabaseError whose interrupted() is true. Statements started after it ended are not
    // touched. Never throws; nothing happens on a closed connection.
    void interrupt();
    // How many times interrupt() was called: a list read meanwhile may have been cut short
    // by a step that swallows its errors, and is not to be kept.
    quint64 interrupt_count() const { return m_interrupts.load(); }
    bool is_open() const { return m_db != nullptr; }
    QString path() const { return m_path; }

    // Runs one or more statements without parameters.
    void exec(const QString& sql);

    // Convenience for one statement: every row, as VideoRows (whole-row queries) or the
    // first column of the first row.
    QList<VideoRow> query_rows(const QString& sql, const QVariantList& params = {});
    QVariant query_value(const QString& sql, const QVariantList& params = {});
    // Runs a statement and returns the number of rows it changed.
    int execute(const QString& sql, const QVariantList& params = {});
    // Whether the library holds this table; the side tables are made on their first write,
    // so a reader of an older or read-only library asks first.
    bool has_table(const QString& name);

    // SQLite refuses a LIKE pattern longer than its limit with an error; callers that build
    // a pattern from typed text ask first and find nothing instead. True on a closed
    // connection: the query itself reports that.
    bool like_pattern_fits(const QString& pattern) const;

    // Never throws: a closed connection, or one that cannot answer, gives a stamp that
    // matches nothing.
    ChangeStamp change_stamp() const;

    qint64 last_insert_id() const;
    bool in_transaction() const;

    // Start-up's proof that the file takes writes: one row written inside a transaction that
    // is rolled back, so the file is left as it was. Throws DatabaseError (with its
    // write_fault()) when the write is refused.
    void check_writable();

    // The first write refused for lack of room or rights. From then on every statement that
    // writes fails at once with the same fault, without touching the file: a save repeated
    // every few seconds costs nothing and the first report is the only one. Reads go on.
    WriteFault write_fault() const { return m_write_fault; }
    // Called once, with that first fault, on the thread of the failed write.
    void set_write_fault_listener(std::function<void(WriteFault)> listener);
    // From now on nothing is written to the file through this connection: every statement
    // that writes fails at once with this fault (the listener is not called: the caller
    // tells the user), SQLite itself refuses any write, and a damaged file is not even
    // checkpointed on close. An earlier fault stays. Never throws.
    void refuse_writes(WriteFault why);

    // Copies the whole library, as this connection sees it now, to a new file at target with
    // SQLite's online backup (a read-only connection will do; writers on others go on).
    // Throws DatabaseError; a half-written target is removed.
    void backup_to(const QString& target);

    sqlite3* handle() const { return m_db; }

    // Builds the error of a failed SQLite call; a write refused for lack of room or rights
    // sets the connection's write fault and tells the listener. For Statement and Transaction.
    DatabaseError failure(int rc, bool writing, const QString& message = QString());

private:
    sqlite3* m_db = nullptr;
    QString m_path;
    bool m_read_only = false;
    bool m_wal_enabled = false;
    std::atomic<quint64> m_interrupts{0};
    WriteFault m_write_fault = WriteFault::None;
    bool m_damaged = false;
    std::function<void(WriteFault)> m_write_fault_listener;
};

// A prepared statement with bound parameters; finalised when destroyed.
class Statement {
public:
    Statement(Database& db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const QVariant& value); // 1-based, as SQLite counts
    void bind_all(const QVariantList& values);
    // Steps once: true when a row is available.
    bool step();
    void reset();

    int column_count() const;
    QString column_name(int column) const;
    QVariant value(int column) const;
    VideoRow row() const;

private:
    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    mutable std::shared_ptr<const QStringList> m_names;
};

// Rolls back in its destructor unless commit() was called. A deferred transaction takes the
// write lock at its first write; an immediate one at once, so that what it reads stays true
// until it commits (a read, then a write that depends on it).
class Transaction {
public:
    enum class Kind { Deferred, Immediate };
    explicit Transaction(Database& db, Kind kind = Kind::Deferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

} // namespace orvela
