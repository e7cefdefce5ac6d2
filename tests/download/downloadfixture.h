#ifndef DOWNLOADFIXTURE_H
#define DOWNLOADFIXTURE_H

#include "cpackagekey.h"
#include "cudisksearch.h"
#include "currentvalues.h"
#include "downloadtiming.h"
#include "fixedtext.h"
#include "qrxsettings.h"
#include "qthreaddownload.h"
#include "removabledrives.h"
#include "softitem.h"
#include "standinprocess.h"
#include "tempinstallroot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

// What the download tests share: a catalogue the stand-in serves, a fresh
// install root with a fake USB disk, and a recorder of the worker's reports.
namespace DownloadFixture {

inline QString packageKeyHex()
{
    return QStringLiteral("6b65792d666f722d7465737473ff80fe");
}

inline QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}

inline QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

struct ZipEntry
{
    QByteArray name;
    QByteArray data;
    bool badCrc = false;
};

// A stored (uncompressed) zip written by hand, so a test can break it.
inline QByteArray storedZip(const QList<ZipEntry>& entries)
{
    QByteArray out;
    QByteArray central;
    for (const ZipEntry& e : entries) {
        quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()), uInt(e.data.size())));
        if (e.badCrc)
            crc ^= 0x5a5a5a5a;
        const int offset = out.size();
        QByteArray common = le16(20) + le16(0) + le16(0) + le16(0) + le16(0x21) + le32(crc) + le32(quint32(e.data.size()))
                            + le32(quint32(e.data.size())) + le16(e.name.size()) + le16(0);
        out += le32(0x04034b50) + common + e.name + e.data;
        central += le32(0x02014b50) + le16(20) + common + le16(0) + le16(0) + le16(0) + le32(0) + le32(quint32(offset))
                   + e.name;
    }
    const int cdOffset = out.size();
    out += central;
    out += le32(0x06054b50) + le16(0) + le16(0) + le16(entries.size()) + le16(entries.size())
           + le32(quint32(central.size())) + le32(quint32(cdOffset)) + le16(0);
    return out;
}

inline QByteArray le64(quint64 v)
{
    QByteArray b(8, '\0');
    qToLittleEndian<quint64>(v, b.data());
    return b;
}

// One stored entry whose end record declares `declared` entries: through a
// zip64 end record and its locator, or in the plain end record (below
// 65535).
inline QByteArray declaringEntries(quint64 declared, bool zip64 = true)
{
    QByteArray zip = storedZip({ { "one.txt", "the only entry" } });
    const int cdSize = 46 + 7;
    const int cdOffset = zip.size() - 22 - cdSize;
    zip.chop(22);
    if (!zip64) {
        return zip + le32(0x06054b50) + le16(0) + le16(0) + le16(int(declared)) + le16(int(declared))
               + le32(quint32(cdSize)) + le32(quint32(cdOffset)) + le16(0);
    }
    const quint64 record = quint64(zip.size());
    zip += le32(0x06064b50) + le64(44) + le16(45) + le16(45) + le32(0) + le32(0) + le64(declared) + le64(declared)
           + le64(quint64(cdSize)) + le64(quint64(cdOffset));
    zip += le32(0x07064b50) + le32(0) + le64(record) + le32(1);
    zip += le32(0x06054b50) + le16(0xffff) + le16(0xffff) + le16(0xffff) + le16(0xffff) + le32(0xffffffff)
           + le32(0xffffffff) + le16(0);
    return zip;
}

// The stand-in's form of a package given as bytes.
inline QJsonObject rawPackage(const QString& fileName, const QByteArray& bytes)
{
    return QJsonObject{ { "fileName", fileName }, { "raw", QString::fromLatin1(bytes.toBase64()) } };
}

// A zip that fails its installation (its second entry fails its CRC); tag
// makes each one's bytes its own.
inline QByteArray failingZip(const QByteArray& tag)
{
    return storedZip({ { "Failing/" + tag + ".txt", tag }, { "Failing/bad.dat", QByteArray(300, 'f'), true } });
}

// Whether a report or log line carries a control character (a terminal
// escape, a forged line break) instead of its escaped form.
inline bool hasControl(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// A server name of 244 characters.
inline QString longPackageName()
{
    return QString(240, QLatin1Char('L')) + QStringLiteral(".zip");
}

// Account alice (cc 5001) with the TavroIV device SN-IV1.
// Diagnostic 101 BMW (vehicle type 1, area 1): version V2.00, id 1100.
// Public: 201 ToolBox plain (2100), 202 Cipher enciphered (2200), 203 Broken
// (2300, a zip whose second entry fails its CRC), 204 Runner (2400, a
// command line), 205 Big (2500, 48 KiB that do not compress), 206 BadDiag
// as diagnostic 102 (1200: the version layout, second entry broken), 208
// Tail (2800, a command line whose last bytes happen to be "JOXENC"), 221
// HugeCount (4100, one entry, a zip64 end record declaring 0x7FFFFFFE),
// three packages the server names "keep.zip": 222 KeepA (4200) and 223
// KeepB (4300) that fail, 224 KeepGood (4400) that installs; 225 Long
// (4500, a failing one with a name of 244 characters).
inline QJsonObject data()
{
    const QByteArray broken = storedZip({ { "Broken/Configure/Download/DOWNLOAD.ini", "[Info]\r\nVersion=V1.0\r\n" },
                                          { "Broken/data.bin", QByteArray(3000, 'x'), true } });
    const QByteArray badDiag = storedZip({ { "V3.00/INI_EN", "[Info]\r\nVersion=V3.00\r\n" },
                                           { "V3.00/BAD.dat", QByteArray(3000, 'y'), true } });
    QJsonObject root = QJsonDocument::fromJson(R"({
  "accounts": [
    {"userName": "alice", "password": "secret1", "cc": "5001", "token": "tok-alice", "email": "alice@x.example",
     "devices": [{"serialNo": "SN-IV1", "productType": "TavroIV"}, {"serialNo": "SN-M1", "productType": "Tavro Mirun"}]}
  ],
  "software": {
    "diagnostic": [
      {"softId": 101, "softName": "BMW", "softPackageID": "BMW", "diagVehicleType": "1", "softApplicableArea": "1",
       "versions": [{"versionDetailId": 1100, "versionNo": "V2.00", "lanId": 1001}]},
      {"softId": 102, "softName": "BadDiag", "softPackageID": "BAD", "diagVehicleType": "1", "softApplicableArea": "1",
       "versions": [{"versionDetailId": 1200, "versionNo": "V3.00", "lanId": 1001, "package": {}}]}],
    "public": [
      {"softId": 201, "softName": "ToolBox", "softPackageID": "ToolBox",
       "versions": [{"versionDetailId": 2100, "versionNo": "V1.0", "lanId": 1001}]},
      {"softId": 202, "softName": "Cipher", "softPackageID": "Cipher",
       "versions": [{"versionDetailId": 2200, "versionNo": "V2.1", "lanId": 1001, "package": {"cipher": "rc4"}}]},
      {"softId": 203, "softName": "Broken", "softPackageID": "Broken",
       "versions": [{"versionDetailId": 2300, "versionNo": "V1.0", "lanId": 1001, "package": {}}]},
      {"softId": 204, "softName": "Runner", "softPackageID": "Runner",
       "versions": [{"versionDetailId": 2400, "versionNo": "V1.0", "lanId": 1001,
                     "package": {"fileName": "runner.bin", "raw": "IyEvYmluL3NoCmV4aXQgMAo="}}]},
      {"softId": 208, "softName": "Tail", "softPackageID": "Tail",
       "versions": [{"versionDetailId": 2800, "versionNo": "V1.0", "lanId": 1001,
                     "package": {"fileName": "tail.bin", "raw": "IyEvYmluL3NoCmV4aXQgMAojSk9YRU5D"}}]},
      {"softId": 205, "softName": "Big", "softPackageID": "Big",
       "versions": [{"versionDetailId": 2500, "versionNo": "V1.0", "lanId": 1001,
                     "package": {"method": "store", "files": [{"name": "Big/data.bin", "size": 49152, "fill": "random"}]}}]},
      {"softId": 207, "softName": "Diagnostic", "softPackageID": "Diagnostic",
       "versions": [{"versionDetailId": 2700, "versionNo": "V3.12", "lanId": 1001,
                     "package": {"files": [{"name": "Diagnostic/Configure/Download/DOWNLOAD.ini", "text": "[Info]\r\nVersion=V3.12\r\n"},
                                           {"name": "Diagnostic/bin/tool.txt", "text": "tool"},
                                           {"name": "Diagnostic/Vehicles/Download/cache.txt", "text": "cache"}]}}]}],
    "mobileApps": [{"pdtType": 215, "versionNo": "2.0.0", "versionDetailId": 901}]
  }
})").object();
    // The two broken packages as raw bytes.
    QJsonObject software = root.value("software").toObject();
    QJsonArray pub = software.value("public").toArray();
    QJsonObject b = pub[2].toObject();
    QJsonArray bv = b.value("versions").toArray();
    QJsonObject bv0 = bv[0].toObject();
    bv0.insert("package", rawPackage("broken.zip", broken));
    bv[0] = bv0;
    b.insert("versions", bv);
    pub[2] = b;
    software.insert("public", pub);
    QJsonArray diag = software.value("diagnostic").toArray();
    QJsonObject d = diag[1].toObject();
    QJsonArray dv = d.value("versions").toArray();
    QJsonObject dv0 = dv[0].toObject();
    dv0.insert("package", rawPackage("bad.zip", badDiag));
    dv[0] = dv0;
    d.insert("versions", dv);
    diag[1] = d;
    software.insert("diagnostic", diag);
    // The crafted ones.
    const struct {
        int softId;
        const char* name;
        int versionDetailId;
        QJsonObject package;
    } crafted[] = {
        { 221, "HugeCount", 4100, rawPackage("huge.zip", declaringEntries(0x7FFFFFFE)) },
        { 222, "KeepA", 4200, rawPackage("keep.zip", failingZip("A")) },
        { 223, "KeepB", 4300, rawPackage("keep.zip", failingZip("B")) },
        { 224, "KeepGood", 4400, rawPackage("keep.zip", storedZip({ { "KeepGood/good.txt", "good" } })) },
        { 225, "Long", 4500, rawPackage(longPackageName(), failingZip("L")) },
    };
    for (const auto& c : crafted) {
        const QJsonObject version{ { "versionDetailId", c.versionDetailId }, { "versionNo", "V1.0" }, { "lanId", 1001 },
                                   { "package", c.package } };
        pub.append(QJsonObject{ { "softId", c.softId }, { "softName", c.name }, { "softPackageID", c.name },
                                { "versions", QJsonArray{ version } } });
    }
    software.insert("public", pub);
    root.insert("software", software);
    return root;
}

inline SoftItem task(int softId, const QString& name, const QString& packageId, const QString& version,
                     int versionDetailId, int type, const QString& vehicleType = QString(),
                     const QString& area = QString())
{
    SoftItem t;
    t.softId = softId;
    FixedText::set(t.softName, name);
    FixedText::set(t.softPackageID, packageId);
    FixedText::set(t.upgradeVersion, version);
    FixedText::set(t.topVersion, version);
    t.versionDetailId = versionDetailId;
    t.type = type;
    t.lang = 1001;
    FixedText::set(t.diagVehicleType, vehicleType);
    FixedText::set(t.softApplicableArea, area);
    return t;
}

inline SoftItem bmw() { return task(101, "BMW", "BMW", "V2.00", 1100, 1, "1", "1"); }
inline SoftItem badDiag() { return task(102, "BadDiag", "BAD", "V3.00", 1200, 1, "1", "1"); }
inline SoftItem toolBox() { return task(201, "ToolBox", "ToolBox", "V1.0", 2100, 2); }
inline SoftItem cipher() { return task(202, "Cipher", "Cipher", "V2.1", 2200, 2); }
inline SoftItem broken() { return task(203, "Broken", "Broken", "V1.0", 2300, 2); }
inline SoftItem runner() { return task(204, "Runner", "Runner", "V1.0", 2400, 3); }
inline SoftItem tailRunner() { return task(208, "Tail", "Tail", "V1.0", 2800, 3); }
inline SoftItem big() { return task(205, "Big", "Big", "V1.0", 2500, 2); }
inline SoftItem diagnosticProgram() { return task(207, "Diagnostic", "Diagnostic", "V3.12", 2700, 2); }
inline SoftItem hugeCount() { return task(221, "HugeCount", "HugeCount", "V1.0", 4100, 2); }
inline SoftItem keepA() { return task(222, "KeepA", "KeepA", "V1.0", 4200, 2); }
inline SoftItem keepB() { return task(223, "KeepB", "KeepB", "V1.0", 4300, 2); }
inline SoftItem keepGood() { return task(224, "KeepGood", "KeepGood", "V1.0", 4400, 2); }
inline SoftItem longNamed() { return task(225, "Long", "Long", "V1.0", 4500, 2); }

// One test's world: install root, USB disk, site, key, device, timing.
class Environment
{
public:
    static const int StepMs = 10000;

    explicit Environment(quint16 port)
    {
        const QString usbPath = m_usb.path();
        qputenv("TAVRO_REMOVABLE_DRIVES", QFile::encodeName(usbPath));
        theUDiskSearch.searchUDisks();
        RemovableDrives::setFreeSpaceHook(RemovableDrives::FreeSpaceHook());
        QRXSettings store;
        store.OpenSettingFile();
        store.SetCustomValue(QStringLiteral("OrbelDownloadSite"), QStringLiteral("127.0.0.1:%1").arg(port));
        const QString config = m_root.filePath(QStringLiteral("config.ini"));
        QFile f(config);
        f.open(QIODevice::WriteOnly);
        f.write("[download]\npackageKey=" + packageKeyHex().toLatin1() + "\n");
        f.close();
        CPackageKey::setConfigFilePath(config);
        currentProductType = 3;
        currentSerialNo = QStringLiteral("SN-IV1");
        // A silent step far longer than any pause a healthy transfer makes on
        // a loaded machine (the stand-in and this process starved of the CPU
        // for seconds): only a server that stays silent stalls. Tests of a
        // stall make the server silent for far longer than two steps.
        DownloadTiming::set(StepMs, 20);
    }
    ~Environment()
    {
        RemovableDrives::setFreeSpaceHook(RemovableDrives::FreeSpaceHook());
        CPackageKey::setConfigFilePath(QString());
        DownloadTiming::restoreDefaults();
        qunsetenv("TAVRO_REMOVABLE_DRIVES");
        theUDiskSearch.searchUDisks();
    }

    // The USB disk with freeMB MB of room, or gone when freeMB is negative.
    void setUsbRoom(int freeMB) const
    {
        if (freeMB < 0) {
            qputenv("TAVRO_REMOVABLE_DRIVES", QFile::encodeName(usb() + QStringLiteral("/gone")));
            return;
        }
        RemovableDrives::setFreeSpaceHook([freeMB](const QString&, quint64* bytes) {
            *bytes = quint64(freeMB) * 1024 * 1024;
            return true;
        });
    }

    // The USB disk is the folder path (made here), below the fixture's one.
    void moveUsbTo(const QString& path) const
    {
        QDir().mkpath(path);
        qputenv("TAVRO_REMOVABLE_DRIVES", QFile::encodeName(path));
        theUDiskSearch.searchUDisks();
    }

    QString root() const { return m_root.path(); }
    QString usb() const { return m_usb.path(); }
    QString update(const QString& name = QString()) const
    {
        return m_root.path() + QStringLiteral("/Update") + (name.isEmpty() ? QString() : QLatin1Char('/') + name);
    }
    QStringList updateEntries() const
    {
        return QDir(update()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A file of that name in Update before the run, as an earlier run left it.
    bool plantInUpdate(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(update());
        QFile f(update(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

private:
    TempInstallRoot m_root;
    QTemporaryDir m_usb;
};

// The "srcPath" of the waiting list's record of softId ("" when none).
inline QString waitingPackage(const QByteArray& waitList, int softId)
{
    const int at = waitList.indexOf("<soft softId=\"" + QByteArray::number(softId) + "\">");
    if (at < 0)
        return QString();
    const int end = waitList.indexOf("</soft>", at);
    const int from = waitList.indexOf("<srcPath>", at) + 9;
    const int to = waitList.indexOf("</srcPath>", from);
    if (from < 9 || to < 0 || to > end)
        return QString();
    return QString::fromUtf8(waitList.mid(from, to - from));
}

// Every path below folder (only files if filesOnly), relative and sorted.
inline QStringList pathsBelow(const QString& folder, bool filesOnly)
{
    QStringList out;
    QDirIterator it(folder,
                    filesOnly ? QDir::Files | QDir::Hidden
                              : QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(folder.size() + 1);
    out.sort();
    return out;
}
inline QStringList filesBelow(const QString& folder) { return pathsBelow(folder, true); }
inline QStringList entriesBelow(const QString& folder) { return pathsBelow(folder, false); }

// Our temporary files and staging folders anywhere below folder.
inline QStringList temporariesBelow(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QFileInfo(path).fileName();
        if (name.startsWith(".tavro-") || name.startsWith(".oldweb-"))
            found << path;
    }
    return found;
}

// The worker's reports as text: "S0", "D0:1:1", "D-1:0:3", "U"; download
// and install progress as the last values per task.
class Recorder : public QObject
{
public:
    explicit Recorder(QThreadDownload* worker)
    {
        connect(worker, &QThreadDownload::Started, this, [this](int i) { events << QStringLiteral("S%1").arg(i); });
        connect(worker, &QThreadDownload::Done, this, [this](int i, bool ok, int stage) {
            events << QStringLiteral("D%1:%2:%3").arg(i).arg(ok ? 1 : 0).arg(stage);
            if (i == -1 || i == -3)
                ended = true;
        });
        connect(worker, &QThreadDownload::uDiskFreeSapce, this, [this] { events << QStringLiteral("U"); });
        connect(worker, &QThreadDownload::DownloadProgress, this, [this](int i, int done, int total) {
            ++downloadReports;
            lastDownload[i] = qMakePair(done, total);
        });
        connect(worker, &QThreadDownload::InstallProgress, this,
                [this](int i, int done, int total) { lastInstall[i] = qMakePair(done, total); });
        connect(worker, &QThreadDownload::installFailed, this,
                [this](int i, const QString& why) { reasons[i] = why; });
        connect(worker, &QThreadDownload::downloadFailed, this,
                [this](int i, const QString& why) { downloadReasons[i] = why; });
    }

    QStringList events;
    bool ended = false;
    int downloadReports = 0;
    QMap<int, QPair<int, int>> lastDownload;
    QMap<int, QPair<int, int>> lastInstall;
    QMap<int, QString> reasons;         // installations
    QMap<int, QString> downloadReasons;
};

} // namespace DownloadFixture

#endif
