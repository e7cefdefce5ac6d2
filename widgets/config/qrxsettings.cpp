#include "qrxsettings.h"
#include "qrxsettings_p.h"

#include "qrxglobalconfig.h"
#include "rootkeeper.h"
#include "systemlanguage.h"
#include "winpath.h"

#include <QAtomicPointer>
#include <QDebug>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const CreateTableSql = "CREATE TABLE setting_table (item varchar(50) PRIMARY KEY, dataValue TEXT)";
const char* const TableTestSql = "SELECT COUNT(*) FROM sqlite_master WHERE TYPE='table'AND Name='setting_table'";
const char* const SelectSql = "SELECT dataValue FROM setting_table WHERE item=?";
// One statement, so that two writers of one new key cannot both try to insert.
const char* const WriteSql = "INSERT OR REPLACE INTO setting_table (item, dataValue) VALUES(?, ?)";
const char* const InsertDefaultSql = "INSERT INTO setting_table VALUES(?, ?)";
// How long a statement waits for another connection's lock before failing.
const int BusyTimeoutMs = 10000;

// Until the configuration supplies the use-sites, a new table gets the rows
// that need no configuration.
QList<QRXSettingsPrivate::Row> builtinDefaultRows()
{
    const bool chinese = SystemLanguage::defaultLangId() == 0x0804;
    return { { QStringLiteral("OrbelLanguage"), chinese ? QStringLiteral("zh_CN") : QStringLiteral("en") },
             { QStringLiteral("OrbelHotkey"), QStringLiteral("diagnostic") } };
}

QAtomicPointer<void> g_rowsSource(nullptr);

void logCritical(const QString& text)
{
    qCritical().noquote() << text;
}

// settings.dat is created owner-only before SQLite sees it (an empty file
// is an empty database); an existing file is left as it is.
bool createOwnerOnly(const QString& path, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno == EEXIST)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

QRXSettingsPrivate::QRXSettingsPrivate()
    : opened(false)
    , query(nullptr)
{
}

QRXSettingsPrivate::~QRXSettingsPrivate()
{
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
}

void QRXSettingsPrivate::SetDefaultRowsSource(DefaultRowsSource source)
{
    g_rowsSource.storeRelease(reinterpret_cast<void*>(source));
}

QList<QRXSettingsPrivate::Row> QRXSettingsPrivate::DefaultRows()
{
    auto source = reinterpret_cast<DefaultRowsSource>(g_rowsSource.loadAcquire());
    return source ? source() : builtinDefaultRows();
}

QString QRXSettingsPrivate::SettingFilePath()
{
    Rootkeeper keeper;
    return WinPath::toNative(QRXGlobalConfig::CombinePath(keeper.GetRootDir(), QStringLiteral("settings.dat")));
}

bool QRXSettingsPrivate::SeedSettingTable(QSqlQuery* q)
{
    const QStringList creation = { QLatin1String(CreateTableSql) };
    for (const QString& sql : creation) {
        if (!q->exec(sql)) {
            q->finish();
            return false;
        }
    }
    q->prepare(QLatin1String(InsertDefaultSql));
    for (const Row& row : DefaultRows()) {
        q->bindValue(0, row.first);
        q->bindValue(1, row.second);
        q->exec(); // a failed default row leaves that key absent
    }
    q->finish();
    return true;
}

void QRXSettingsPrivate::dropConnection()
{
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

// The table test and the seeding run in one write transaction, so two
// programs creating the store at once neither fail nor seed twice.
bool QRXSettingsPrivate::ensureTable()
{
    auto tableCount = [this](bool* ok) {
        int count = 0;
        *ok = query->exec(QLatin1String(TableTestSql)) && query->next();
        if (*ok)
            count = query->value(0).toInt();
        query->finish();
        return count;
    };

    bool ok = false;
    if (tableCount(&ok) >= 1)
        return true;

    if (!query->exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        logCritical(QStringLiteral("settings.dat: %1").arg(query->lastError().text()));
        return false;
    }
    const int count = tableCount(&ok);
    bool seeded = ok && (count >= 1 || SeedSettingTable(query));
    if (!ok)
        logCritical(QStringLiteral("settings.dat: %1").arg(query->lastError().text()));
    if (seeded)
        seeded = query->exec(QStringLiteral("COMMIT"));
    if (!seeded)
        query->exec(QStringLiteral("ROLLBACK"));
    query->finish();
    return seeded;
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

bool QRXSettings::OpenSettingFile()
{
    QRX_D(QRXSettings);
    if (d->opened)
        return true;

    d->connectionName = QUuid::createUuid().toString();
    QString path;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connectionName);
        if (!db.isValid() || (db.driver() && db.driver()->lastError().type() == QSqlError::ConnectionError)) {
            logCritical(QStringLiteral("加载sqlite数据库驱动失败!"));
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(d->connectionName);
            return false;
        }

        path = QRXSettingsPrivate::SettingFilePath();
        QString error;
        if (!createOwnerOnly(path, &error)) {
            logCritical(QStringLiteral("打开settings.dat失败"));
            logCritical(QStringLiteral("settings.dat: %1: %2").arg(path, error));
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(d->connectionName);
            return false;
        }

        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
        if (!db.open()) {
            logCritical(QStringLiteral("打开settings.dat失败"));
            logCritical(QStringLiteral("settings.dat: %1: %2").arg(path, db.lastError().text()));
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(d->connectionName);
            return false;
        }
        d->query = new QSqlQuery(db);
    }

    // Durable writes are kept (SQLite's default); only the cache is sized.
    d->query->exec(QStringLiteral("PRAGMA cache_size=3000"));
    d->query->finish();

    if (!d->ensureTable()) {
        logCritical(QStringLiteral("在settings.dat中创建表单失败"));
        logCritical(QStringLiteral("settings.dat: %1").arg(path));
        d->dropConnection();
        return false;
    }

    d->opened = true;
    return true;
}

QVariant QRXSettings::GetCustomValue(const QString& key)
{
    QRX_D(QRXSettings);
    if (!d->opened)
        return QVariant(false);

    QVariant result;
    d->query->prepare(QLatin1String(SelectSql));
    d->query->bindValue(0, key);
    if (d->query->exec() && d->query->next())
        result = d->query->value(0);
    d->query->finish();
    return result;
}

bool QRXSettings::SetCustomValue(const QString& key, const QVariant& value)
{
    QRX_D(QRXSettings);
    if (!d->opened)
        return false;

    d->query->prepare(QLatin1String(WriteSql));
    d->query->bindValue(0, key);
    QString text = value.toString();
    if (text.isNull())
        text = QLatin1String(""); // stored as empty text, not NULL
    d->query->bindValue(1, text);
    const bool ok = d->query->exec();
    d->query->finish();
    return ok;
}
