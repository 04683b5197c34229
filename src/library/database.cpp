// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/database.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "library/search_fold.h"
#include "library/video_row.h"
#include "app/logging.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace orvela {

namespace {

// SQLite keeps the message of the connection's latest call, so read it before making another one.
// Without a handle, the code's generic text is used.
QString sqlite_message(sqlite3* db, int rc)
{
    if (db) {
        return QString::fromUtf8(sqlite3_errmsg(db));
    }
    return QString::fromUtf8(sqlite3_errstr(rc));
}

// Which write fault a failed call stands for. Room and rights show in SQLite's codes; a
// journal that cannot be made beside the file shows as "cannot open" or an I/O error, and
// then only a writing statement counts.
WriteFault classify_write_failure(int rc, bool writing, const QString& path)
{
    // The low byte of an extended code is the primary one: SQLITE_READONLY_DIRECTORY is 1544, or 6
    // * 256 + 8, and 8 is SQLITE_READONLY.
    const int primary = rc & 0xff;
    const bool io = primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_PERM;
    if (primary == SQLITE_FULL) {
        return WriteFault::DiskFull;
    }
    // A read-only code counts whatever the statement was; "cannot open", I/O and permission errors
    // count just for a writing one, so a failed read does not stop later writes.
    if (primary != SQLITE_READONLY && !(writing && io)) {
        return WriteFault::None;
    }
    if (rc == SQLITE_READONLY_DIRECTORY) {
        return WriteFault::ReadOnlyFolder;
    }
    const QFileInfo file(path);
    // The file is tested before its folder, so when both refuse, the file is named. A file that
    // does not exist falls through to the folder test.
    if (file.exists() && !file.isWritable()) {
        return WriteFault::ReadOnlyFile;
    }
    if (!QFileInfo(file.absolutePath()).isWritable()) {
        return WriteFault::ReadOnlyFolder;
    }
    // Both look writable here, so the code itself decides: a read-only code blames the file, the
    // others become a plain write error.
    return primary == SQLITE_READONLY ? WriteFault::ReadOnlyFile : WriteFault::WriteError;
}

// SQLite's own wait sleeps longer and longer, up to 100 ms a turn: a connection that writes
// again and again would find the file free at nearly every turn and keep the other waiting
// until it gives up with "database is locked". Looking every millisecond, a writer gets its
// turn between the other's transactions.
constexpr int kBusyTurnsLimit = 5000; // about 5 s

int wait_while_busy(void*, int turns)
{
    if (turns >= kBusyTurnsLimit) {
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

} // namespace

DatabaseError::DatabaseError(const QString& message, int code, WriteFault fault)
    : std::runtime_error(message.toStdString()), m_code(code), m_fault(fault)
{
}

bool DatabaseError::interrupted() const
{
    return (m_code & 0xff) == SQLITE_INTERRUPT;
}

QString DatabaseError::user_text() const
{
    // The fault goes first because the code alone can mislead: a failed write with SQLITE_IOERR
    // would otherwise be shown as a read error.
    if (m_fault != WriteFault::None) {
        return write_fault_text(m_fault);
    }
    switch (m_code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("fichier occupé par un autre programme");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("fichier endommagé ou qui n'est pas une vidéothèque");
    case SQLITE_CANTOPEN:
        return QStringLiteral("fichier impossible à ouvrir");
    case SQLITE_IOERR:
        return QStringLiteral("erreur de lecture du disque");
    case SQLITE_NOMEM:
        return QStringLiteral("mémoire insuffisante");
    default:
        return QStringLiteral("erreur de la base de données");
    }
}

QString write_fault_text(WriteFault fault)
{
    switch (fault) {
    case WriteFault::DiskFull:
        return QStringLiteral("disque plein");
    case WriteFault::ReadOnlyFile:
        return QStringLiteral("fichier en lecture seule");
    case WriteFault::ReadOnlyFolder:
        return QStringLiteral("dossier en lecture seule");
    case WriteFault::WriteError:
        return QStringLiteral("le disque refuse l'écriture");
    case WriteFault::OtherProgram:
        return QStringLiteral("elle est ouverte par un autre programme");
    case WriteFault::Damaged:
        return QStringLiteral("le fichier est endommagé");
    case WriteFault::None:
        break;
    }
    return QString();
}

QString write_fault_message(WriteFault fault)
{
    if (fault == WriteFault::OtherProgram) {
        return QStringLiteral(
            "La vidéothèque est déjà ouverte par un autre programme : elle s'ouvre ici en lecture "
            "seule, et vos changements de cette session ne seront pas conservés. Fermez l'autre "
            "programme, puis relancez celui-ci pour les enregistrer.");
    }
    return QStringLiteral("La vidéothèque ne peut pas être enregistrée : %1. Vos changements ne sont pas "
                          "conservés.")
        .arg(write_fault_text(fault));
}

Database::~Database()
{
    close();
}

void Database::open(const QString& path, bool read_only)
{
    close();
    sqlite3* db = nullptr;
    const int flags = read_only ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    const int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = sqlite_message(db, rc);
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close(db);
        throw DatabaseError(message, code);
    }
    m_db = db;
    m_path = path;
    m_read_only = read_only;
    m_wal_enabled = false;
    m_write_fault = WriteFault::None;
    m_damaged = false;
    // A locked file is waited for rather than failing at once.
    sqlite3_busy_handler(m_db, wait_while_busy, nullptr);
    sqlite3_extended_result_codes(m_db, 1);
    // A row that INSERT OR REPLACE pushes out takes its keys with it (the delete trigger).
    sqlite3_exec(m_db, "PRAGMA recursive_triggers = ON", nullptr, nullptr, nullptr);
    register_search_functions(m_db);
}

bool Database::enable_write_ahead_log()
{
    // The WAL's two files sit beside the library: a folder that refuses them would leave a
    // library that no connection can read. A file that refuses writes, or a full disk,
    // leaves the mode as it was.
    if (!m_db || m_read_only || m_write_fault != WriteFault::None ||
        !QFileInfo(QFileInfo(m_path).absolutePath()).isWritable()) {
        return write_ahead_log();
    }
    if (!write_ahead_log()) {
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    }
    m_wal_enabled = write_ahead_log();
    if (m_wal_enabled) {
        // With the log, a commit need not wait for the disk to flush it (the flush comes with
        // each checkpoint): a killed program still leaves a whole library, and no click waits
        // on a busy disk. Only a power cut may lose the last commits.
        sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    return m_wal_enabled;
}

bool Database::write_ahead_log() const
{
    if (!m_db) {
        return false;
    }
    // Uses the C calls directly, not Statement, so that an error gives false instead of an
    // exception.
    sqlite3_stmt* statement = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(m_db, "PRAGMA journal_mode", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        wal = qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal") == 0;
    }
    sqlite3_finalize(statement);
    return wal;
}

void Database::interrupt()
{
    // Counted before the stop, so that when a statement fails as interrupted the count has already
    // moved. The caller must keep close() from running at the same time, since m_db is a plain
    // pointer.
    ++m_interrupts;
    if (m_db) {
        sqlite3_interrupt(m_db);
    }
}

void Database::close()
{
    if (m_db) {
        // Back to a plain journal, so that the file on disk reads as before with its folder
        // alone; refused (and left in WAL) while another connection has it open.
        if (m_damaged) {
            // Nothing goes into a damaged file, not even what its journal holds: with writes
            // made before the damage was found, the journal stays beside it as it is. With
            // none, the file only gets back its plain journal's mark, as it was on opening.
            const bool journal_empty = QFileInfo(m_path + QStringLiteral("-wal")).size() == 0;
            if (m_wal_enabled && journal_empty) {
                sqlite3_busy_timeout(m_db, 0);
                sqlite3_exec(m_db, "PRAGMA query_only = OFF; PRAGMA journal_mode=DELETE", nullptr, nullptr,
                             nullptr);
            } else {
                sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            }
        } else if (m_wal_enabled) {
            sqlite3_busy_timeout(m_db, 0);
            sqlite3_exec(m_db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        }
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void Database::refuse_writes(WriteFault why)
{
    if (!m_db || why == WriteFault::None) {
        return;
    }
    if (m_write_fault == WriteFault::None) {
        m_write_fault = why;
    }
    m_damaged = m_damaged || why == WriteFault::Damaged;
    sqlite3_exec(m_db, "PRAGMA query_only = ON", nullptr, nullptr, nullptr);
}

void Database::exec(const QString& sql)
{
    if (!m_db) {
        throw DatabaseError(QStringLiteral("database is closed"));
    }
    char* error = nullptr;
    // exec() does not look at m_write_fault, so BEGIN and ROLLBACK still reach SQLite after a
    // write was refused.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString();
        // The text belongs to SQLite and must be freed before the throw; message already holds a
        // copy.
        sqlite3_free(error);
        // Whether the text wrote is not known here; room and rights still tell.
        throw failure(sqlite3_extended_errcode(m_db), false, message);
    }
}

DatabaseError Database::failure(int rc, bool writing, const QString& message)
{
    const QString text = message.isEmpty() ? sqlite_message(m_db, rc) : message;
    const WriteFault fault = classify_write_failure(rc, writing, m_path);
    // The first fault alone is kept, logged and reported. If a full disk is followed by a
    // read-only error, the connection stays at DiskFull while the second exception carries its own
    // fault. The fault is set before the listener runs, so a Statement write made from the
    // listener is refused at once instead of coming back here.
    if (fault != WriteFault::None && m_write_fault == WriteFault::None) {
        m_write_fault = fault;
        qCWarning(lc_library).noquote() << QStringLiteral("Vidéothèque %1 : écriture refusée (%2) : %3")
                                               .arg(m_path, write_fault_text(fault), text);
        if (m_write_fault_listener) {
            m_write_fault_listener(fault);
        }
    }
    return DatabaseError(text, rc, fault);
}

void Database::set_write_fault_listener(std::function<void(WriteFault)> listener)
{
    m_write_fault_listener = std::move(listener);
}

void Database::backup_to(const QString& target)
{
    if (!m_db) {
        throw DatabaseError(QStringLiteral("database is closed"));
    }
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &copy,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString message;
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", m_db, "main");
        if (!backup) {
            rc = sqlite3_extended_errcode(copy);
            message = sqlite_message(copy, rc);
        } else {
            // All at once: the source is read under one snapshot, so the copy is of one moment.
            rc = sqlite3_backup_step(backup, -1);
            const int finished = sqlite3_backup_finish(backup);
            rc = rc == SQLITE_DONE ? finished : rc;
            if (rc != SQLITE_OK) {
                message = sqlite_message(copy, rc);
            }
        }
    } else {
        message = sqlite_message(copy, rc);
    }
    if (sqlite3_close(copy) != SQLITE_OK && rc == SQLITE_OK) {
        rc = SQLITE_IOERR;
        message = QStringLiteral("the copy could not be closed");
    }
    if (rc != SQLITE_OK) {
        QFile::remove(target);
        throw DatabaseError(QStringLiteral("backup failed: %1").arg(message), rc);
    }
}

void Database::check_writable()
{
    // SQLite does not nest BEGIN, so this must not be called inside a transaction. If the write
    // throws, the rollback still runs, and any write fault has already been recorded by failure().
    Transaction transaction(*this);
    // Rewrites a row of the settings with its own value, or writes one and takes it back:
    // either way the rollback leaves the file as it was.
    execute(QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value) VALUES ('write_check', '')"));
    // The transaction rolls back as it goes out of scope.
}

QList<VideoRow> Database::query_rows(const QString& sql, const QVariantList& params)
{
    Statement statement(*this, sql);
    statement.bind_all(params);
    QList<VideoRow> rows;
    while (statement.step()) {
        rows.append(statement.row());
    }
    return rows;
}

QVariant Database::query_value(const QString& sql, const QVariantList& params)
{
    Statement statement(*this, sql);
    statement.bind_all(params);
    // No row gives an invalid QVariant, whereas a row holding NULL gives a valid one that is null,
    // so isValid() tells whether a row was found.
    if (!statement.step() || statement.column_count() == 0) {
        return {};
    }
    return statement.value(0);
}

bool Database::has_table(const QString& name)
{
    return query_value(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                       {name})
        .isValid();
}

int Database::execute(const QString& sql, const QVariantList& params)
{
    Statement statement(*this, sql);
    statement.bind_all(params);
    while (statement.step()) {
    }
    // SQLite leaves this count alone for statements other than INSERT, UPDATE and DELETE, so after
    // a CREATE TABLE it is still that of an earlier statement.
    return sqlite3_changes(m_db);
}

bool Database::like_pattern_fits(const QString& pattern) const
{
    if (!m_db) {
        return true;
    }
    // A new limit of -1 reads the current one without changing it. SQLite counts bytes, hence the
    // UTF-8 size: with a limit of 50000, a pattern of 30000 "é" takes 60000 bytes and does not
    // fit.
    const int limit = sqlite3_limit(m_db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
    return limit <= 0 || pattern.toUtf8().size() <= limit;
}

qint64 Database::last_insert_id() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

ChangeStamp Database::change_stamp() const
{
    // Shared by all connections and counting down, so two stamps taken without an answer differ:
    // {-1, -1}, then {-1, -2}.
    static std::atomic<qint64> unmatched{0};
    if (!m_db) {
        return {-1, --unmatched};
    }
    ChangeStamp stamp;
    // Both numbers have a meaning within one connection, so compare stamps from the same opening.
    // This total covers the connection's own changes, which the data version leaves out.
    stamp.own = sqlite3_total_changes64(m_db);
    // Commits by other connections (a scan's, a test's) show in the data version.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA data_version", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        stamp.others = sqlite3_column_int64(statement, 0);
    } else {
        stamp.others = --unmatched;
    }
    sqlite3_finalize(statement);
    return stamp;
}

bool Database::in_transaction() const
{
    // SQLite turns autocommit off from BEGIN until COMMIT or ROLLBACK, including a rollback it
    // makes by itself.
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

Statement::Statement(Database& db, const QString& sql) : m_db(db)
{
    if (!db.handle()) {
        throw DatabaseError(QStringLiteral("database is closed"));
    }
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement of the text is compiled, as no tail pointer is asked for; use
    // exec() for several.
    const int rc = sqlite3_prepare_v2(db.handle(), utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = sqlite_message(db.handle(), rc);
        const int code = sqlite3_extended_errcode(db.handle());
        // The destructor does not run when a constructor throws, so cleaning up happens here.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DatabaseError(message, code);
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::bind(int index, const QVariant& value)
{
    int rc = SQLITE_OK;
    // In Qt 6 a QVariant holding a null QString is not itself null, so it is bound as empty text
    // and not as NULL.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite take its own copy, needed because bytes is gone before
            // the statement is stepped. The text case below needs it for the same reason.
            rc = sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK) {
        throw DatabaseError(sqlite_message(m_db.handle(), rc), rc);
    }
}

void Statement::bind_all(const QVariantList& values)
{
    // The list starts at 0 and SQLite's parameters at 1. A value too many makes bind() throw; a
    // missing one leaves its parameter as it was, NULL on a new statement.
    for (int i = 0; i < values.size(); ++i) {
        bind(i + 1, values.at(i));
    }
}

bool Statement::step()
{
    // Reading statements pass. The exception repeats the recorded fault, so user_text() gives the
    // same reason as the first refusal.
    if (m_db.write_fault() != WriteFault::None && !sqlite3_stmt_readonly(m_stmt)) {
        throw DatabaseError(QStringLiteral("write skipped: the library stopped taking writes"),
                            SQLITE_READONLY, m_db.write_fault());
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // Code and message are taken before the reset, while the connection still describes the failed
    // step.
    const int code = sqlite3_extended_errcode(m_db.handle());
    const QString message = sqlite_message(m_db.handle(), rc);
    sqlite3_reset(m_stmt);
    throw m_db.failure(code, !sqlite3_stmt_readonly(m_stmt), message);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // sqlite3_reset keeps the bound values; clearing them turns parameters not bound again into
    // NULL.
    sqlite3_clear_bindings(m_stmt);
}

int Statement::column_count() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::column_name(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QVariant Statement::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        // The explicit length keeps text with an embedded zero byte whole. It is asked for after
        // sqlite3_column_text, which may convert the value first.
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column)));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, column)));
    }
    default:
        return QVariant::fromValue(nullptr);
    }
}

VideoRow Statement::row() const
{
    // The names are read for the first row and then shared: a thousand rows of one statement point
    // to one list.
    if (!m_names) {
        QStringList names;
        for (int i = 0; i < column_count(); ++i) {
            names.append(column_name(i));
        }
        m_names = std::make_shared<const QStringList>(std::move(names));
    }
    QVector<QVariant> values;
    values.reserve(column_count());
    for (int i = 0; i < column_count(); ++i) {
        values.append(value(i));
    }
    return VideoRow(m_names, std::move(values));
}

Transaction::Transaction(Database& db, Kind kind) : m_db(db)
{
    m_db.exec(kind == Kind::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

Transaction::~Transaction()
{
    // SQLite may have rolled back by itself after a serious error, and ROLLBACK then fails. The
    // exception is caught because one leaving a destructor would end the program.
    if (!m_done && m_db.is_open()) {
        try {
            m_db.exec(QStringLiteral("ROLLBACK"));
        } catch (const DatabaseError& e) {
            // Nothing more can be done from a destructor; SQLite rolls back on close.
            qCWarning(lc_library).noquote()
                << QStringLiteral("Vidéothèque : annulation refusée :") << e.message();
        }
    }
}

void Transaction::commit()
{
    m_db.exec(QStringLiteral("COMMIT"));
    // Set after COMMIT has succeeded: if it throws, for instance because the file is busy, the
    // destructor still rolls back.
    m_done = true;
}

} // namespace orvela
