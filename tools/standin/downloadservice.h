#ifndef STANDIN_DOWNLOADSERVICE_H
#define STANDIN_DOWNLOADSERVICE_H

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

class Catalogue;
class PackageStream;

// The three package downloads: checks "cc" and "sign", finds the package and
// builds it (once; built files are kept in a temporary folder), enciphered
// once per package and key when it goes out enciphered.
class DownloadService
{
public:
    // What a download request gets, before fault switches change it.
    struct Plan {
        int status = 200;
        QString code;        // the reply header "code"; null: none
        QString fileName;    // for "content-disposition"; null: none
        QString message;     // body of a refusal
        QString outcome;     // for the log
        QString account;
        QJsonObject spec;    // the package description
        QString cacheKey;
        bool encipher = false;
        QByteArray key;
        QString packagePath; // the file sent: the built package, or its cipher text with the trailer
        qint64 size = 0;     // bytes of the reply body
    };

    explicit DownloadService(Catalogue* catalogue);
    ~DownloadService();

    static QStringList paths();
    static QString operationOf(const QString& path);

    // Checks the request against the catalogue; the caller holds the lock
    // that guards the catalogue.
    Plan plan(const QString& op, const QString& cc, const QString& sign, const QMap<QString, QString>& params);
    // Builds the package of a plan whose code is "0" (and its cipher text);
    // fills path and size.
    bool build(Plan* plan, QString* error);
    std::shared_ptr<PackageStream> open(const Plan& plan);
    void clearCache();

private:
    static bool encipher(const QString& plainPath, const QString& cipherPath, const QByteArray& key, QString* error);

    Catalogue* m_catalogue;
    QTemporaryDir m_cache;
    std::mutex m_buildLock;
    QMap<QString, QString> m_built; // cache key (with the key's digest for cipher texts) -> file
    int m_generation = 0;
};

#endif
