#pragma once

#include "entry.h"
#include "recordcheck.h"
#include "recordschema.h"

#include "common/outcome.h"

#include <QList>
#include <QString>

class QSqlDatabase;
class QSqlQuery;

// The lab's record: readers, batches, sessions and captures as a chain of entries in an SQLite
// file, or for a lab with several reader stations in a PostgreSQL database. Entries are only ever
// added, each in a transaction of its own, and each carries the hash of its content and of the
// entry before it, so a change made outside the program is found and named.
class DosimetryRecord {
public:
    static constexpr int kVersion = 1;

    // A file's path, or postgresql://user[:password]@host[:port]/database[?libpq options].
    explicit DosimetryRecord(const QString &location);
    ~DosimetryRecord();
    DosimetryRecord(const DosimetryRecord &) = delete;
    DosimetryRecord &operator=(const DosimetryRecord &) = delete;

    // $XDG_DATA_HOME/ZAV41K/dosimetry.sqlite
    static QString defaultPath();

    // Whether opening makes a record where there is none: a check of a record must not.
    enum class Opening { MakeIfMissing, ExistingOnly };

    // Opens the record, making it when there is none and bringing an older one up to date.
    // Refuses a file that is no record, or one a newer version wrote.
    Status open(Opening opening = Opening::MakeIfMissing);
    // Writes the entry after the last one and returns it as written: its id, time, user (the
    // login name unless given), and hashes. Whole or not at all.
    // On a server, an append that met another station's is tried again.
    Outcome<Entry> append(const Entry &entry);
    // The entries of a kind, about one subject or all, in the order they were written.
    Outcome<QList<Entry>> entries(const QString &kind, const QString &subject = {}) const;
    Outcome<Entry> entry(qint64 id) const;
    // Every entry checked against its hash and the one before it.
    Outcome<RecordCheck> verify() const;

    // The file, or the server's address without its password.
    QString path() const { return m_path; }

private:
    QSqlDatabase database() const;
    Status openFile(Opening opening);
    Status openServer();
    Status migrate(Opening opening);
    bool begin(QSqlQuery &query);
    QStringList tables(QSqlQuery &query) const;
    Outcome<Entry> appendOnce(Entry entry, QString *code);
    Outcome<RecordCheck> checkChain() const;
    Status failed(const QSqlQuery &query, bool writing) const;

    QString m_location;
    QString m_path;
    RecordSchema::Dialect m_dialect;
    QString m_connection;
};
