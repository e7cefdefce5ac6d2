#include "qrxsettings.h"
#include "qrxnativewindowhelper.h"
#include "qrxsettings_p.h"
#include "qrxsettingsmove_p.h"
#include "qrxutf16units_p.h"

#include "qrxconfig.h"
#include "installroottrust.h"
#include "qrxglobalconfig.h"
#include "rootkeeper.h"
#include "settingsfilemodes.h"
#include "winpath.h"

#include <QAtomicInt>
#include <QAtomicPointer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTextCodec>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const CreateTableSql = "CREATE TABLE setting_table (item varchar(50) PRIMARY KEY, dataValue TEXT)";
const char* const TableTestSql = "SELECT COUNT(*) FROM sqlite_master WHERE TYPE='table'AND Name='setting_table'";
// Changes with every change of the schema; 0 for an empty file.
const char* const SchemaVersionSql = "PRAGMA schema_version";
const char* const SelectSql = "SELECT dataValue FROM setting_table WHERE item=?";
const char* const SelectAllSql = "SELECT item, dataValue FROM setting_table";
// One statement, so that two writers of one new key cannot both try to insert.
const char* const WriteSql = "INSERT OR REPLACE INTO setting_table (item, dataValue) VALUES(?, ?)";
const char* const InsertDefaultSql = "INSERT INTO setting_table VALUES(?, ?)";

// When each key was last written (a Julian day, SQLite's clock), kept in a
// side table by triggers in the file itself, so that the writes of programs
// that know nothing of it are stamped too; "setting_table" stays as every
// program reads it. A write the store kept for later lands only when no one
// wrote its key after it was made, and its stamp is then when it was made.
// The side table is keyed by item, so a write finds its stamp by the key
// whatever the number of keys. The triggers delete and insert rather than
// replace: the conflict clause of a statement that fires them (another
// program's UPDATE OR FAIL, INSERT OR IGNORE) would govern a REPLACE inside
// them, failing that statement or skipping the stamp, and a delete then an
// insert of one key never conflicts. They use nothing that an old SQLite
// cannot read (no WITHOUT ROWID, no upsert; julianday() is 'now' in all of
// them): every program of the suite must still open the file.
// The table's key shows in its index. The previous build kept the table
// without one: its stamps move into a keyed table. That build tests the
// three names only, so it uses the keyed table as it finds it.
const char* const StampTestSql = "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('setting_stamp', "
                                 "'setting_stamp_insert', 'setting_stamp_update', 'sqlite_autoindex_setting_stamp_1')";
const int StampObjects = 4;
const char* const UnkeyedStampTestSql = "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='setting_stamp' "
                                        "AND NOT EXISTS (SELECT 1 FROM sqlite_master WHERE name='sqlite_autoindex_setting_stamp_1')";
const char* const KeyStampsSql[] = {
    "CREATE TEMP TABLE setting_stamp_kept AS SELECT item, MAX(stamp) AS stamp FROM main.setting_stamp GROUP BY item",
    "DROP TRIGGER IF EXISTS main.setting_stamp_insert",
    "DROP TRIGGER IF EXISTS main.setting_stamp_update",
    "DROP TABLE main.setting_stamp",
    "CREATE TABLE main.setting_stamp (item TEXT PRIMARY KEY, stamp REAL)",
    "INSERT INTO main.setting_stamp SELECT item, stamp FROM temp.setting_stamp_kept",
    "DROP TABLE temp.setting_stamp_kept",
};
#define QRX_STAMP_NEW                                                                                  \
    " ON setting_table BEGIN DELETE FROM setting_stamp WHERE item=NEW.item; "                          \
    "INSERT INTO setting_stamp VALUES(NEW.item, julianday()); END"
const char* const CreateStampSql[] = {
    "CREATE TABLE IF NOT EXISTS setting_stamp (item TEXT PRIMARY KEY, stamp REAL)",
    "CREATE TRIGGER IF NOT EXISTS setting_stamp_insert AFTER INSERT" QRX_STAMP_NEW,
    "CREATE TRIGGER IF NOT EXISTS setting_stamp_update AFTER UPDATE" QRX_STAMP_NEW,
};
#undef QRX_STAMP_NEW
const char* const SelectStampSql = "SELECT stamp FROM setting_stamp WHERE item=?";
// A delayed write's stamp: when it was made, in ms since 1970.
const char* const WriteStampSql = "UPDATE setting_stamp SET stamp=CAST(? AS INTEGER) / 86400000.0 + 2440587.5 WHERE item=?";
// How far a stamp may lie ahead of the time a delayed write lands and still
// order it. The programs of one machine stamp on one wall clock, in ms, so a
// stamp of theirs is never ahead of a later reading of it; the allowance
// covers that clock stepped back a little between the two (NTP steps it only
// past 128 ms, and slews less) and the clocks of machines kept in step. A
// stamp further ahead, from a clock seconds ahead or a corrupt file, cannot
// be a write that happened: it orders nothing, and the write lands.
const qint64 FutureStampAllowanceMs = 1000;
// How long a statement waits for another connection's lock before failing.
const int BusyTimeoutMs = 10000;
// The same on the GUI thread: far above another program's ordinary write
// (milliseconds with the write-ahead log), short enough not to freeze a
// window while a program holds the store for long.
const int GuiBusyTimeoutMs = 1000;

// What the process last learnt of another connection's hold on the store:
// set when a statement gave up waiting, cleared when one gets through. While
// the store is known held against a statement's kind, the GUI thread tries it
// without waiting, so a held store costs the GUI thread one short wait, not
// one per opening or statement.
enum StoreHold { NotHeld = 0, HeldAgainstWriting = 1, HeldAgainstReading = 2 };
QAtomicInt g_storeHold(NotHeld);
QAtomicInt g_busyWaits(0);

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread() && app->inherits("QGuiApplication");
}

void logCritical(const QString& text)
{
    qCritical().noquote() << text;
}

// A pending write is retried this often while the store stays held.
const int FlushRetryMs = 200;
// While the store waits for a move that could not be made, a connection
// tries it again this often (each try copies the store), and so do the
// pending writes.
const int BlockedRetryMs = 2000;
// At exit the pending writes wait this long, once, for the store to free.
const int ExitFlushWaitMs = 5000;

// What this process last knew of the store, and the writes the store could
// not take yet. A read the store cannot answer gives the pending value, else
// the known one; a write of a key already pending only replaces the pending
// value, so no older value lands after a newer one.
struct Known
{
    struct Pending
    {
        QString text;
        quint64 generation;
        // When the write was made, on the clock of the store's stamps.
        qint64 madeAt;
    };

    QMutex mutex;
    // Set once a whole table was read: a key missing from values is then
    // known to have no row.
    bool table = false;
    // The schema version of the file at which this process last found the
    // table and the stamps complete.
    QString schemaFile;
    int schemaVersion = 0;
    QHash<QString, QVariant> values;
    // The stamp of the last write of each key, so that a read that began
    // before it does not put back the older value.
    QHash<QString, quint64> writtenAt;
    quint64 stamp = 0;
    QHash<QString, Pending> pending;
    QStringList order;
    quint64 generation = 0;
    bool flushing = false;
    bool scheduled = false;
    // The last round ended on a store that waits for its move.
    bool blockedRound = false;
    bool exitHooked = false;
    bool failureLogged = false;
    int rounds = 0;
    // The reasons already logged of the writes of each key the store
    // refused, until one of that key gets through.
    QHash<QString, QSet<QString>> refusedWrites;

    void wrote(const QString& key, const QVariant& value)
    {
        if (value.isValid())
            values.insert(key, value);
        else
            values.remove(key);
        writtenAt.insert(key, ++stamp);
    }
    void read(const QString& key, const QVariant& value, quint64 since)
    {
        if (writtenAt.value(key) > since)
            return;
        if (value.isValid())
            values.insert(key, value);
        else
            values.remove(key);
    }
};

// Never destroyed: a store object may still be used during static destruction.
Known& known()
{
    static Known* const k = new Known;
    return *k;
}

// The pending value of key, else what the process last knew of it.
bool knownValue(const QString& key, QVariant* value, bool pendingOnly = false)
{
    Known& k = known();
    QMutexLocker lock(&k.mutex);
    const auto pending = k.pending.constFind(key);
    if (pending != k.pending.constEnd()) {
        *value = pending->text;
        return true;
    }
    if (pendingOnly)
        return false;
    const auto it = k.values.constFind(key);
    if (it != k.values.constEnd()) {
        *value = *it;
        return true;
    }
    if (!k.table)
        return false;
    *value = QVariant(); // known to have no row
    return true;
}

// A getter's answer when the store did not open: the value this process is
// still to write, else fallback.
QString unopenedValue(const QString& key, const QString& fallback)
{
    QVariant pending;
    return knownValue(key, &pending, true) ? pending.toString() : fallback;
}

// A write the store refused (a store SQLite opened read-only, a full disk):
// said once per key and reason, as every later write of the key would fail
// alike.
void logRefusedWrite(const QString& key, const QString& why)
{
    Known& k = known();
    {
        QMutexLocker lock(&k.mutex);
        QSet<QString>& said = k.refusedWrites[key];
        if (said.contains(why))
            return;
        said.insert(why);
    }
    logCritical(QStringLiteral("settings.dat: the write of \"%1\" failed: %2").arg(key, why));
}

bool knowsStore()
{
    Known& k = known();
    QMutexLocker lock(&k.mutex);
    return k.table;
}

int lockWaitForThisThread(bool write)
{
    if (!onGuiThread())
        return BusyTimeoutMs;
    const int hold = g_storeHold.loadAcquire();
    return hold >= (write ? HeldAgainstWriting : HeldAgainstReading) ? 0 : GuiBusyTimeoutMs;
}

// Only a GUI application's event loop is sure to run the retries.
bool canDelayWrites()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->inherits("QGuiApplication");
}

void flushAtExit()
{
    Known& k = known();
    {
        QMutexLocker lock(&k.mutex);
        if (k.order.isEmpty())
            return;
    }
    QRXSettingsPrivate::FlushPending(ExitFlushWaitMs);
    QStringList lost;
    {
        QMutexLocker lock(&k.mutex);
        lost = k.order;
        for (const QString& key : qAsConst(lost))
            k.values.remove(key);
        k.table = false; // those keys are no longer known
        k.pending.clear();
        k.order.clear();
    }
    for (const QString& key : qAsConst(lost))
        logCritical(QStringLiteral("settings.dat: the value written under \"%1\" could not reach the store "
                                   "before the exit and is lost")
                        .arg(key));
}

// The pending writes get their last chance when the application's event
// loop ends, and else when the application object goes: a program may never
// end its loop by quit(), or never return to it after the write. Hooked from
// the writing thread, since the retries might never run.
void hookExit(QCoreApplication* app)
{
    Known& k = known();
    QMutexLocker lock(&k.mutex);
    if (k.exitHooked)
        return;
    k.exitHooked = true;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &flushAtExit);
    qAddPostRoutine(&flushAtExit);
}

void scheduleFlush()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, &scheduleFlush, Qt::QueuedConnection);
        return;
    }
    Known& k = known();
    int retryMs = FlushRetryMs;
    {
        QMutexLocker lock(&k.mutex);
        if (k.scheduled || k.order.isEmpty())
            return;
        k.scheduled = true;
        if (k.blockedRound)
            retryMs = BlockedRetryMs;
    }
    QTimer::singleShot(retryMs, app, [] {
        {
            Known& k = known();
            QMutexLocker lock(&k.mutex);
            k.scheduled = false;
        }
        QRXSettingsPrivate::FlushPending();
    });
}

// Keeps the write, made at madeAt, for the store's release; false when
// nothing would carry it there.
bool delayWrite(const QString& key, const QString& text, qint64 madeAt)
{
    if (!canDelayWrites())
        return false;
    hookExit(QCoreApplication::instance());
    Known& k = known();
    {
        QMutexLocker lock(&k.mutex);
        k.pending.insert(key, { text, ++k.generation, madeAt });
        k.order.removeOne(key);
        k.order.append(key);
        k.wrote(key, text);
    }
    scheduleFlush();
    return true;
}

// A write of a key that is already pending joins it.
bool joinPending(const QString& key, const QString& text, qint64 madeAt)
{
    Known& k = known();
    {
        QMutexLocker lock(&k.mutex);
        if (!k.pending.contains(key))
            return false;
    }
    return delayWrite(key, text, madeAt);
}

// The time of a write, on the clock of the triggers' stamps ('now' of SQLite
// is the same wall clock in ms).
qint64 writeTime()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A stamp (a Julian day) as ms since 1970; false for no stamp, text, or a
// number that is no time a clock shows (1e300).
bool stampTime(const QVariant& stamp, qint64* ms)
{
    if (stamp.isNull() || (stamp.userType() != QMetaType::Double && stamp.userType() != QMetaType::LongLong))
        return false;
    const double value = std::round((stamp.toDouble() - 2440587.5) * 86400000.0);
    const QDateTime time = std::isfinite(value) && std::fabs(value) < 1e17
                               ? QDateTime::fromMSecsSinceEpoch(qint64(value), Qt::UTC)
                               : QDateTime();
    if (!time.isValid())
        return false;
    *ms = qint64(value);
    return true;
}

QString timeText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

QString stampText(const QVariant& stamp)
{
    qint64 ms = 0;
    if (stampTime(stamp, &ms))
        return timeText(ms);
    return stamp.isNull() ? QStringLiteral("none") : QStringLiteral("\"%1\"").arg(stamp.toString());
}

// Whether this process may write the store and each file SQLite keeps
// beside it that is there.
bool writableNow(const QString& store)
{
    const QByteArray native = QFile::encodeName(store);
    for (const char* suffix : { "", "-journal", "-wal", "-shm" }) {
        if (::faccessat(AT_FDCWD, (native + suffix).constData(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
            return false;
    }
    return true;
}

// SQLITE_READONLY, also (extended) a write on a file renamed or removed
// since the connection opened it.
const int ReadOnlyCode = 8;
// How often an access follows the store to another file before it gives
// up: one move a time, and each opening of a moved store finds it whole.
const int MoveFollows = 3;

bool isBusyError(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff; // extended codes keep the primary one low
    return ok && (code == 5 /* SQLITE_BUSY */ || code == 6 /* SQLITE_LOCKED */);
}

bool isChineseSimplified()
{
    return QRXNativeWindowHelper::Instance()->IsChineseSimplified();
}

QAtomicPointer<void> g_rowsSource(nullptr);

const QLatin1String LanguageKey("OrbelLanguage");
const QLatin1String HotkeyKey("OrbelHotkey");
const QLatin1String PlatformSiteKey("OrbelSite");
const QLatin1String WiFiRssiKey("WiFiRssi");
const QLatin1String SeedLocale("zh_CN");
const QLatin1String SecondLocale("zh_TW");

// The site keys after "OrbelSite", in the order of the default rows.
const char* const OtherSiteKeys[] = {
    "OrbelAutoDataSite", "OrbelForumSite", "OrbelImageSite", "OrbelvelmoSite",
    "OrbelvelmoShopSite", "OrbelvelmoMaintainSite", "OrbelProductSite", "OrbelDownloadSite",
    "OrbelUserCenterSite", "OrbelIMSite", "OrbelIMAttachmentSite",
};

bool isOtherSiteKey(const QString& name)
{
    for (const char* key : OtherSiteKeys)
        if (name == QLatin1String(key))
            return true;
    return false;
}

// A use-site list that came from a document the configuration read; empty
// (and false) while the configuration is not loaded.
bool loadedWebSites(QList<WebSiteStruct>* sites)
{
    QRXConfig* config = QRXConfig::Instance();
    if (!config->IsLoaded())
        return false;
    *sites = config->GetWebSiteList();
    return true;
}

// Fallback of the site getters: the first entry of the name, for the
// platform site the first one outside "zh_CN".
QString firstWebSite(const QString& key)
{
    const QList<WebSiteStruct> sites = QRXConfig::Instance()->GetWebSiteList();
    for (const WebSiteStruct& site : sites) {
        if (site.name != key)
            continue;
        if (key == PlatformSiteKey && site.locale == SeedLocale)
            continue;
        return site.value;
    }
    return QString();
}

} // namespace

QRXSettingsPrivate::QRXSettingsPrivate()
    : opened(false)
    , query(nullptr)
    , busyTimeoutMs(0)
    , forcedWaitMs(-1)
    , heldAtOpening(false)
    , readOnly(false)
    , journalSaid(false)
    , failureCode(0)
    , storeDevice(0)
    , storeInode(0)
    , blockedRecord(-1)
{
}

QRXSettingsPrivate::~QRXSettingsPrivate()
{
    if (blockedRecord >= 0)
        ::close(blockedRecord);
    if (opened) {
        delete query;
        query = nullptr;
        QSqlDatabase::removeDatabase(connectionName);
    }
}

void QRXSettingsPrivate::init()
{
    query = nullptr;
    opened = false;
    busyTimeoutMs = 0;
    forcedWaitMs = -1;
    heldAtOpening = false;
    readOnly = false;
    journalSaid = false;
    failureCode = 0;
    storeDevice = 0;
    storeInode = 0;
}

int QRXSettingsPrivate::BusyWaits()
{
    return g_busyWaits.loadAcquire();
}

int QRXSettingsPrivate::PendingWrites()
{
    Known& k = known();
    QMutexLocker lock(&k.mutex);
    return k.order.size();
}

int QRXSettingsPrivate::FlushRounds()
{
    Known& k = known();
    QMutexLocker lock(&k.mutex);
    return k.rounds;
}

void QRXSettingsPrivate::ForgetStore()
{
    Known& k = known();
    QMutexLocker lock(&k.mutex);
    k.table = false;
    k.schemaFile.clear();
    k.schemaVersion = 0;
    k.values.clear();
    k.writtenAt.clear();
    k.pending.clear();
    k.order.clear();
    k.refusedWrites.clear();
}

void QRXSettingsPrivate::FlushPending(int waitMs)
{
    Known& k = known();
    QList<QPair<QString, Known::Pending>> round;
    {
        QMutexLocker lock(&k.mutex);
        if (k.flushing || k.order.isEmpty())
            return;
        k.flushing = true;
        ++k.rounds;
        for (const QString& key : qAsConst(k.order))
            round.append({ key, k.pending.value(key) });
    }
    {
        QRXSettings store;
        QRXSettingsPrivate* d = store.qrx_d_func();
        d->forcedWaitMs = waitMs;
        d->opened = true; // connected at the first write
        for (const auto& entry : qAsConst(round)) {
            QVariant stored;
            const Ran ran = d->writeUnlessOutdated(entry.first, entry.second.text, entry.second.madeAt, &stored);
            QMutexLocker lock(&k.mutex);
            k.blockedRound = ran == Ran::Failed && !d->moveBlocked.isEmpty();
            if (ran != Ran::Done) {
                if (ran == Ran::Failed && !k.failureLogged) {
                    k.failureLogged = true;
                    logCritical(QStringLiteral("settings.dat: a delayed write of \"%1\" failed: %2; it is tried again")
                                    .arg(entry.first, d->failure));
                }
                break;
            }
            k.failureLogged = false;
            k.wrote(entry.first, stored);
            k.refusedWrites.remove(entry.first);
            const auto it = k.pending.constFind(entry.first);
            if (it != k.pending.constEnd() && it->generation == entry.second.generation) {
                k.pending.erase(it);
                k.order.removeOne(entry.first);
            }
        }
    }
    bool again = false;
    {
        QMutexLocker lock(&k.mutex);
        k.flushing = false;
        again = !k.order.isEmpty();
    }
    if (again && waitMs < 0)
        scheduleFlush();
}

int QRXSettingsPrivate::lockWait(bool write) const
{
    return forcedWaitMs >= 0 ? forcedWaitMs : lockWaitForThisThread(write);
}

// One statement on query, prepared and bound when values are given, under
// this thread's lock wait.
QRXSettingsPrivate::Ran QRXSettingsPrivate::run(Access access, const QString& sql, const QStringList& values)
{
    const bool write = access == Access::Write;
    const int wait = lockWait(write);
    if (wait != busyTimeoutMs && query->exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(wait)))
        busyTimeoutMs = wait;

    bool ok = true;
    if (values.isEmpty()) {
        ok = query->exec(sql);
    } else {
        ok = query->prepare(sql);
        for (int i = 0; ok && i < values.size(); ++i)
            query->bindValue(i, values.at(i));
        ok = ok && query->exec();
    }
    if (ok) {
        if (write)
            g_storeHold.storeRelease(NotHeld);
        else
            g_storeHold.testAndSetOrdered(HeldAgainstReading, NotHeld);
        return Ran::Done;
    }
    const QSqlError error = query->lastError();
    failureCode = error.nativeErrorCode().toInt();
    failure = error.text();
    // SQLite's own words: Qt's around them differ between a first and a
    // later run of one statement.
    failureReason = error.databaseText().isEmpty() ? failure : error.databaseText();
    if (!isBusyError(error))
        return Ran::Failed;
    if (busyTimeoutMs > 0)
        g_busyWaits.ref();
    const int hold = write ? HeldAgainstWriting : HeldAgainstReading;
    int known = g_storeHold.loadAcquire();
    while (known < hold && !g_storeHold.testAndSetOrdered(known, hold, known)) {
    }
    if (known == NotHeld) {
        QString text = QStringLiteral("settings.dat: held by another connection (%1); the GUI thread tries it "
                                      "without waiting until a statement gets through")
                           .arg(error.text());
        // While the move waits, the files are the old ones, which another
        // user may have opened while they could be read, and may lock.
        struct stat st;
        if (write && !storePath.isEmpty()
            && ::lstat(QFile::encodeName(SettingsFileModes::moveRecord(storePath)).constData(), &st) == 0
            && SettingsFileModes::isMoveRecord(st))
            text += QStringLiteral("; its move to a fresh file is owed and waits for the user's own connections, "
                                   "so a process of another user may hold a lock on the store's old files: the "
                                   "move, at the next opening while no connection of the user's has the store "
                                   "open, ends that");
        logCritical(text);
    }
    return Ran::Busy;
}

void QRXSettingsPrivate::SetDefaultRowsSource(DefaultRowsSource source)
{
    g_rowsSource.storeRelease(reinterpret_cast<void*>(source));
}

QList<QRXSettingsPrivate::Row> QRXSettingsPrivate::DefaultRows()
{
    auto source = reinterpret_cast<DefaultRowsSource>(g_rowsSource.loadAcquire());
    return source ? source() : ConfiguredDefaultRows();
}

bool QRXSettingsPrivate::DefaultRowsKnown()
{
    return g_rowsSource.loadAcquire() || QRXConfig::Instance()->IsLoaded();
}

QList<QRXSettingsPrivate::Row> QRXSettingsPrivate::ConfiguredDefaultRows()
{
    const QList<WebSiteStruct> sites = QRXConfig::Instance()->GetWebSiteList();

    QHash<QString, QString> values;
    for (const WebSiteStruct& site : qAsConst(sites)) {
        if (site.name == PlatformSiteKey) {
            if (site.locale == SeedLocale)
                values.insert(site.name, site.value);
        } else if (isOtherSiteKey(site.name)) {
            values.insert(site.name, site.value);
        }
    }

    QList<Row> rows;
    rows.append({ LanguageKey, isChineseSimplified() ? QStringLiteral("zh_CN") : QStringLiteral("en") });
    rows.append({ PlatformSiteKey, values.value(PlatformSiteKey) });
    for (const char* key : OtherSiteKeys)
        rows.append({ QLatin1String(key), values.value(QLatin1String(key)) });
    rows.append({ HotkeyKey, QStringLiteral("diagnostic") });
    return rows;
}

QString QRXSettingsPrivate::SettingFilePath()
{
    Rootkeeper keeper;
    return WinPath::toNative(QRXGlobalConfig::CombinePath(keeper.GetRootDir(), QStringLiteral("settings.dat")));
}

bool QRXSettingsPrivate::SeedSettingTable(QSqlQuery* q)
{
    if (!DefaultRowsKnown()) {
        // Empty site rows would stay for good: an existing table is never
        // seeded again.
        logCritical(QStringLiteral("settings.dat: the configuration is not loaded; the table is created at a later opening"));
        return false;
    }
    const QList<Row> rows = DefaultRows();
    const QStringList creation = { QLatin1String(CreateTableSql) };
    for (const QString& sql : creation) {
        if (!q->exec(sql)) {
            q->finish();
            return false;
        }
    }
    q->prepare(QLatin1String(InsertDefaultSql));
    for (const Row& row : rows) {
        q->bindValue(0, row.first);
        q->bindValue(1, row.second);
        q->exec(); // a failed default row leaves that key absent
    }
    q->finish();
    return true;
}

void QRXSettingsPrivate::dropConnection()
{
    if (blockedRecord >= 0)
        ::close(blockedRecord);
    blockedRecord = -1;
    if (query) {
        query->finish();
        delete query;
        query = nullptr;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

// The answer of a statement that counts, in *n.
QRXSettingsPrivate::Ran QRXSettingsPrivate::count(const char* sql, int* n)
{
    Ran ran = run(Access::Read, QLatin1String(sql));
    if (ran == Ran::Done && query->next())
        *n = query->value(0).toInt();
    else if (ran == Ran::Done)
        ran = Ran::Failed;
    query->finish();
    return ran;
}

// Inside a write transaction: adds the stamps of writes where they are
// missing. A store made by another program has none; one the previous build
// stamped has them in a table without a key, and keeps them in a keyed one.
QRXSettingsPrivate::Ran QRXSettingsPrivate::ensureStamps()
{
    int objects = 0;
    Ran ran = count(StampTestSql, &objects);
    if (ran != Ran::Done || objects >= StampObjects)
        return ran;
    int unkeyed = 0;
    ran = count(UnkeyedStampTestSql, &unkeyed);
    for (int i = 0; ran == Ran::Done && unkeyed > 0 && i < int(sizeof KeyStampsSql / sizeof *KeyStampsSql); ++i)
        ran = run(Access::Write, QLatin1String(KeyStampsSql[i]));
    for (int i = 0; ran == Ran::Done && i < int(sizeof CreateStampSql / sizeof *CreateStampSql); ++i)
        ran = run(Access::Write, QLatin1String(CreateStampSql[i]));
    query->finish();
    return ran;
}

// The table test, the seeding and the stamps run in one write transaction,
// so two programs creating the store at once neither fail nor seed twice.
// An existing table opens even when its stamps cannot be added now (a held
// or read-only store): a later opening tries again, and a delayed write adds
// them before it lands. The schema is tested only
// when it changed since this process last found it complete: the test costs
// many times the reading of its version.
QRXSettingsPrivate::Ran QRXSettingsPrivate::ensureTable(const QString& file)
{
    int version = 0;
    Ran ran = count(SchemaVersionSql, &version);
    if (ran != Ran::Done)
        return ran;
    Known& k = known();
    {
        QMutexLocker lock(&k.mutex);
        if (version != 0 && version == k.schemaVersion && file == k.schemaFile)
            return Ran::Done;
    }
    const auto complete = [this, &k, &file] {
        int version = 0;
        if (count(SchemaVersionSql, &version) == Ran::Done) {
            QMutexLocker lock(&k.mutex);
            k.schemaFile = file;
            k.schemaVersion = version;
        }
        return Ran::Done;
    };
    int tables = 0;
    int stamps = 0;
    ran = count(TableTestSql, &tables);
    if (ran == Ran::Done)
        ran = count(StampTestSql, &stamps);
    if (ran != Ran::Done)
        return ran;
    if (tables >= 1 && stamps >= StampObjects)
        return complete();

    if (tables >= 1) {
        // Only the stamps missing: tried once without waiting, and a store
        // busy for a moment is not taken for a held one; a later opening
        // adds them.
        if (busyTimeoutMs != 0 && query->exec(QStringLiteral("PRAGMA busy_timeout=0")))
            busyTimeoutMs = 0;
        if (!query->exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            query->finish();
            return Ran::Done;
        }
    } else {
        ran = run(Access::Write, QStringLiteral("BEGIN IMMEDIATE"));
        if (ran != Ran::Done) {
            logCritical(QStringLiteral("settings.dat: %1").arg(query->lastError().text()));
            query->finish();
            return ran;
        }
    }
    ran = count(TableTestSql, &tables);
    if (ran != Ran::Done)
        logCritical(QStringLiteral("settings.dat: %1").arg(query->lastError().text()));
    else if (tables < 1 && !SeedSettingTable(query))
        ran = Ran::Failed;
    const bool existed = ran == Ran::Done && tables >= 1;
    if (ran == Ran::Done)
        ran = ensureStamps();
    if (ran == Ran::Done)
        ran = run(Access::Write, QStringLiteral("COMMIT"));
    if (ran != Ran::Done)
        query->exec(QStringLiteral("ROLLBACK"));
    query->finish();
    if (ran == Ran::Done)
        return complete();
    return existed ? Ran::Done : ran;
}

QRXSettings::QRXSettings()
    : QRXBaseObject(*new QRXSettingsPrivate)
{
    qrx_d_func()->init();
}

QRXSettings::QRXSettings(QRXSettingsPrivate& dd)
    : QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXSettings::~QRXSettings() = default;

QRXSettingsPrivate::Ran QRXSettingsPrivate::connectStore(QString* error)
{
    connectionName = QUuid::createUuid().toString();
    QString path;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        if (!db.isValid() || (db.driver() && db.driver()->lastError().type() == QSqlError::ConnectionError)) {
            logCritical(QStringLiteral("加载sqlite数据库驱动失败!"));
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
            return Ran::Failed;
        }

        // An opening that held no gate opens again when a move may have
        // begun under it (QRXSettingsMove::movedSince()); the next holds
        // the gate or finds the store moved.
        for (int attempt = 1;; ++attempt) {
            // The install root, the file and SQLite's files beside it are
            // judged before SQLite opens anything there: another user's
            // settings.dat, journal or log, or any in a folder another user
            // could write, is never read or rolled in. A missing file is
            // made owner-only (an empty file is an empty database).
            const int judged = InstallRootTrust::openSettingsFile(&path, error);
            if (judged < 0) {
                logCritical(QStringLiteral("打开settings.dat失败"));
                logCritical(QStringLiteral("settings.dat: %1").arg(*error));
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(connectionName);
                return Ran::Failed;
            }

            // A store others could read moves to a fresh file before SQLite
            // opens it (qrxsettingsmove.cpp); while a move is owed, the
            // opening holds the gate until SQLite has the file open.
            busyTimeoutMs = lockWait(false);
            int gate = -1;
            // A move this object could not make is tried again once
            // BlockedRetryMs passed (each try copies the store), or once the
            // store moved meanwhile; until then it opens for reading only.
            struct stat judgedSt;
            const bool recentlyBlocked = !moveBlocked.isEmpty() && blockedSince.isValid()
                                         && !blockedSince.hasExpired(BlockedRetryMs)
                                         && ::fstat(judged, &judgedSt) == 0 && quint64(judgedSt.st_ino) == storeInode
                                         && quint64(judgedSt.st_dev) == storeDevice
                                         && ::lstat(QFile::encodeName(SettingsFileModes::moveRecord(path)).constData(),
                                                    &judgedSt)
                                                == 0;
            QRXSettingsMove::Outcome moved = QRXSettingsMove::Outcome::Blocked;
            if (!recentlyBlocked) {
                moved = QRXSettingsMove::ifOwed(path, busyTimeoutMs, &gate, &moveBlocked);
                if (moved == QRXSettingsMove::Outcome::Blocked)
                    blockedSince.start();
            }
            // A store others can read whose move could not even be recorded
            // takes no write either.
            const QString exposed = moved == QRXSettingsMove::Outcome::NotOwed
                                        ? SettingsFileModes::unrecordedMove(path)
                                        : QString();
            if (!exposed.isEmpty()) {
                moved = QRXSettingsMove::Outcome::Blocked;
                moveBlocked = exposed;
                blockedSince.start();
            }
            if (moved == QRXSettingsMove::Outcome::Busy) {
                ::close(judged);
                *error = QStringLiteral("%1: another opening moves it to a fresh file").arg(path);
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(connectionName);
                return Ran::Busy;
            }
            // The file the connection has, to tell a store renamed under it:
            // the one judged, or where this opening's move renamed a fresh
            // file over it (a move that failed after its rename too), the
            // one under the name.
            struct stat st;
            const bool known = moved == QRXSettingsMove::Outcome::Moved || moved == QRXSettingsMove::Outcome::Blocked
                                   ? ::lstat(QFile::encodeName(path).constData(), &st) == 0
                                   : ::fstat(judged, &st) == 0;
            storePath = path;
            storeNative = QFile::encodeName(path);
            recordNative = QFile::encodeName(SettingsFileModes::moveRecord(path));
            storeDevice = known ? quint64(st.st_dev) : 0;
            storeInode = known ? quint64(st.st_ino) : 0;
            db.setDatabaseName(path);
            // While the move waits, SQLite itself writes nothing into the
            // old files but its index (which holds no value).
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1%2")
                                     .arg(busyTimeoutMs)
                                     .arg(moved == QRXSettingsMove::Outcome::Blocked
                                              ? QLatin1String(";QSQLITE_OPEN_READONLY")
                                              : QLatin1String("")));
            if (moved != QRXSettingsMove::Outcome::Blocked)
                moveBlocked.clear();
            QRXSettingsMove::reached(QRXSettingsMove::StoreOpening);
            const bool open = db.open();
            QRXSettingsMove::reached(QRXSettingsMove::StoreOpened);
            // One that only reads writes nothing into the old files: each
            // read looks before it takes anything (current()).
            const bool again = open && gate < 0 && moved != QRXSettingsMove::Outcome::Blocked && attempt < 3
                               && QRXSettingsMove::movedSince(path, storeDevice, storeInode);
            if (gate >= 0)
                ::close(gate);
            ::close(judged);
            if (again) {
                db.close();
                continue;
            }
            if (!open) {
                *error = db.lastError().text();
                logCritical(QStringLiteral("打开settings.dat失败"));
                logCritical(QStringLiteral("settings.dat: %1: %2").arg(path, *error));
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(connectionName);
                return Ran::Failed;
            }
            break;
        }
        query = new QSqlQuery(db);
    }

    // A store that another program holds ends the opening at the first
    // statement that waited for it: each further one would wait as long.
    const auto held = [this, error, &path] {
        *error = QStringLiteral("%1: %2").arg(path, query->lastError().text());
        dropConnection();
        return Ran::Busy;
    };

    // Write-ahead log: a writer no longer blocks other programs' writers for
    // seconds, and a crash or power loss still leaves a consistent file
    // (at worst the last commits roll back). The log files take the store's
    // owner-only mode. The switch gives up at once, without the store being
    // held, when another connection switches a new store at the same moment:
    // the mode read again tells which one it has.
    const auto readMode = [this](bool* wal) {
        if (run(Access::Read, QStringLiteral("PRAGMA journal_mode")) == Ran::Busy)
            return false;
        *wal = query->next() && query->value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        query->finish();
        return true;
    };
    bool wal = false;
    if (!readMode(&wal))
        return held();
    // A store opened for reading only while its move waits keeps its mode.
    if (!wal && moveBlocked.isEmpty()) {
        query->exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        query->finish();
        if (!readMode(&wal))
            return held();
        // Said once an object: a read-only store is connected anew at each
        // access, and would say it at each.
        if (!wal && !journalSaid) {
            journalSaid = true;
            logCritical(QStringLiteral("settings.dat: %1: no write-ahead log, the rollback journal stays").arg(path));
        }
    }
    for (const char* pragma : { "PRAGMA synchronous=NORMAL", "PRAGMA cache_size=3000" }) {
        if (run(Access::Read, QLatin1String(pragma)) == Ran::Busy)
            return held();
    }
    query->finish();

    const Ran table = ensureTable(path);
    if (table == Ran::Busy)
        return held();
    if (table != Ran::Done) {
        *error = query->lastError().text().trimmed().isEmpty() ? failureReason : query->lastError().text();
        logCritical(QStringLiteral("在settings.dat中创建表单失败"));
        logCritical(QStringLiteral("settings.dat: %1: %2").arg(path, *error));
        dropConnection();
        return Ran::Failed;
    }
    // Once per process: from then on each read and write keeps what the
    // process knows of its keys up to date.
    if (!knowsStore())
        learnTable();
    readOnly = !moveBlocked.isEmpty() || !writableNow(path);
    if (!moveBlocked.isEmpty()) {
        // Kept open while the connection is: another opening's look for the
        // user's connections passes by one that keeps it (it only reads,
        // and follows the move).
        if (blockedRecord >= 0)
            ::close(blockedRecord);
        blockedRecord = ::open(recordNative.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    }
    return Ran::Done;
}

// The whole table is small: reading it once lets a later read that the
// store cannot answer give what was stored, not a default.
void QRXSettingsPrivate::learnTable()
{
    Known& k = known();
    quint64 since = 0;
    {
        QMutexLocker lock(&k.mutex);
        since = k.stamp;
    }
    if (run(Access::Read, QLatin1String(SelectAllSql)) != Ran::Done) {
        query->finish();
        return;
    }
    QHash<QString, QVariant> rows;
    while (query->next())
        rows.insert(query->value(0).toString(), query->value(1));
    query->finish();

    QMutexLocker lock(&k.mutex);
    const QList<QString> before = k.values.keys();
    for (const QString& key : before)
        if (!rows.contains(key))
            k.read(key, QVariant(), since);
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it)
        k.read(it.key(), it.value(), since);
    k.table = true;
}

// A connection SQLite opened for reading only keeps a lock on the log's
// index while it lives, so no other run's opening makes the files writable
// again, and no run could write. It is dropped after each access: the next
// one opens the store anew, which makes the files writable once the user's
// store is, and reads what other runs wrote meanwhile.
// So too one whose store waits for its move: a lock of one whose
// descriptors cannot be read would hold off the move, and make every other
// opening read only, for as long as it is kept.
void QRXSettingsPrivate::letGoIfReadOnly()
{
    if (query && readOnly)
        dropConnection();
}

QRXSettingsPrivate::Ran QRXSettingsPrivate::connected()
{
    if (query)
        return Ran::Done;
    QString error;
    const Ran ran = connectStore(&error);
    if (ran != Ran::Done) {
        failure = error;
        failureReason = error;
    }
    return ran;
}

// A write that the store kept, made at madeAt, lands unless a write of key
// stamped after it came first: a stamp later than madeAt and not later than
// now (the landing) plus the allowance. A stamp further ahead comes from a
// clock ahead or a corrupt file and orders nothing. *stored is what the key
// holds afterwards. The stamp is read and the write made in one write
// transaction, so no other program's write comes between them; the landing
// time is read once that transaction holds the store, so every write
// stamped before it is in.
QRXSettingsPrivate::Ran QRXSettingsPrivate::writeUnlessOutdated(const QString& key, const QString& text, qint64 madeAt,
                                                                QVariant* stored, bool remade)
{
    for (int attempt = 1;; ++attempt) {
        bool again = false;
        Ran ran = writeOnceUnlessOutdated(key, text, madeAt, stored, remade, attempt, &again);
        if (ran != Ran::Done)
            return ran;
        if (!again) {
            // Where the hold may have been let go under it (NFS emulates a
            // shared flock by a lock of the process, which any close of the
            // record in the process ends), the store moved under the write.
            if (!followCommitted(&ran))
                return ran;
            remade = true;
        }
        if (attempt >= MoveFollows * 2)
            return movedUnderEachWrite();
    }
}

QRXSettingsPrivate::Ran QRXSettingsPrivate::writeOnceUnlessOutdated(const QString& key, const QString& text,
                                                                    qint64 madeAt, QVariant* stored, bool remade,
                                                                    int attempt, bool* again)
{
    Ran ran = connected();
    if (ran != Ran::Done)
        return ran;
    if (!moveBlocked.isEmpty())
        return refusedWhileBlocked();
    QRXSettingsMove::WriteHold hold;
    const bool owed = beginWrite(&hold, attempt, &ran, again);
    if (ran != Ran::Done || *again)
        return ran;
    if (!owed) {
        ran = run(Access::Write, QStringLiteral("BEGIN IMMEDIATE"));
        if (ran != Ran::Done) {
            query->finish();
            return ran;
        }
    }
    QRXSettingsMove::reached(QRXSettingsMove::WriteReady);
    ran = ensureStamps();
    const qint64 landing = writeTime();
    QVariant stamp;
    if (ran == Ran::Done) {
        ran = run(Access::Read, QLatin1String(SelectStampSql), { key });
        if (ran == Ran::Done && query->next())
            stamp = query->value(0);
        query->finish();
    }
    qint64 stampedAt = 0;
    const bool timed = stampTime(stamp, &stampedAt);
    const bool trusted = timed && stampedAt <= landing + FutureStampAllowanceMs;
    const bool outdated = trusted && stampedAt > madeAt;
    // Made again in a store that moved under the write: the copy may hold
    // it already (stamped when it committed, after madeAt).
    QVariant now;
    if (ran == Ran::Done && remade) {
        ran = run(Access::Read, QLatin1String(SelectSql), { key });
        if (ran == Ran::Done && query->next())
            now = query->value(0);
        query->finish();
    }
    const bool there = remade && now.isValid() && now.toString() == text;
    if (ran == Ran::Done && there) {
        *stored = text;
    } else if (ran == Ran::Done && outdated) {
        *stored = QVariant();
        ran = run(Access::Read, QLatin1String(SelectSql), { key });
        if (ran == Ran::Done && query->next())
            *stored = query->value(0);
        query->finish();
    } else if (ran == Ran::Done) {
        ran = run(Access::Write, QLatin1String(WriteSql), { key, text });
        if (ran == Ran::Done)
            ran = run(Access::Write, QLatin1String(WriteStampSql), { QString::number(madeAt), key });
        *stored = text;
    }
    if (ran == Ran::Done)
        ran = run(Access::Write, QStringLiteral("COMMIT"));
    if (ran != Ran::Done)
        query->exec(QStringLiteral("ROLLBACK"));
    query->finish();
    if (ran == Ran::Done)
        QRXSettingsMove::reached(QRXSettingsMove::WriteCommitted);
    if (ran != Ran::Done || there)
        return ran;
    if (outdated && remade) {
        logCritical(QStringLiteral("settings.dat: %1 moved to a fresh file under a connection that did not see the "
                                   "move; its write of \"%2\" made at %3 is not made again there: the key was "
                                   "written at %4, after it")
                        .arg(storePath, key, timeText(madeAt), timeText(stampedAt)));
    } else if (outdated) {
        logCritical(QStringLiteral("settings.dat: the delayed write of \"%1\" made at %2 is dropped: the key was "
                                   "written at %3, after it (now %4)")
                        .arg(key, timeText(madeAt), timeText(stampedAt), timeText(landing)));
    } else if (!stamp.isNull() && !trusted) {
        logCritical(QStringLiteral("settings.dat: the stamp of \"%1\" (%2) is later than now (%3) or no time; "
                                   "not trusted: the delayed write made at %4 lands")
                        .arg(key, stampText(stamp), timeText(landing), timeText(madeAt)));
    }
    return ran;
}

QRXSettingsPrivate::Ran QRXSettingsPrivate::current()
{
    for (int attempt = 1;; ++attempt) {
        const Ran ran = connected();
        if (ran != Ran::Done)
            return ran;
        const QRXSettingsMove::Follow follow =
            QRXSettingsMove::following(storeNative, recordNative, storeDevice, storeInode, lockWait(false));
        if (follow == QRXSettingsMove::Follow::Same || attempt == MoveFollows)
            return Ran::Done;
        if (follow == QRXSettingsMove::Follow::Busy)
            return moveUnderWay();
        dropConnection();
    }
}

QRXSettingsPrivate::Ran QRXSettingsPrivate::moveUnderWay()
{
    failure = failureReason = QStringLiteral("%1: another opening moves it to a fresh file").arg(storePath);
    return Ran::Busy;
}

QRXSettingsPrivate::Ran QRXSettingsPrivate::movedUnderEachWrite()
{
    failure = failureReason = QStringLiteral("%1 moved to another file under each write").arg(storePath);
    return Ran::Failed;
}

QRXSettingsPrivate::Ran QRXSettingsPrivate::refusedWhileBlocked()
{
    failure = failureReason = QStringLiteral("%1 could be read by other users, and must first move to a fresh file, "
                                             "which could not be made: %2")
                                  .arg(storePath, moveBlocked);
    letGoIfReadOnly();
    return Ran::Failed;
}

bool QRXSettingsPrivate::movedAway() const
{
    struct stat st;
    if (storeInode == 0 || ::lstat(QFile::encodeName(storePath).constData(), &st) != 0)
        return false;
    return quint64(st.st_dev) != storeDevice || quint64(st.st_ino) != storeInode;
}

QRXSettingsPrivate::Ran QRXSettingsPrivate::write(const QString& key, const QString& text, qint64 madeAt)
{
    Ran ran = Ran::Done;
    QVariant stored = text;
    for (int attempt = 1;; ++attempt) {
        ran = connected();
        if (ran != Ran::Done)
            return ran;
        if (!moveBlocked.isEmpty())
            return refusedWhileBlocked();
        if (attempt > MoveFollows * 2)
            return movedUnderEachWrite();
        QRXSettingsMove::WriteHold hold;
        bool again = false;
        const bool owed = beginWrite(&hold, attempt, &ran, &again);
        if (ran != Ran::Done)
            return ran;
        if (again)
            continue;
        QRXSettingsMove::reached(QRXSettingsMove::WriteReady);
        ran = run(Access::Write, QLatin1String(WriteSql), { key, text });
        query->finish();
        if (owed)
            ran = endWrite(ran);
        hold.release();
        // The file this connection has is no longer the store (renamed or
        // removed under it: in rollback-journal mode SQLite refuses the
        // write as SQLITE_READONLY_DBMOVED, which Qt gives as
        // SQLITE_READONLY): the write goes to the one under the name,
        // through a connection of its own.
        if (ran == Ran::Failed && (failureCode & 0xff) == ReadOnlyCode && attempt < MoveFollows && movedAway()) {
            dropConnection();
            continue;
        }
        if (ran != Ran::Done)
            break;
        QRXSettingsMove::reached(QRXSettingsMove::WriteCommitted);
        // Made again where the store now is, unless the copy holds it or
        // the key was written there after it.
        if (followCommitted(&ran))
            ran = writeUnlessOutdated(key, text, madeAt, &stored, true);
        break;
    }
    if (ran == Ran::Done) {
        Known& k = known();
        QMutexLocker lock(&k.mutex);
        k.wrote(key, stored);
        k.refusedWrites.remove(key);
    }
    return ran;
}

// Before a write, where a move is owed: the record is held shared from once
// SQLite's write lock is had (BEGIN IMMEDIATE) until the write commits, so
// no move copies the store under the write. The write never waits for
// SQLite holding it: a mover that cannot see this connection would wait as
// long. True where the write runs in that transaction (endWrite() ends it);
// *again where the write must look again (the store moved, the connection
// let go; or a move began); *ran: Busy or Failed where it cannot go on.
bool QRXSettingsPrivate::beginWrite(QRXSettingsMove::WriteHold* hold, int attempt, Ran* ran, bool* again)
{
    *again = false;
    *ran = holdForWrite(hold, attempt, again);
    const bool owed = hold->held();
    hold->release();
    if (*ran != Ran::Done || *again || !owed)
        return false;
    QRXSettingsMove::reached(QRXSettingsMove::WriteBeginning);
    *ran = run(Access::Write, QStringLiteral("BEGIN IMMEDIATE"));
    query->finish();
    if (*ran != Ran::Done)
        return false;
    const QRXSettingsMove::Follow follow = hold->take(storeNative, recordNative, storeDevice, storeInode, 0);
    if (follow == QRXSettingsMove::Follow::Same)
        return true;
    // A move began, or ended: looked at again, and waited for there.
    query->exec(QStringLiteral("ROLLBACK"));
    query->finish();
    if (follow == QRXSettingsMove::Follow::Moved)
        dropConnection();
    *again = true;
    return false;
}

QRXSettingsPrivate::Ran QRXSettingsPrivate::endWrite(Ran ran)
{
    if (ran == Ran::Done)
        ran = run(Access::Write, QStringLiteral("COMMIT"));
    if (ran != Ran::Done)
        query->exec(QStringLiteral("ROLLBACK"));
    query->finish();
    return ran;
}

// Before a write: where a move is owed, the record held shared until the
// write is done, so no move copies the store meanwhile; *moved where the
// store moved before (the connection let go, to open again), which the
// attempt-th time fails the write.
QRXSettingsPrivate::Ran QRXSettingsPrivate::holdForWrite(QRXSettingsMove::WriteHold* hold, int attempt, bool* moved)
{
    *moved = false;
    switch (hold->take(storeNative, recordNative, storeDevice, storeInode, lockWait(true))) {
    case QRXSettingsMove::Follow::Same:
        return Ran::Done;
    case QRXSettingsMove::Follow::Busy:
        return moveUnderWay();
    case QRXSettingsMove::Follow::Moved:
        break;
    }
    dropConnection();
    if (attempt >= MoveFollows)
        return movedUnderEachWrite();
    *moved = true;
    return Ran::Done;
}

// A write committed where no move was owed as it began: a move whose record
// was made meanwhile, where the connection was not seen (another pid
// namespace, another machine), may have copied the store before the write.
// Once no move is under way, true where the store moved away (the
// connection let go): the write is made again there, unless the new store
// holds it or the key was written there since. *ran: Busy where a move is
// under way past the wait.
bool QRXSettingsPrivate::followCommitted(Ran* ran)
{
    switch (QRXSettingsMove::following(storeNative, recordNative, storeDevice, storeInode, lockWait(true))) {
    case QRXSettingsMove::Follow::Same:
        return false;
    case QRXSettingsMove::Follow::Busy:
        *ran = moveUnderWay();
        return false;
    case QRXSettingsMove::Follow::Moved:
        break;
    }
    dropConnection();
    return true;
}

bool QRXSettings::OpenSettingFile()
{
    QRX_D(QRXSettings);
    if (d->opened)
        return true;

    using Ran = QRXSettingsPrivate::Ran;
    QString error;
    const Ran ran = d->connectStore(&error);
    d->heldAtOpening = ran == Ran::Busy;
    // On the GUI thread a store held by another program opens on what this
    // process knew of it; the connection is made at a later access, once the
    // store frees. Other threads have waited their full time already.
    if (ran == Ran::Done || (ran == Ran::Busy && onGuiThread() && knowsStore())) {
        d->opened = true;
        d->letGoIfReadOnly();
        return true;
    }
    if (ran == Ran::Busy) {
        logCritical(QStringLiteral("打开settings.dat失败"));
        logCritical(QStringLiteral("settings.dat: %1").arg(error));
    }
    return false;
}

QVariant QRXSettings::GetCustomValue(const QString& key)
{
    QRX_D(QRXSettings);
    if (!d->opened)
        return QVariant(false);

    // What this process wrote last wins over the store until it lands.
    QVariant result;
    if (knownValue(key, &result, true))
        return result;

    using Ran = QRXSettingsPrivate::Ran;
    using Access = QRXSettingsPrivate::Access;
    Known& k = known();
    quint64 since = 0;
    {
        QMutexLocker lock(&k.mutex);
        since = k.stamp;
    }
    Ran ran = d->current();
    if (ran == Ran::Done) {
        ran = d->run(Access::Read, QLatin1String(SelectSql), { key });
        if (ran == Ran::Done && d->query->next())
            result = d->query->value(0);
        d->query->finish();
        d->letGoIfReadOnly();
    }
    if (ran == Ran::Done) {
        QMutexLocker lock(&k.mutex);
        k.read(key, result, since);
    } else if (ran == Ran::Busy) {
        // A key this process never knew reads as missing, as a failed
        // statement always did.
        knownValue(key, &result);
    }
    return result;
}

bool QRXSettings::SetCustomValue(const QString& key, const QVariant& value)
{
    return qrx_d_func()->set(key, value, writeTime());
}

bool QRXSettingsPrivate::set(const QString& key, const QVariant& value, qint64 madeAt)
{
    if (!opened)
        return false;

    QString text = value.toString();
    if (text.isNull())
        text = QLatin1String(""); // stored as empty text, not NULL
    if (joinPending(key, text, madeAt))
        return true;
    const Ran ran = write(key, text, madeAt);
    letGoIfReadOnly();
    switch (ran) {
    case Ran::Done:
        return true;
    case Ran::Busy:
        // Held by another connection: the write lands once the store frees,
        // where an event loop carries it there.
        if (delayWrite(key, text, madeAt))
            return true;
        break;
    case Ran::Failed:
        break;
    }
    logRefusedWrite(key, failureReason);
    return false;
}

bool QRXSettings::SetValue(const QString& key, const QString& value)
{
    // The opening may wait for a held store: the write is made now.
    const qint64 madeAt = writeTime();
    QRX_D(QRXSettings);
    if (OpenSettingFile())
        return d->set(key, value, madeAt);
    return d->heldAtOpening && delayWrite(key, value, madeAt);
}

QString QRXSettings::SiteValue(const QString& key)
{
    if (!OpenSettingFile())
        return unopenedValue(key, firstWebSite(key));
    return GetCustomValue(key).toString();
}

bool QRXSettings::ResetDefaultSettingsData()
{
    if (!OpenSettingFile())
        return false;
    QList<WebSiteStruct> sites;
    if (!loadedWebSites(&sites)) {
        // Writing the defaults of a configuration that did not load would
        // blank every stored site.
        logCritical(QStringLiteral("settings.dat: the configuration is not loaded; defaults not reset"));
        return false;
    }

    bool result = true;
    if (isChineseSimplified())
        result = SetCustomValue(LanguageKey, QStringLiteral("zh_CN")) && result;

    QString firstPlatform;
    QString secondPlatform;
    QHash<QString, QString> values;
    for (const WebSiteStruct& site : qAsConst(sites)) {
        if (site.name == PlatformSiteKey && site.locale == SeedLocale)
            firstPlatform = site.value;
        else if (site.name == PlatformSiteKey && site.locale == SecondLocale)
            secondPlatform = site.value;
        else if (isOtherSiteKey(site.name))
            values.insert(site.name, site.value);
    }

    const QString stored = GetCustomValue(PlatformSiteKey).toString();
    if (stored.compare(firstPlatform, Qt::CaseInsensitive) != 0
        && stored.compare(secondPlatform, Qt::CaseInsensitive) != 0)
        result = SetCustomValue(PlatformSiteKey, firstPlatform) && result;

    for (const char* key : OtherSiteKeys)
        result = SetCustomValue(QLatin1String(key), values.value(QLatin1String(key))) && result;
    return result;
}

QString QRXSettings::GetOrbelLanguage()
{
    if (!OpenSettingFile())
        return unopenedValue(LanguageKey, QStringLiteral("zh_CN"));
    return GetCustomValue(LanguageKey).toString();
}

bool QRXSettings::SetOrbelLanguage(const QString& locale)
{
    return SetValue(LanguageKey, locale);
}

QString QRXSettings::GetOrbelHotkey()
{
    if (!OpenSettingFile())
        return unopenedValue(HotkeyKey, QStringLiteral("diagnostic"));
    return GetCustomValue(HotkeyKey).toString();
}

bool QRXSettings::SetOrbelHotkey(const QString& module)
{
    return SetValue(HotkeyKey, module);
}

#define QRX_SITE_ACCESSORS(Name, Key)                                                  \
    QString QRXSettings::GetOrbel##Name() { return SiteValue(QStringLiteral(Key)); } \
    bool QRXSettings::SetOrbel##Name(const QString& site) { return SetValue(QStringLiteral(Key), site); }

QRX_SITE_ACCESSORS(Site, "OrbelSite")
QRX_SITE_ACCESSORS(AutoDataSite, "OrbelAutoDataSite")
QRX_SITE_ACCESSORS(ForumSite, "OrbelForumSite")
QRX_SITE_ACCESSORS(ImgSite, "OrbelImageSite")
QRX_SITE_ACCESSORS(velmoSite, "OrbelvelmoSite")
QRX_SITE_ACCESSORS(velmoShopSite, "OrbelvelmoShopSite")
QRX_SITE_ACCESSORS(velmoMaintainSite, "OrbelvelmoMaintainSite")
QRX_SITE_ACCESSORS(ProductSite, "OrbelProductSite")
QRX_SITE_ACCESSORS(DownloadSite, "OrbelDownloadSite")
QRX_SITE_ACCESSORS(UserCenterSite, "OrbelUserCenterSite")
QRX_SITE_ACCESSORS(IMAttachmentSite, "OrbelIMAttachmentSite")

#undef QRX_SITE_ACCESSORS

QRXSettings::WIFI_RSSI QRXSettings::GetDataWiFiRssi()
{
    const QString text = OpenSettingFile() ? GetCustomValue(WiFiRssiKey).toString() : unopenedValue(WiFiRssiKey, QString());
    const int level = text.toInt(nullptr, 10);
    if (level < 0 || level > 5)
        return WIFI_RSSI_NONE;
    return static_cast<WIFI_RSSI>(level);
}

bool QRXSettings::SetDataWiFiRssi(WIFI_RSSI level)
{
    return SetValue(WiFiRssiKey, QString::number(int(level)));
}

bool QRXSettings::SeparateWebSite(const QString& site, QString& host, int& port)
{
    if (!site.contains(QLatin1Char(':'))) {
        host = site;
        port = 80;
        return true;
    }
    // Every part is optional, so the first match is at the start. A word
    // character is a letter, digit or mark of any script, or '_'; a digit is
    // any decimal digit.
    static const QRegularExpression expression(QStringLiteral("(?:[\\p{L}\\p{N}\\p{M}_]+://)?([^/^:]+)?(:\\d*)?"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = expression.match(QRXUtf16UnitsForMatching(site));
    const auto captured = [&](int group) {
        const int start = match.capturedStart(group);
        return start < 0 ? QString() : site.mid(start, match.capturedLength(group));
    };
    host = captured(1);
    const QString digits = captured(2).mid(1);
    port = digits.isEmpty() ? 80 : digits.toInt(nullptr, 10);
    return true;
}

QTextCodec* QRXSettings::GetEncoding(const QString& file)
{
    QFile f(WinPath::toNative(file));
    if (!f.open(QIODevice::ReadOnly)) {
        logCritical(QStringLiteral("读取配置文件 %1 出错 %2").arg(file, f.errorString()));
        f.close();
        return nullptr;
    }
    if (f.size() < 2)
        return nullptr;
    unsigned char b[4] = { 0, 0, 0, 0 };
    const QByteArray head = f.read(4);
    for (int i = 0; i < head.size(); ++i)
        b[i] = static_cast<unsigned char>(head.at(i));
    if (b[0] == 0xFE && b[1] == 0xFF)
        return QTextCodec::codecForName("UTF-16BE");
    if (b[0] == 0xFF && b[1] == 0xFE && b[2] != 0xFF)
        return QTextCodec::codecForName("UTF-16");
    if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return QTextCodec::codecForName("UTF-8");
    return nullptr;
}

int QRXSettings::GetValueOf(const QString& file, const QString& group, const QString& key)
{
    QTextCodec* codec = GetEncoding(file);
    QSettings* reader = new QSettings(WinPath::toNative(file), QSettings::IniFormat);
    if (codec)
        reader->setIniCodec(codec);
    reader->beginGroup(group);
    const int value = reader->value(key, 0).toString().toInt(nullptr, 10);
    reader->endGroup();
    delete reader;
    return value;
}

QString QRXSettings::GetStringOf(const QString& file, const QString& group, const QString& key)
{
    QTextCodec* codec = GetEncoding(file);
    QSettings* reader = new QSettings(WinPath::toNative(file), QSettings::IniFormat);
    if (codec)
        reader->setIniCodec(codec);
    reader->beginGroup(group);
    const QString value = reader->value(key).toString();
    reader->endGroup();
    delete reader;
    return value;
}
