/*
 * Answers package downloads in two steps. plan checks a request and decides what to send: the cc
 * must name an account, the sign must match, the id must be numeric, and a diagnostic serial
 * number must be registered. It then picks the version's package spec, filling in default files
 * when the spec gives none, and hashes the spec into a cache key. build then makes the file once
 * per cache key in a temporary folder and, when asked, makes an RC4-enciphered copy once per key.
 * Both steps share the path map and counter under m_buildLock. open wraps the finished file in a
 * stream, so calls go plan, build, open.
 */
#include "downloadservice.h"

#include "catalogue.h"
#include "packagebuilder.h"
#include "packagestream.h"
#include "rc4.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

struct PathInfo {
    const char* op;
    const char* path;
};

// Maps each operation name to the request path it is served at; paths and operationOf both read
// this table.
const PathInfo kPaths[] = {
    {"downloadDiagSoftWs", "/jox/mobile/softCenter/downloadDiagSoftWs.action"},
    {"downloadPublicSoftWs", "/jox/mobile/softCenter/downloadPublicSoftWs.action"},
    {"downloadPhoneSoftWs", "/mobile/softCenter/downloadPhoneSoftWs.action"},
};

QString md5Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// The suffix of a diagnostic version's "INI_" file, by service language id.
QString languageSuffix(int lanId)
{
    static const QMap<int, QString> suffixes{
        {1002, "CN"}, {1001, "EN"}, {221, "HK"}, {1, "DE"}, {2, "JP"}, {1003, "IT"}, {3, "RU"}, {4, "FR"},
        {5, "ES"}, {6, "PT"}, {7, "PL"}, {8, "TR"}, {9, "NL"}, {10, "EL"}, {11, "HU"}, {12, "AR"},
        {13, "DA"}, {14, "KO"}, {15, "FA"}, {16, "RO"}, {17, "SR"}, {18, "FI"}, {19, "SV"}, {20, "CS"}};
    return suffixes.value(lanId);
}

QJsonObject textFile(const QString& name, const QString& text)
{
    return QJsonObject{{"name", name}, {"text", text}};
}

} // namespace

DownloadService::DownloadService(Catalogue* catalogue)
    : m_catalogue(catalogue)
    , m_cache(QDir::tempPath() + "/standin-packages-XXXXXX")
{
}

DownloadService::~DownloadService() = default;

QStringList DownloadService::paths()
{
    QStringList out;
    for (const PathInfo& p : kPaths)
        out << QString::fromLatin1(p.path);
    return out;
}

// An unknown path gives a null string.
QString DownloadService::operationOf(const QString& path)
{
    for (const PathInfo& p : kPaths)
        if (path == QLatin1String(p.path))
            return QString::fromLatin1(p.op);
    return QString();
}

DownloadService::Plan DownloadService::plan(const QString& op, const QString& cc, const QString& sign,
                                            const QMap<QString, QString>& params)
{
    Plan p;
    // A code of "-1" is reported as refused and any other as no package; the returned Plan carries
    // the code, the message and the summary.
    auto refuse = [&p](const QString& code, const QString& why) {
        p.code = code;
        p.message = why;
        p.outcome = (code == "-1" ? "refused: " : "no package: ") + why;
        return p;
    };

    bool ok = false;
    const QString idText = params.value("versionDetailId");
    // Whether the id is numeric is checked only after the sign, because the sign covers the id
    // text exactly as it was sent.
    const int versionDetailId = idText.toInt(&ok);
    const bool diag = op == "downloadDiagSoftWs";
    const QString serialNo = params.value("serialNo");

    // A null cc means the header was absent; an empty but present cc is still looked up.
    Account* account = cc.isNull() ? nullptr : m_catalogue->accountByCc(cc);
    if (!account)
        return refuse("-1", cc.isNull() ? "no cc header" : "unknown cc " + cc);
    p.account = account->userName;
    // The sign covers the serial number (diagnostic only), the id as sent, and the token.
    const QString expected = md5Hex((diag ? serialNo : QString()) + idText + account->token);
    if (sign != expected)
        return refuse("-1", "bad sign");
    if (!ok)
        return refuse("1", "versionDetailId is not a number");

    QJsonObject spec;
    QString defaultName;
    if (op == "downloadPhoneSoftWs") {
        const MobileApp* app = m_catalogue->mobileAppById(versionDetailId);
        if (!app)
            return refuse("1", "no mobile application " + idText);
        spec = app->package;
        defaultName = "TavroMirun_" + app->versionNo + ".apk";
        // Default contents are used only when the spec has neither "files" nor "raw".
        if (!spec.contains("files") && !spec.contains("raw"))
            spec.insert("files", QJsonArray{textFile("AndroidManifest.xml", "<manifest version=\"" + app->versionNo + "\"/>\n"),
                                            textFile("classes.dex", "stand-in mobile application " + app->versionNo + "\n")});
    } else {
        if (diag) {
            const Device* device = nullptr;
            for (const Device& d : account->devices)
                if (d.serialNo == serialNo)
                    device = &d;
            if (!device)
                return refuse("1", "serial number " + serialNo + " is not registered to the account");
        }
        const Software* soft = nullptr;
        const SoftVersion* version = diag ? m_catalogue->diagnosticVersion(versionDetailId, &soft)
                                          : m_catalogue->publicVersion(versionDetailId, &soft);
        if (!version)
            return refuse("1", "no package " + idText);
        spec = version->package;
        // Without softPackageID the soft id is used: soft id 7 with version "1.0" gives
        // "7_1.0.zip".
        const QString packageId = soft->fields.value("softPackageID").toString(QString::number(soft->softId));
        defaultName = packageId + "_" + version->versionNo + ".zip";
        if (!spec.contains("files") && !spec.contains("raw")) {
            const QString ini = "[Info]\r\nVersion=" + version->versionNo + "\r\n";
            if (diag)
                spec.insert("files", QJsonArray{
                    textFile(version->versionNo + "/INI_" + languageSuffix(version->lanId), ini),
                    textFile(version->versionNo + "/" + packageId + ".dat", "stand-in diagnostic data " + packageId + "\r\n")});
            else
                spec.insert("files", QJsonArray{textFile(packageId + "/Configure/Download/DOWNLOAD.ini", ini),
                                                textFile(packageId + "/readme.txt", "stand-in public software " + packageId + "\r\n")});
        }
    }
    p.code = "0";
    p.spec = spec;
    // A "fileName" in the spec overrides the name built above.
    p.fileName = spec.value("fileName").toString(defaultName);
    p.encipher = spec.value("cipher").toString() == "rc4";
    p.key = m_catalogue->packageKey();
    // QJsonObject keeps its keys sorted, so equal specs give the same compact text and share one
    // cache entry.
    p.cacheKey = QString::fromLatin1(
        QCryptographicHash::hash(QJsonDocument(spec).toJson(QJsonDocument::Compact), QCryptographicHash::Md5).toHex());
    return p;
}

bool DownloadService::build(Plan* plan, QString* error)
{
    // Checked before taking the lock, so a missing key fails without building anything.
    if (plan->encipher && plan->key.isEmpty()) {
        *error = "no package key: give --config with /download/packageKey, or \"packageKey\" in the data";
        return false;
    }
    // The lock covers the lookup, the counter and the build, so two requests for one spec build it
    // only once.
    std::lock_guard<std::mutex> lock(m_buildLock);
    QString path = m_built.value(plan->cacheKey);
    // A cached path whose file has since been deleted is built again.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        if (!m_cache.isValid()) {
            *error = "no temporary folder for packages";
            return false;
        }
        // The counter gives a rebuilt package a new name, so it never reuses the old path.
        path = m_cache.filePath(QString("%1-%2.pkg").arg(plan->cacheKey).arg(++m_generation));
        if (!PackageBuilder::build(plan->spec, path, error)) {
            QFile::remove(path);
            return false;
        }
        m_built.insert(plan->cacheKey, path);
    }
    if (plan->encipher) {
        // Enciphered once per package and key, so that a reply only reads a file.
        const QString cipherKey = plan->cacheKey + "-rc4-"
            + QString::fromLatin1(QCryptographicHash::hash(plan->key, QCryptographicHash::Md5).toHex());
        QString cipherPath = m_built.value(cipherKey);
        if (cipherPath.isEmpty() || !QFileInfo::exists(cipherPath)) {
            cipherPath = m_cache.filePath(QString("%1-%2.rc4").arg(plan->cacheKey).arg(++m_generation));
            if (!encipher(path, cipherPath, plan->key, error)) {
                QFile::remove(cipherPath);
                return false;
            }
            m_built.insert(cipherKey, cipherPath);
        }
        path = cipherPath;
    }
    plan->packagePath = path;
    plan->size = QFileInfo(path).size();
    return true;
}

bool DownloadService::encipher(const QString& plainPath, const QString& cipherPath, const QByteArray& key,
                               QString* error)
{
    QFile in(plainPath);
    QFile out(cipherPath);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *error = "cannot read " + plainPath + ": " + in.errorString();
        return false;
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = "cannot write " + cipherPath + ": " + out.errorString();
        return false;
    }
    Rc4 rc4(key);
    // Reads in 1 MiB chunks; the cipher state carries over from chunk to chunk, so the output does
    // not depend on the chunk size.
    QByteArray buffer(1 << 20, '\0');
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            *error = "cannot read " + plainPath + ": " + in.errorString();
            return false;
        }
        if (n == 0)
            break;
        rc4.apply(buffer.data(), n);
        if (out.write(buffer.constData(), n) != n) {
            *error = "cannot write " + cipherPath + ": " + out.errorString();
            return false;
        }
    }
    // Writes six bytes: the string without its terminating null.
    static const char trailer[] = "JOXENC";
    if (out.write(trailer, 6) != 6) {
        *error = "cannot write " + cipherPath + ": " + out.errorString();
        return false;
    }
    return true;
}

std::shared_ptr<PackageStream> DownloadService::open(const Plan& plan)
{
    // Returns null when the file cannot be opened, for example after clearCache has removed it.
    auto stream = std::make_shared<PackageStream>(plan.packagePath);
    if (!stream->open())
        return nullptr;
    return stream;
}

// Removes plain and enciphered files alike, since both are in the map.
void DownloadService::clearCache()
{
    std::lock_guard<std::mutex> lock(m_buildLock);
    for (const QString& path : m_built)
        QFile::remove(path);
    m_built.clear();
}
