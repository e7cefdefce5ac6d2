/*
 * Locates the package key's configuration file and turns its hexadecimal setting into key bytes.
 * configFilePath() gives the test-set path when one is stored, otherwise the program's
 * configuration file. load() reads the setting from that file with QSettings, hands the text to
 * fromHex(), and appends the file and setting name to whatever reason fromHex() reports.
 */
#include "cpackagekey.h"

#include "programconfig.h"

#include <QFileInfo>
#include <QMutex>
#include <QSettings>

namespace {
// Guards g_overridePath, which a test may set from one thread while another thread loads the key.
QMutex g_lock;
QString g_overridePath;
}

const char* const CPackageKey::SettingKey = "/download/packageKey";

QString CPackageKey::configFilePath()
{
    {
        // The override is copied under the lock, and the lock is released before falling back to
        // programConfigFile().
        QMutexLocker lock(&g_lock);
        if (!g_overridePath.isEmpty())
            return g_overridePath;
    }
    return programConfigFile();
}

void CPackageKey::setConfigFilePath(const QString& path)
{
    QMutexLocker lock(&g_lock);
    g_overridePath = path;
}

bool CPackageKey::fromHex(const QString& text, QByteArray* key, QString* error)
{
    const QString hex = text.trimmed();
    if (hex.isEmpty()) {
        if (error)
            *error = QStringLiteral("the package key is empty");
        return false;
    }
    if (hex.size() % 2 != 0) {
        if (error)
            *error = QStringLiteral("the package key has an odd number of hexadecimal digits");
        return false;
    }
    // Every character is checked first, because QByteArray::fromHex skips characters it cannot
    // read instead of failing.
    for (const QChar c : hex) {
        const ushort u = c.unicode();
        const bool digit = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!digit) {
            if (error)
                *error = QStringLiteral("the package key is not hexadecimal text");
            return false;
        }
    }
    // The key is a C string to the cipher (and to the server): it ends at
    // its first zero byte.
    QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    // For example, "ab00cd" decodes to three bytes and is cut to one, 0xab; "00ff" is cut to
    // nothing and refused below.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("the package key is empty: it starts with a zero byte");
        return false;
    }
    if (key)
        *key = bytes;
    return true;
}

bool CPackageKey::load(QByteArray* key, QString* error)
{
    const QString path = configFilePath();
    const QString where = QStringLiteral(" (setting \"%1\" of %2)").arg(QLatin1String(SettingKey), path);
    // A missing file is caught here, because QSettings reports no error for a file that does not
    // exist and simply yields no values.
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("the package key is missing: no configuration file") + where;
        return false;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        if (error)
            *error = QStringLiteral("the package key cannot be read: the configuration file is unreadable") + where;
        return false;
    }
    const QVariant value = ini.value(QLatin1String(SettingKey));
    if (!value.isValid()) {
        if (error)
            *error = QStringLiteral("the package key is missing") + where;
        return false;
    }
    // A value holding a comma reads back as a list; that is no key either.
    if (value.type() != QVariant::String) {
        if (error)
            *error = QStringLiteral("the package key is not hexadecimal text") + where;
        return false;
    }
    QString why;
    if (!fromHex(value.toString(), key, &why)) {
        if (error)
            *error = why + where;
        return false;
    }
    return true;
}
