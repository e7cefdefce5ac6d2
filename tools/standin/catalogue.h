#ifndef STANDIN_CATALOGUE_H
#define STANDIN_CATALOGUE_H

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// What the stand-in serves, read from its JSON data file (see README.md).
// Not thread-safe: the server guards it with its own lock.

struct Device {
    QString serialNo;
    QString productType;        // as the login page names it ("Tavro Jox", "TavroIV", ...)
    QString productConfigName;
    QString venderName;
    bool hasPdtState = false;
    int pdtState = 0;
    QString newSerialNo;        // non-empty: the next diagnostic query answers 664 with it
    QJsonObject vender;         // the library's vendor record (VenderDTO elements); empty: none
};

struct Account {
    QString userName;
    QString passwordMd5;        // 32 lower-case hex digits
    QString cc;
    QString token;
    QString email;
    bool hasServerTime = false;
    qint64 serverSystemTime = 0;
    bool reserved = false;
    QJsonObject profile;        // the user-profile fields, by element name
    QVector<Device> devices;
    int newMessageCount = 0;    // what the library's message service reports
    bool expired = false;       // the library's signed operations answer "login expired"
    int logins = 0;             // logins that issued a new token
};

struct SoftVersion {
    int versionDetailId = 0;
    QString versionNo;
    int lanId = 0;
    QJsonObject fields;         // further record elements (softExplain, fileSize, ...)
    QJsonObject package;        // how its package is built (downloads)
};

struct Software {
    int softId = 0;
    QJsonObject fields;         // softName, softPackageID, diagVehicleType, softApplicableArea, ...
    QStringList productTypes;   // empty: every device
    QStringList serialNos;      // empty: every device
    QVector<SoftVersion> versions; // newest first
};

struct MobileApp {
    int pdtType = 0;
    int lanId = 0;              // 0: any language
    int versionDetailId = 0;
    QString versionNo;
    QString softDescription;
    int forceUpgrade = 0;
    QJsonObject package;
};

struct Place {
    QString code;
    QString name;
    QVector<Place> children;
};

class Catalogue
{
public:
    static const char* defaultNamespace();

    // Reads the data; on failure returns false and says why in error.
    bool load(const QByteArray& json, QString* error);
    bool loadFile(const QString& path, QString* error);
    // Back to what the data file said (drops accounts made by sign-ups etc.).
    void restore();

    QString serviceNamespace() const { return m_namespace; }
    // The RC4 package key: the one given on the command line, else the data file's.
    QByteArray packageKey() const { return m_keyOverride.isEmpty() ? m_packageKey : m_keyOverride; }
    void setPackageKey(const QByteArray& key) { m_keyOverride = key; }
    QJsonObject oldWeb() const { return m_oldWeb; }

    Account* accountByName(const QString& nameOrEmail);
    Account* accountByCc(const QString& cc);
    Account* accountByEmail(const QString& email);
    Account& addAccount(const Account& account);
    QString nextCc() const;
    int nextUserId() const;

    // Software a device may see: product type and serial number filters.
    QVector<const Software*> diagnosticFor(const Device& device) const;
    QVector<const Software*> publicFor(const Device& device) const;
    const Software* diagnosticById(int softId) const;
    const MobileApp* mobileApp(int pdtType, int lanId, bool anyPdtType) const;

    // Version lookup by id, for downloads.
    const SoftVersion* diagnosticVersion(int versionDetailId, const Software** soft) const;
    const SoftVersion* publicVersion(int versionDetailId, const Software** soft) const;
    const MobileApp* mobileAppById(int versionDetailId) const;

    // Places of a language; null when the language is not in the data.
    const QVector<Place>* nations(const QString& language) const;

private:
    bool parse(const QJsonObject& root, QString* error);

    QByteArray m_source;
    QString m_namespace;
    QByteArray m_packageKey;
    QByteArray m_keyOverride;
    QJsonObject m_oldWeb;
    QList<Account> m_accounts; // QList: element addresses survive an append
    QVector<Software> m_diagnostic;
    QVector<Software> m_public;
    QVector<MobileApp> m_mobileApps;
    QMap<QString, QVector<Place>> m_places;
};

#endif
