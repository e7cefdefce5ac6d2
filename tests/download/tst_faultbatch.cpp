// Drill: the stand-in's download fault modes spread over one batch. The
// worker runs twenty packages (good ones, ones that cannot install, and
// every download fault mode on its own package); every row must report,
// and afterwards "Setup.xml", "WaitSetup.xml", the "Update" folder and the
// USB disk must agree: each recorded package in its version folder, nothing
// failed recorded as installed, no half package under a package's name, no
// temporary file left.
#include "downloadfixture.h"

#include "setupsoft.h"
#include "waitsetupsoft.h"
#include "xmllistfile.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QtTest>

using namespace DownloadFixture;

namespace {

enum class Outcome { Installed, DownloadFails, InstallFails };

struct Package
{
    SoftItem item;
    bool installable;   // without a fault, it installs
    QString installed;  // below the USB disk, present once installed
    QByteArray content; // the installed file starts with this
};

struct DownloadFault
{
    QString mode;
    QString value;
    bool failsDownload;
};

QByteArray junk(int size, quint32 seed)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        out[i] = char(seed >> 16);
    }
    return out;
}

QJsonObject publicSoft(int softId, const QString& name, int versionDetailId, const QString& version,
                       const QJsonObject& package = QJsonObject())
{
    QJsonObject v{ { "versionDetailId", versionDetailId }, { "versionNo", version }, { "lanId", 1001 } };
    if (!package.isEmpty())
        v.insert("package", package);
    return QJsonObject{ { "softId", softId }, { "softName", name }, { "softPackageID", name },
                        { "versions", QJsonArray{ v } } };
}

const int PubCount = 12;

// The download tests' catalogue with twelve more plain public packages, one
// that is no zip and one enciphered-looking one that deciphers to junk.
QJsonObject batchData()
{
    QJsonObject root = DownloadFixture::data();
    QJsonObject software = root.value("software").toObject();
    QJsonArray pub = software.value("public").toArray();
    for (int k = 1; k <= PubCount; ++k)
        pub.append(publicSoft(300 + k, QStringLiteral("Pub%1").arg(k), 3000 + k, QStringLiteral("V%1.0").arg(k)));
    pub.append(publicSoft(401, "Garbage", 4001, "V1.0", DownloadFixture::rawPackage("garbage.zip", junk(3000, 1))));
    pub.append(publicSoft(402, "BadCipher", 4002, "V1.0",
                          DownloadFixture::rawPackage("badcipher.zip", junk(3000, 2) + "JOXENC")));
    software.insert("public", pub);
    root.insert("software", software);
    return root;
}

QString publicIni(const QString& id) { return id + QStringLiteral("/Configure/Download/DOWNLOAD.ini"); }

QList<Package> packages()
{
    QList<Package> out;
    out << Package{ bmw(), true, "HUX/VORNDALE/Vehicles/BMW/V2.00/INI_EN", "[Info]\r\nVersion=V2.00\r\n" };
    out << Package{ toolBox(), true, publicIni("ToolBox"), "[Info]\r\nVersion=V1.0\r\n" };
    out << Package{ broken(), false, publicIni("Broken"), QByteArray() };
    for (int k = 1; k <= 6; ++k) {
        const QString id = QStringLiteral("Pub%1").arg(k);
        const QString version = QStringLiteral("V%1.0").arg(k);
        out << Package{ task(300 + k, id, id, version, 3000 + k, 2), true, publicIni(id),
                        "[Info]\r\nVersion=" + version.toUtf8() };
    }
    out << Package{ cipher(), true, publicIni("Cipher"), "[Info]\r\nVersion=V2.1\r\n" };
    out << Package{ task(401, "Garbage", "Garbage", "V1.0", 4001, 2), false, "Garbage", QByteArray() };
    out << Package{ big(), true, "Big/data.bin", QByteArray() };
    out << Package{ badDiag(), false, "HUX/VORNDALE/Vehicles/BAD/V3.00", QByteArray() };
    for (int k = 7; k <= PubCount; ++k) {
        const QString id = QStringLiteral("Pub%1").arg(k);
        const QString version = QStringLiteral("V%1.0").arg(k);
        out << Package{ task(300 + k, id, id, version, 3000 + k, 2), true, publicIni(id),
                        "[Info]\r\nVersion=" + version.toUtf8() };
    }
    out << Package{ task(402, "BadCipher", "BadCipher", "V1.0", 4002, 2), false, "BadCipher", QByteArray() };
    return out;
}

// Every download fault mode the stand-in has for the web service's path.
QList<DownloadFault> faults()
{
    return { { "stall", "3600000", true }, // silent until the reset in cleanup()
             { "drop", "", true },          // half the declared length
             { "nolength", "", false },
             { "code", "1", true },
             { "hostile", "../../evil.zip", false },
             { "drop", "0", true },         // nothing of the body
             { "status", "503", true },
             { "trickle", "20", false },
             { "noname", "", true },
             { "hostile", "..\\Setup.xml", true },
             { "nocode", "", true },
             { "hostile", ".tavro-download-x", true } };
}

} // namespace

class TestFaultBatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void faultsSpreadOverOneBatch_data();
    void faultsSpreadOverOneBatch();
    void failedPublicInstallLeavesEarlierVersion();

private:
    StandinProcess m_standin;
};

void TestFaultBatch::initTestCase()
{
    QVERIFY2(m_standin.start(batchData(), { "--package-key", packageKeyHex() }), qPrintable(m_standin.errorString()));
}

void TestFaultBatch::cleanup()
{
    m_standin.reset(); // also ends a stall still running
}

void TestFaultBatch::faultsSpreadOverOneBatch_data()
{
    QTest::addColumn<int>("shift");
    // The same faults on other packages (and so at other places in the batch).
    for (int shift : { 0, 3, 11 })
        QTest::newRow(qPrintable(QStringLiteral("shift %1").arg(shift))) << shift;
}

void TestFaultBatch::faultsSpreadOverOneBatch()
{
    QFETCH(int, shift);
    QVERIFY(m_standin.reset());
    Environment env(m_standin.port());
    currentProductType = 3;

    const QList<Package> batch = packages();
    const QList<DownloadFault> armed = faults();
    const int n = batch.size();
    QCOMPARE(n, 20);
    QVector<Outcome> expected(n);
    QVector<QString> faultOf(n);
    for (int i = 0; i < n; ++i)
        expected[i] = batch[i].installable ? Outcome::Installed : Outcome::InstallFails;
    for (int j = 0; j < armed.size(); ++j) {
        // 7 and 20 share no factor: the faults land on distinct, spread rows.
        const int i = (7 * j + shift) % n;
        const DownloadFault& f = armed[j];
        QVERIFY(m_standin.setFault(QStringLiteral("download/%1").arg(batch[i].item.versionDetailId), f.mode, f.value));
        faultOf[i] = f.mode + QLatin1Char(' ') + f.value;
        if (f.failsDownload)
            expected[i] = Outcome::DownloadFails;
    }

    QThreadDownload worker(this);
    Recorder recorder(&worker);
    QList<SoftItem> tasks;
    for (const Package& p : batch)
        tasks << p.item;
    worker.setTasks(tasks);
    worker.setAccountTexts("5001", "tok-alice", "SN-IV1");
    worker.start();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended, 240000);
    QVERIFY(worker.wait(60000));
    QCoreApplication::processEvents();

    // Every row reports once, in order, and the batch ends with its report.
    QStringList want;
    for (int i = 0; i < n; ++i) {
        want << QStringLiteral("S%1").arg(i);
        if (expected[i] == Outcome::DownloadFails) {
            want << QStringLiteral("D%1:0:1").arg(i);
        } else {
            want << QStringLiteral("D%1:1:1").arg(i);
            want << QStringLiteral("D%1:%2:2").arg(i).arg(expected[i] == Outcome::Installed ? 1 : 0);
        }
    }
    want << QStringLiteral("D-1:0:3");
    if (recorder.events != want) {
        for (int i = 0; i < n; ++i)
            qInfo("row %d %s: fault '%s'", i, qPrintable(FixedText::text(batch[i].item.softName)),
                  qPrintable(faultOf[i]));
    }
    QCOMPARE(recorder.events, want);
    for (int i = 0; i < n; ++i)
        QCOMPARE(worker.result(i), expected[i] == Outcome::Installed);

    // The lists name exactly the installed and the waiting packages.
    QList<SetupSoft> setup;
    QList<WaitSetupSoft> waiting;
    const int setupCount = readSetupList(&setup, env.update("Setup.xml"));
    const int waitCount = XmlListFile::readList(waitSetupListFormat(), &waiting, env.update("WaitSetup.xml"), -2, false);
    QStringList installed, waitingNames, recorded, recordedWaiting;
    for (int i = 0; i < n; ++i) {
        const QString name = FixedText::text(batch[i].item.softName);
        if (expected[i] == Outcome::Installed)
            installed << name;
        else if (expected[i] == Outcome::InstallFails)
            waitingNames << name;
    }
    for (const SetupSoft& s : qAsConst(setup))
        recorded << FixedText::text(s.softName);
    for (const WaitSetupSoft& s : qAsConst(waiting))
        recordedWaiting << FixedText::text(s.softName);
    QCOMPARE(setupCount, installed.size());
    QCOMPARE(recorded, installed);
    QCOMPARE(waitCount, waitingNames.size());
    QCOMPARE(recordedWaiting, waitingNames);

    QStringList updateExpected{ "Setup.xml", "WaitSetup.xml" };
    for (const WaitSetupSoft& s : qAsConst(waiting)) {
        // The package waiting for the installer is whole, in Update.
        const QString src = FixedText::text(s.srcPath);
        QCOMPARE(QFileInfo(src).absolutePath(), env.update());
        QVERIFY2(QFileInfo(src).size() > 0, qPrintable(src));
        updateExpected << QFileInfo(src).fileName();
    }
    updateExpected.sort();
    QCOMPARE(env.updateEntries(), updateExpected);

    // The storage holds each installed package in its version folder and
    // nothing of a failed one under its name; no temporary file anywhere.
    for (int i = 0; i < n; ++i) {
        const Package& p = batch[i];
        const QString path = env.usb() + QLatin1Char('/') + p.installed;
        if (expected[i] == Outcome::Installed) {
            QVERIFY2(QFile::exists(path), qPrintable(path));
            QVERIFY(Environment::read(path).startsWith(p.content));
        } else {
            const QString folder = p.item.type == 1 ? path : env.usb() + QLatin1Char('/')
                                                                  + FixedText::text(p.item.softPackageID);
            QVERIFY2(!QFileInfo::exists(folder),
                     qPrintable(QStringLiteral("row %1 failed but left %2: %3")
                                    .arg(i).arg(folder, entriesBelow(folder).join(QLatin1Char(' ')))));
        }
    }
    for (const QString& root : { env.usb(), env.update(), env.root() }) {
        for (const QString& f : entriesBelow(root))
            QVERIFY2(!QFileInfo(f).fileName().startsWith(QLatin1String(".tavro")), qPrintable(root + '/' + f));
    }
    QVERIFY(!QFileInfo::exists(QFileInfo(env.root()).absolutePath() + "/evil.zip"));
}

void TestFaultBatch::failedPublicInstallLeavesEarlierVersion()
{
    // A public package whose second entry fails its check: nothing of it
    // may stand on the disk, least of all its "DOWNLOAD.ini", which the
    // next refresh reads as the installed version.
    QVERIFY(m_standin.reset());
    Environment env(m_standin.port());
    currentProductType = 3;
    const QString ini = env.usb() + "/Broken/Configure/Download/DOWNLOAD.ini";
    const QString data = env.usb() + "/Broken/data.bin";
    QVERIFY(QDir().mkpath(QFileInfo(ini).absolutePath()));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Info]\r\nVersion=V0.9\r\n");
    f.close();
    QFile d(data);
    QVERIFY(d.open(QIODevice::WriteOnly));
    d.write("earlier data");
    d.close();

    QThreadDownload worker(this);
    Recorder recorder(&worker);
    worker.setTasks({ broken() });
    worker.setAccountTexts("5001", "tok-alice", "SN-IV1");
    worker.start();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended, 60000);
    QVERIFY(worker.wait(60000));
    QCoreApplication::processEvents();
    QCOMPARE(recorder.events, (QStringList{ "S0", "D0:1:1", "D0:0:2", "D-1:0:3" }));
    QCOMPARE(Environment::read(ini), QByteArray("[Info]\r\nVersion=V0.9\r\n"));
    QCOMPARE(Environment::read(data), QByteArray("earlier data"));
    QCOMPARE(entriesBelow(env.usb() + "/Broken"),
             (QStringList{ "Configure", "Configure/Download", "Configure/Download/DOWNLOAD.ini", "data.bin" }));
    for (const QString& f : entriesBelow(env.usb()))
        QVERIFY2(!f.contains(QLatin1String(".tavro")), qPrintable(f));
}

QTEST_GUILESS_MAIN(TestFaultBatch)

#include "tst_faultbatch.moc"
