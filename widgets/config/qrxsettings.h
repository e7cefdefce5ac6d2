#ifndef QRXSETTINGS_H
#define QRXSETTINGS_H

#include "qrxbaseobject.h"

#include <QString>
#include <QVariant>

class QRXSettingsPrivate;

// Key/value store over the SQLite file "settings.dat" in the install root,
// shared by every program of the suite. Each object has its own connection,
// made in the thread that first opens it.
class RXWIDGETS_EXPORT QRXSettings : public QRXBaseObject
{
public:
    QRXSettings();
    virtual ~QRXSettings();

    // Opens (and on first use creates) the store; true when it is open.
    bool OpenSettingFile();
    // The stored text of key; invalid when there is no row, a QVariant
    // holding false when the store is not open.
    QVariant GetCustomValue(const QString& key);
    // Stores the text form of value under key; false when not open or failed.
    bool SetCustomValue(const QString& key, const QVariant& value);

protected:
    explicit QRXSettings(QRXSettingsPrivate& dd);

private:
    QRX_DECLARE_PRIVATE(QRXSettings)
    Q_DISABLE_COPY(QRXSettings)
};

#endif
