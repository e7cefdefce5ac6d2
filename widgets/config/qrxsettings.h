#ifndef QRXSETTINGS_H
#define QRXSETTINGS_H

#include "qrxbaseobject.h"

#include <QString>
#include <QVariant>

class QTextCodec;
class QRXSettingsPrivate;

// Key/value store over the SQLite file "settings.dat" in the install root,
// shared by every program of the suite. Each object has its own connection,
// made in the thread that first opens it.
class RXWIDGETS_EXPORT QRXSettings : public QRXBaseObject
{
public:
    // Wi-Fi signal level, stored under "WiFiRssi" as decimal text.
    enum WIFI_RSSI {
        WIFI_RSSI_NONE = 0,
        WIFI_RSSI_1 = 1,
        WIFI_RSSI_2 = 2,
        WIFI_RSSI_3 = 3,
        WIFI_RSSI_4 = 4,
        WIFI_RSSI_5 = 5
    };

    QRXSettings();
    virtual ~QRXSettings();

    // Opens (and on first use creates) the store; true when it is open. On
    // the GUI thread a store that another program holds opens too once this
    // process has read it before: reads then answer what it last knew.
    bool OpenSettingFile();
    // The stored text of key; invalid when there is no row, a QVariant
    // holding false when the store is not open. While the store is held it
    // is what this process last wrote or read of key.
    QVariant GetCustomValue(const QString& key);
    // Stores the text form of value under key; false when not open or failed.
    // In a GUI application a value the held store cannot take now is kept and
    // written once it frees (true): reads in this process see it meanwhile.
    bool SetCustomValue(const QString& key, const QVariant& value);

    // Writes the language (on a Simplified-Chinese system only) and the
    // site defaults of the configuration again; a stored platform site that
    // is one of the two configured ones is kept. False when the store cannot
    // be opened, the configuration is not loaded, or any write failed.
    bool ResetDefaultSettingsData();

    // Typed accessors. Each opens the store itself; a getter whose store
    // cannot be opened answers a value still to be written, else the
    // configured default; a missing key the empty text. A setter answers
    // false when the store cannot be opened, unless it was only held and the
    // value is kept for it.
    QString GetOrbelLanguage();
    bool SetOrbelLanguage(const QString& locale);
    QString GetOrbelHotkey();
    bool SetOrbelHotkey(const QString& module);
    QString GetOrbelSite();
    bool SetOrbelSite(const QString& site);
    QString GetOrbelAutoDataSite();
    bool SetOrbelAutoDataSite(const QString& site);
    QString GetOrbelForumSite();
    bool SetOrbelForumSite(const QString& site);
    QString GetOrbelImgSite();
    bool SetOrbelImgSite(const QString& site);
    QString GetOrbelvelmoSite();
    bool SetOrbelvelmoSite(const QString& site);
    QString GetOrbelvelmoShopSite();
    bool SetOrbelvelmoShopSite(const QString& site);
    QString GetOrbelvelmoMaintainSite();
    bool SetOrbelvelmoMaintainSite(const QString& site);
    QString GetOrbelProductSite();
    bool SetOrbelProductSite(const QString& site);
    QString GetOrbelDownloadSite();
    bool SetOrbelDownloadSite(const QString& site);
    QString GetOrbelUserCenterSite();
    bool SetOrbelUserCenterSite(const QString& site);
    QString GetOrbelIMAttachmentSite();
    bool SetOrbelIMAttachmentSite(const QString& site);

    // 0 when nothing usable is stored or the store cannot be opened.
    WIFI_RSSI GetDataWiFiRssi();
    bool SetDataWiFiRssi(WIFI_RSSI level);

    // Host and port of a site text ("host", "host:port", with or without a
    // scheme and a path); port 80 when none is written. Always true.
    static bool SeparateWebSite(const QString& site, QString& host, int& port);

    // INI readers; they know nothing of the store. The file is a Windows
    // path as the suite writes it ("C:\Version.txt").
    // The codec named by the file's byte-order mark; null when none.
    static QTextCodec* GetEncoding(const QString& file);
    // key of group as an integer; 0 when missing or not a number.
    static int GetValueOf(const QString& file, const QString& group, const QString& key);
    // key of group as text; empty when missing.
    static QString GetStringOf(const QString& file, const QString& group, const QString& key);

protected:
    explicit QRXSettings(QRXSettingsPrivate& dd);

private:
    QString SiteValue(const QString& key);
    bool SetValue(const QString& key, const QString& value);

    QRX_DECLARE_PRIVATE(QRXSettings)
    Q_DISABLE_COPY(QRXSettings)
};

#endif
