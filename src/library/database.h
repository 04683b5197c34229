#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace orvela {

class VideoRow;

class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message);
    QString message() const { return QString::fromStdString(what()); }
};

// A mark of the library's content as one connection sees it: it differs from an earlier one
// once a row was changed through that connection or another one committed a change.
struct ChangeStamp {
    qint64 own = -1;
    qint64 others = -1;
    bool operator==(const ChangeStamp&) const = default;
};

// One SQLite connection. Main thread only; every failure throws DatabaseError.
class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (and creates when absent) the file. read_only opens without creating.
    void open(const QString& path, bool read_only = false);
    void close();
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

    // SQLite refuses a LIKE pattern longer than its limit with an error; callers that build
    // a pattern from typed text ask first and find nothing instead. True on a closed
    // connection: the query itself reports that.
    bool like_pattern_fits(const QString& pattern) const;

    // Never throws: a closed connection, or one that cannot answer, gives a stamp that
    // matches nothing.
    ChangeStamp change_stamp() const;

    qint64 last_insert_id() const;
    bool in_transaction() const;
    QString last_error() const;

    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    QString m_path;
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

// Rolls back in its destructor unless commit() was called.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

} // namespace orvela
