/*
 * Reaches the settings store in two ways: through QRXSettings, opened afresh on each call, or
 * through a bare QSQLITE connection that bypasses the library. onRawConnection gives each raw use
 * its own connection and removes it afterwards, and valueIn and leaveCrashedLog are built on it.
 * The other helpers place files beside the store: a write-ahead log like one a crashed writer
 * leaves, or a move record.
 */
#include "storedsettings.h"

#include "qrxsettings.h"
#include "settingsfilemodes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

#include <cstdio>

namespace StoredSettings {

void put(const QString& key, const QVariant& value)
{
    QRXSettings s;
    // QVERIFY returns from put when the check fails, marking the running test as failed.
    QVERIFY(s.OpenSettingFile());
    QVERIFY(s.SetCustomValue(key, value));
}

QString stored(const QString& key)
{
    QRXSettings s;
    return s.OpenSettingFile() ? s.GetCustomValue(key).toString() : QStringLiteral("<closed>");
}

bool onRawConnection(const QString& file, const std::function<bool(QSqlQuery&)>& use)
{
    // A fresh UUID as the name keeps this connection apart from the library's own connections and
    // from any other raw ones.
    const QString name = QUuid::createUuid().toString();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            ok = use(q);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QString valueIn(const QString& file, const QString& key)
{
    QString value = QStringLiteral("<no row>");
    onRawConnection(file, [&](QSqlQuery& q) {
        q.prepare(QStringLiteral("SELECT dataValue FROM setting_table WHERE item=?"));
        q.addBindValue(key);
        if (q.exec() && q.next())
            value = q.value(0).toString();
        return true;
    });
    return value;
}

bool leaveCrashedLog(const QString& store, const QString& key, const QString& value)
{
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("copy.dat"));
    QByteArray log;
    // The change is made on a copy, so the store's own file is left untouched; only the copy's log
    // is carried back.
    const bool made = QFile::copy(store, copy) && onRawConnection(copy, [&](QSqlQuery& q) {
        // Turning the automatic checkpoint off keeps the insert in the -wal file instead of
        // folding it into the copy.
        if (!q.exec("PRAGMA journal_mode=WAL") || !q.exec("PRAGMA wal_autocheckpoint=0"))
            return false;
        q.prepare("INSERT OR REPLACE INTO setting_table VALUES(?, ?)");
        q.addBindValue(key);
        q.addBindValue(value);
        if (!q.exec())
            return false;
        // The log is read while the connection is still open, since closing the last connection
        // checkpoints the -wal file and deletes it.
        QFile written(copy + QStringLiteral("-wal"));
        log = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
        return !log.isEmpty();
    });
    QFile out(store + QStringLiteral("-wal"));
    return made && out.open(QIODevice::WriteOnly) && out.write(log) == log.size();
}

int keepOpenUntilLine(const QString& file, bool readOnly)
{
    // Unbuffered output makes "open" reach the parent at once, not when the process exits.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("open"));
        db.setDatabaseName(file);
        if (readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery q(db);
        // Exit code 2 means the file could not be opened or its table could not be read.
        if (!db.open() || !q.exec(QStringLiteral("SELECT COUNT(*) FROM setting_table")) || !q.next())
            return 2;
        // finish ends the statement, so the connection stays open with no read in progress.
        q.finish();
        std::printf("open\n");
        // fgets blocks until the parent sends a line or closes standard input; its result is
        // ignored in both cases.
        char line[16];
        (void)std::fgets(line, sizeof line, stdin);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("open"));
    return 0;
}

bool oweMove(const QString& store)
{
    QFile made(SettingsFileModes::moveRecord(store));
    return made.open(QIODevice::WriteOnly) && made.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

QStringList moveFilesIn(const QString& folder)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Matching by prefix also picks up the files SQLite makes beside these, such as their -wal
        // or -journal companions.
        if (name.startsWith(QLatin1String("settings.dat-move")) || name.startsWith(QLatin1String("settings.dat-fresh")))
            found.append(name);
    }
    return found;
}

} // namespace StoredSettings
