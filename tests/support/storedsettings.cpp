#include "storedsettings.h"

#include "qrxsettings.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

namespace StoredSettings {

void put(const QString& key, const QVariant& value)
{
    QRXSettings s;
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

QStringList moveFilesIn(const QString& folder)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.startsWith(QLatin1String("settings.dat-move")) || name.startsWith(QLatin1String("settings.dat-fresh")))
            found.append(name);
    }
    return found;
}

} // namespace StoredSettings
