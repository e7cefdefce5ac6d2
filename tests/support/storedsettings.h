#ifndef STOREDSETTINGS_H
#define STOREDSETTINGS_H

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QSqlQuery;

// Reads and writes of settings.dat the way another program would: each call
// opens the store afresh, so nothing cached in the code under test leaks in.
namespace StoredSettings {

// Writes one custom value; fails the running test when the store refuses.
void put(const QString& key, const QVariant& value);

// One custom value, or "<closed>" when the store cannot be opened (so a
// check for an empty value cannot pass on a broken store).
QString stored(const QString& key);

// Runs use on a plain SQLite connection to file, as any program would;
// what use returns, false when the file cannot be opened.
bool onRawConnection(const QString& file, const std::function<bool(QSqlQuery&)>& use);

// The value of key in the store file as a plain connection reads it, or
// "<no row>".
QString valueIn(const QString& file, const QString& key);

// Leaves beside store the log a connection leaves when it ends without
// closing (a crash): key set to value over the store as it is. False when
// it could not be made.
bool leaveCrashedLog(const QString& store, const QString& key, const QString& value);

// A helper process's work: a plain connection to the store file (a window
// of the suite, in another process), kept open until a line on standard
// input; says "open" once it has read the table. Its exit code. readOnly:
// a connection that can only read (SQLITE_OPEN_READONLY).
int keepOpenUntilLine(const QString& file, bool readOnly = false);

// Leaves the record of a move owed beside store (mode 0600), as an
// opening that found the store open to others leaves it. False when it
// could not be made.
bool oweMove(const QString& store);

// The files of the store's move in folder ("settings.dat-move",
// "settings.dat-fresh" and what SQLite makes beside it).
QStringList moveFilesIn(const QString& folder);

} // namespace StoredSettings

#endif
