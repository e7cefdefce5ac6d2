#ifndef QRXSETTINGS_P_H
#define QRXSETTINGS_P_H

#include "qrxsettings.h"
#include "qrxsettingsmove_p.h"

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QSqlQuery;

class RXWIDGETS_TEST_EXPORT QRXSettingsPrivate : public QRXBaseObjectPrivate
{
    Q_OBJECT
    QRX_DECLARE_PUBLIC(QRXSettings)
public:
    using Row = QPair<QString, QString>;
    using DefaultRowsSource = QList<Row> (*)();

    QRXSettingsPrivate();
    ~QRXSettingsPrivate() override;

    void init();

    // Creates the table and inserts the default rows; false only when the
    // creation statement fails.
    static bool SeedSettingTable(QSqlQuery* query);

    // Where the default rows of a new table come from. Null restores the
    // library's own source: the configuration's use-site list.
    static void SetDefaultRowsSource(DefaultRowsSource source);
    static QList<Row> DefaultRows();
    // False while the library's own source has no loaded configuration:
    // no table is created then, so that a later opening seeds it.
    static bool DefaultRowsKnown();
    // The fourteen default rows from the configuration, in insertion order.
    static QList<Row> ConfiguredDefaultRows();

    // Native path of "settings.dat" in the install root.
    static QString SettingFilePath();

    // How many statements of this process gave up after waiting for a lock
    // that another connection held.
    static int BusyWaits();

    // Writes of this process that the store could not take yet, and how many
    // rounds of writing them have been tried.
    static int PendingWrites();
    static int FlushRounds();
    // Writes the pending values now, in order, each statement waiting at
    // most waitMs (the thread's own wait when negative); the first one the
    // store refuses ends the round.
    static void FlushPending(int waitMs = -1);
    // Forgets what this process knew of the store and its pending writes, as
    // if it had never opened it.
    static void ForgetStore();

    bool opened;
    QString connectionName;
    QSqlQuery* query;
    // The lock wait set on this object's connection, in ms.
    int busyTimeoutMs;
    // When not negative, every statement waits this long whatever the thread.
    int forcedWaitMs;
    // The last opening failed only because another connection held the store.
    bool heldAtOpening;
    // SQLite could open the store for reading only (it, its log or its index
    // could not be written).
    bool readOnly;
    // This object said that the store keeps its rollback journal.
    bool journalSaid;
    // Why the last statement or connection that did not get through failed.
    QString failure;
    // The same in SQLite's words alone, when it gave some.
    QString failureReason;
    // SQLite's code of the last statement that failed.
    int failureCode;
    // The store's path and the file (device, inode) the connection opened.
    QString storePath;
    quint64 storeDevice;
    quint64 storeInode;
    // Native paths of the store and of the record of its owed move.
    QByteArray storeNative;
    QByteArray recordNative;
    // Why the store opened for reading only while a move to a fresh file is
    // owed: what stopped the move (empty: none).
    QString moveBlocked;
    // Since the move was last tried and could not be made, and the record
    // a connection that only reads for it keeps open (-1 none).
    QElapsedTimer blockedSince;
    int blockedRecord;

    // SetCustomValue of a write made at madeAt (ms since 1970).
    bool set(const QString& key, const QVariant& value, qint64 madeAt);

private:
    // Busy: another connection held the lock past this thread's wait.
    enum class Ran { Done, Failed, Busy };
    enum class Access { Read, Write };
    Ran run(Access access, const QString& sql, const QStringList& values = QStringList());
    Ran count(const char* sql, int* n);
    Ran ensureTable(const QString& file);
    Ran ensureStamps();
    // Makes the connection and readies the store; a store held by another
    // connection drops the connection again and gives Busy.
    Ran connectStore(QString* error);
    // An opened object whose store was held at its opening connects first.
    Ran connected();
    // A connection that can only read is not kept between accesses.
    void letGoIfReadOnly();
    // The write of key made at madeAt (ms since 1970).
    Ran write(const QString& key, const QString& text, qint64 madeAt);
    // The store under its name is no longer the file the connection has.
    bool movedAway() const;
    // Before a read: the connection to the store under the name, opened
    // again where the store moved away from this one's file.
    Ran current();
    Ran holdForWrite(QRXSettingsMove::WriteHold* hold, int attempt, bool* moved);
    bool beginWrite(QRXSettingsMove::WriteHold* hold, int attempt, Ran* ran, bool* again);
    Ran endWrite(Ran ran);
    bool followCommitted(Ran* ran);
    // An access that finds a move under way past its wait: Busy.
    Ran moveUnderWay();
    // An access the store moved under each time it looked: Failed.
    Ran movedUnderEachWrite();
    // A write refused while the store waits for its move (moveBlocked).
    Ran refusedWhileBlocked();
    // remade: the write made again in a store that moved under it, where
    // the copy may hold it already.
    Ran writeUnlessOutdated(const QString& key, const QString& text, qint64 madeAt, QVariant* stored,
                            bool remade = false);
    // again: nothing written, the write looks again (the store moved
    // before it, or a move began).
    Ran writeOnceUnlessOutdated(const QString& key, const QString& text, qint64 madeAt, QVariant* stored, bool remade,
                                int attempt, bool* again);
    void learnTable();
    int lockWait(bool write) const;
    void dropConnection();
};

#endif
