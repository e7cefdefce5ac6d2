#ifndef QRXSETTINGS_P_H
#define QRXSETTINGS_P_H

#include "qrxsettings.h"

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

    bool opened;
    QString connectionName;
    QSqlQuery* query;
    // The lock wait set on this object's connection, in ms.
    int busyTimeoutMs;

private:
    // Busy: another connection held the lock past this thread's wait.
    enum class Ran { Done, Failed, Busy };
    enum class Access { Read, Write };
    Ran run(Access access, const QString& sql, const QStringList& values = QStringList());
    Ran ensureTable();
    void dropConnection();
};

#endif
