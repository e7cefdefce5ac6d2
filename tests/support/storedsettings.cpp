#include "storedsettings.h"

#include "qrxsettings.h"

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

} // namespace StoredSettings
