#ifndef OLDWEBDOWNLOADFIXTURE_H
#define OLDWEBDOWNLOADFIXTURE_H

#include "cthreaddownload4oldweb.h"
#include "downloadfixture.h"

#include <QSettings>

// What the old web service's download tests share: its catalogue on the
// stand-in, the program configuration naming the stand-in as its host, and
// a recorder of the worker's reports.
namespace OldWebDownloadFixture {

// Matches the one serial in the old web account's serialNos in data().
const QString Serial = QStringLiteral("980540000101");
const QString VehicleFolder = QStringLiteral("HUX\\VEHICLES\\");

// Account oldweb/old1234 with the serial above. Diagnostic MKBMW 10.20
// (50101), MKENC 2.00 enciphered (50201), MKNAMED 1.00 whose file name is
// a list's (50301), MKBAD 3.00 a zip whose second entry fails its CRC
// (50401); public HelpDocs 1.6 (60101) and Runner 1.0 (70101, a shell
// script). Crafted diagnostic ones: MKHUGE (50501, one entry, a zip64 end
// record declaring 0x7FFFFFFE), three the server names "keep.zip": MKKEEPA
// (50601) and MKKEEPB (50701) that fail, MKKEEPGOOD (50801) that installs;
// MKLONG (50901, a failing one with a name of 244 characters).
inline QJsonObject data()
{
    using DownloadFixture::storedZip;
    // MKBAD's package: the stored CRC of its second entry does not match that entry's 3000 bytes.
    const QByteArray broken = storedZip({ { "V3.00/INI_EN", "[Info]\r\nVersion=3.00\r\n" },
                                          { "V3.00/BAD.dat", QByteArray(3000, 'y'), true } });
    // The top-level accounts list stays empty, and the old web catalogue lives under oldWeb. Each
    // version's packages object maps the key "2" to the id a task uses as versionDetailId, the
    // same 2 that task() stores in lang.
    QJsonObject root = QJsonDocument::fromJson(R"({
  "accounts": [],
  "oldWeb": {
    "accounts": [{"userName": "oldweb", "password": "old1234", "serialNos": ["980540000101"]}],
    "software": {
      "diagnostic": [
        {"name": "BMW", "autoTypeId": 301, "topVersion": "10.20", "code": "MKBMW",
         "versions": [{"version": "10.20", "softDesc": "BMW", "packages": {"2": 50101}}]},
        {"name": "Enc", "autoTypeId": 302, "topVersion": "2.00", "code": "MKENC",
         "versions": [{"version": "2.00", "softDesc": "Enc", "packages": {"2": 50201}, "package": {"cipher": "rc4"}}]},
        {"name": "Named", "autoTypeId": 303, "topVersion": "1.00", "code": "MKNAMED",
         "versions": [{"version": "1.00", "softDesc": "Named", "packages": {"2": 50301}, "package": {"fileName": "Setup.xml"}}]},
        {"name": "Bad", "autoTypeId": 304, "topVersion": "3.00", "code": "MKBAD",
         "versions": [{"version": "3.00", "softDesc": "Bad", "packages": {"2": 50401}}]}],
      "public": [
        {"name": "HelpDocs", "autoTypeId": 401, "topVersion": "1.6", "code": "HelpDocs",
         "versions": [{"version": "1.6", "softDesc": "Help", "packages": {"2": 60101}}]},
        {"name": "Runner", "autoTypeId": 402, "topVersion": "1.0", "code": "Runner",
         "versions": [{"version": "1.0", "softDesc": "Runner", "packages": {"2": 70101},
                       "package": {"fileName": "runner.sh", "raw": "IyEvYmluL3NoCnRvdWNoIHJhbgo="}}]}]
    }
  }
})").object();
    // The broken package as raw bytes.
    QJsonObject oldWeb = root.value("oldWeb").toObject();
    // QJsonObject and QJsonArray hand out copies, so the package is set on a copy at each level
    // and written back level by level up to root.
    QJsonObject software = oldWeb.value("software").toObject();
    QJsonArray diag = software.value("diagnostic").toArray();
    QJsonObject bad = diag[3].toObject();
    QJsonArray versions = bad.value("versions").toArray();
    QJsonObject v0 = versions[0].toObject();
    using DownloadFixture::failingZip;
    using DownloadFixture::rawPackage;
    v0.insert("package", rawPackage("bad.zip", broken));
    versions[0] = v0;
    bad.insert("versions", versions);
    diag[3] = bad;
    // Each crafted row becomes a one-version diagnostic entry whose name, code and softDesc are
    // all the code, with id as its package under "2".
    const struct {
        const char* code;
        int id;
        QJsonObject package;
    } crafted[] = {
        { "MKHUGE", 50501, rawPackage("huge.zip", DownloadFixture::declaringEntries(0x7FFFFFFE)) },
        { "MKKEEPA", 50601, rawPackage("keep.zip", failingZip("A")) },
        { "MKKEEPB", 50701, rawPackage("keep.zip", failingZip("B")) },
        { "MKKEEPGOOD", 50801, rawPackage("keep.zip", DownloadFixture::storedZip({ { "V1.00/INI_EN", "[Info]" } })) },
        { "MKLONG", 50901, rawPackage(DownloadFixture::longPackageName(), failingZip("L")) },
    };
    // Crafted entries take autoTypeId 310 to 314 in row order, clear of the 301 to 304 and 401 to
    // 402 in the text.
    int autoTypeId = 310;
    for (const auto& c : crafted) {
        const QJsonObject version{ { "version", "1.00" }, { "softDesc", c.code },
                                   { "packages", QJsonObject{ { "2", c.id } } }, { "package", c.package } };
        diag.append(QJsonObject{ { "name", c.code }, { "autoTypeId", autoTypeId++ }, { "topVersion", "1.00" },
                                 { "code", c.code }, { "versions", QJsonArray{ version } } });
    }
    software.insert("diagnostic", diag);
    oldWeb.insert("software", software);
    root.insert("oldWeb", oldWeb);
    return root;
}

// softId is versionDetailId divided by 100 in integer division: 50101 gives 501 and 60101 gives
// 601. Unlike DownloadFixture::task, lang is 2 and no vehicle type or area is set.
inline SoftItem task(const QString& name, const QString& code, const QString& version, int versionDetailId, int type)
{
    SoftItem t;
    t.softId = versionDetailId / 100;
    FixedText::set(t.softName, name);
    FixedText::set(t.softPackageID, code);
    FixedText::set(t.upgradeVersion, version);
    FixedText::set(t.topVersion, version);
    t.versionDetailId = versionDetailId;
    t.type = type;
    t.lang = 2;
    return t;
}

// type is 1 for the catalogue's diagnostic entries, the crafted ones included. HelpDocs gets 2 and
// Runner gets 3, both from its public list.
inline SoftItem bmw() { return task("BMW", "MKBMW", "V10.20", 50101, 1); }
inline SoftItem enciphered() { return task("Enc", "MKENC", "V2.00", 50201, 1); }
inline SoftItem listNamed() { return task("Named", "MKNAMED", "V1.00", 50301, 1); }
inline SoftItem broken() { return task("Bad", "MKBAD", "V3.00", 50401, 1); }
inline SoftItem helpDocs() { return task("HelpDocs", "HelpDocs", "V1.6", 60101, 2); }
inline SoftItem runner() { return task("Runner", "Runner", "V1.0", 70101, 3); }
inline SoftItem hugeCount() { return task("MKHUGE", "MKHUGE", "V1.00", 50501, 1); }
inline SoftItem keepA() { return task("MKKEEPA", "MKKEEPA", "V1.00", 50601, 1); }
inline SoftItem keepB() { return task("MKKEEPB", "MKKEEPB", "V1.00", 50701, 1); }
inline SoftItem keepGood() { return task("MKKEEPGOOD", "MKKEEPGOOD", "V1.00", 50801, 1); }
inline SoftItem longNamed() { return task("MKLONG", "MKLONG", "V1.00", 50901, 1); }

// The program configuration (old-web host) beside the download fixture's
// world (install root, USB disk, package key, timing).
class Environment : public DownloadFixture::Environment
{
public:
    // The base constructor runs first and sets up the install root, USB disk, package key,
    // download site and timing. This one then writes a second config.ini in its own temporary
    // folder.
    explicit Environment(quint16 port)
        : DownloadFixture::Environment(port)
    {
        const QString config = m_config.filePath(QStringLiteral("config.ini"));
        QSettings settings(config, QSettings::IniFormat);
        settings.setValue(QStringLiteral("/website/services"), QStringLiteral("127.0.0.1:%1").arg(port));
        // sync() puts the INI on disk before its path is published through TAVRO_CONFIG_FILE.
        settings.sync();
        qputenv("TAVRO_CONFIG_FILE", QFile::encodeName(config));
    }
    // The variable goes in the body, before m_config's folder is deleted and before the base
    // destructor undoes the rest.
    ~Environment() { qunsetenv("TAVRO_CONFIG_FILE"); }

private:
    QTemporaryDir m_config;
};

// The worker's reports as text: "S0", "D0:1:1", "D0:0:3", "U".
class Recorder : public QObject
{
public:
    // Unlike DownloadFixture::Recorder, any Done whose stage is 3 ends the run whatever its index,
    // and download reports are not counted.
    explicit Recorder(CThreadDownload4oldweb* worker)
    {
        connect(worker, &CThreadDownload4oldweb::Started, this, [this](int i) { events << QStringLiteral("S%1").arg(i); });
        // Done(0, false, 3) is recorded as "D0:0:3" and sets ended.
        connect(worker, &CThreadDownload4oldweb::Done, this, [this](int i, bool ok, int stage) {
            events << QStringLiteral("D%1:%2:%3").arg(i).arg(ok ? 1 : 0).arg(stage);
            if (stage == 3)
                ended = true;
        });
        connect(worker, &CThreadDownload4oldweb::uDiskFreeSapce, this, [this] { events << QStringLiteral("U"); });
        // Progress maps keep only the latest done and total per task index.
        connect(worker, &CThreadDownload4oldweb::DownloadProgress, this,
                [this](int i, int done, int total) { lastDownload[i] = qMakePair(done, total); });
        connect(worker, &CThreadDownload4oldweb::InstallProgress, this,
                [this](int i, int done, int total) { lastInstall[i] = qMakePair(done, total); });
        connect(worker, &CThreadDownload4oldweb::installFailed, this,
                [this](int i, const QString& why) { reasons[i] = why; });
        connect(worker, &CThreadDownload4oldweb::downloadFailed, this,
                [this](int i, const QString& why) { downloadReasons[i] = why; });
    }

    QStringList events;
    bool ended = false;
    QMap<int, QPair<int, int>> lastDownload;
    QMap<int, QPair<int, int>> lastInstall;
    QMap<int, QString> reasons;         // installations
    QMap<int, QString> downloadReasons;
};

} // namespace OldWebDownloadFixture

#endif
