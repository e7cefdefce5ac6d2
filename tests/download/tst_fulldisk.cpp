// Full-disk drills: the "Update" folder or the USB disk on a small tmpfs.
// Mounting needs a mount namespace: the test runs itself again as root of a
// user namespace with a mount namespace of its own (usernamespace.h), and
// that inner run mounts the tmpfs and drives the download worker against
// the stand-in. Where user namespaces are refused the drills are skipped,
// saying so.
#include "downloadfixture.h"

#include "cpackageinstaller.h"
#include "installroot.h"
#include "packagestore.h"
#include "usernamespace.h"

#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <sys/statvfs.h>

using namespace DownloadFixture;

namespace {

// 20 MiB that do not compress, stored.
SoftItem huge() { return task(209, "Huge", "Huge", "V1.0", 2900, 2); }

QJsonObject drillData()
{
    QJsonObject root = DownloadFixture::data();
    QJsonObject software = root.value("software").toObject();
    QJsonArray pub = software.value("public").toArray();
    pub.append(QJsonDocument::fromJson(R"(
      {"softId": 209, "softName": "Huge", "softPackageID": "Huge",
       "versions": [{"versionDetailId": 2900, "versionNo": "V1.0", "lanId": 1001,
                     "package": {"method": "store", "files": [
                        {"name": "Huge/Configure/Download/DOWNLOAD.ini", "text": "[Info]\r\nVersion=V1.0\r\n"},
                        {"name": "Huge/data.bin", "size": 20971520, "fill": "random"}]}}]})")
                   .object());
    software.insert("public", pub);
    root.insert("software", software);
    return root;
}

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Every entry below folder (files, folders, hidden ones) with its content
// for files.
QMap<QString, QByteArray> tree(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(path.mid(folder.size() + 1), it.fileInfo().isFile() ? Environment::read(path) : QByteArray("<dir>"));
    }
    return out;
}

using UserNamespace::runTool;

// size: in bytes ("16k"); more: further options ("nr_inodes=2").
bool mountTmpfs(const QString& folder, const QString& size, const QString& more = QString())
{
    const QString options = "size=" + size + ",mode=0700" + (more.isEmpty() ? QString() : ',' + more);
    return runTool("mount", { "-t", "tmpfs", "-o", options, "tmpfs", folder });
}

} // namespace

// The drills themselves, run inside the namespace.
class FullDiskInner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void downloadIntoFullUpdateFolder();
    void unpackOntoFullDrive_data();
    void unpackOntoFullDrive();
    void keepWithoutRoomForItsMarker_data();
    void keepWithoutRoomForItsMarker();

private:
    QStringList runTasks(const QList<SoftItem>& tasks);

    StandinProcess m_standin;
    QScopedPointer<Environment> m_env;
    QScopedPointer<QThreadDownload> m_worker;
    QScopedPointer<Recorder> m_recorder;
    QStringList m_mounts;
};

void FullDiskInner::initTestCase()
{
    QVERIFY2(m_standin.start(drillData(), { "--package-key", packageKeyHex() }), qPrintable(m_standin.errorString()));
}

void FullDiskInner::init()
{
    QVERIFY(m_standin.reset());
    m_env.reset(new Environment(m_standin.port()));
    m_worker.reset(new QThreadDownload(this));
    m_recorder.reset(new Recorder(m_worker.data()));
}

void FullDiskInner::cleanup()
{
    if (m_worker) {
        m_worker->setStop(true);
        m_worker->wait();
    }
    CPackageInstaller::setFreeRoomHook(CPackageInstaller::FreeRoomHook());
    m_recorder.reset();
    m_worker.reset();
    // Unmounted before the temporary folders go.
    for (const QString& folder : m_mounts)
        runTool("umount", { folder });
    m_mounts.clear();
    m_env.reset();
}

QStringList FullDiskInner::runTasks(const QList<SoftItem>& tasks)
{
    m_worker->setTasks(tasks);
    m_worker->setAccountTexts("5001", "tok-alice", "SN-IV1");
    m_worker->start();
    // The run is over at its end report, or when the thread ends without one.
    if (!QTest::qWaitFor([this] { return m_recorder->ended || m_worker->isFinished(); }, 60000))
        qWarning() << "The worker still runs after a minute";
    m_worker->wait(10000);
    QCoreApplication::processEvents();
    return m_recorder->events;
}

void FullDiskInner::downloadIntoFullUpdateFolder()
{
    QVERIFY(InstallRoot::ensureUpdateFolder());
    QVERIFY(mountTmpfs(m_env->update(), "32k"));
    m_mounts << m_env->update();
    const QString usb = m_env->usb();
    write(usb + "/Big/Configure/Download/DOWNLOAD.ini", "[Info]\r\nVersion=V0.9\r\n");
    write(usb + "/Big/data.bin", "earlier version");
    const QMap<QString, QByteArray> before = tree(usb);

    // 48 KiB into 32 KiB.
    QCOMPARE(runTasks({ big() }), (QStringList{ "S0", "D0:0:1", "D-1:0:3" }));
    const QString why = m_recorder->downloadReasons.value(0);
    QVERIFY2(why.contains("no space left") && why.contains(m_env->update()), qPrintable(why));
    // Nothing under the package's name, no half file, nothing recorded.
    QCOMPARE(m_env->updateEntries(), QStringList());
    QVERIFY(!m_worker->result(0));
    QCOMPARE(tree(usb), before);
}

void FullDiskInner::unpackOntoFullDrive_data()
{
    QTest::addColumn<SoftItem>("item");
    QTest::addColumn<QString>("earlier");  // a file of the earlier version, below the USB disk
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("fillAfterCheckMiB"); // another writer fills the drive after the room check; -1: all of it
    const QString hugeEarlier = "Huge/Configure/Download/DOWNLOAD.ini";
    const QString bmwEarlier = "HUX/VORNDALE/Vehicles/BMW/V1.00/INI_EN";
    QTest::newRow("public, found before unpacking") << huge() << hugeEarlier << "16m" << 0;
    QTest::newRow("public, drive fills while unpacking") << huge() << hugeEarlier << "24m" << 12;
    QTest::newRow("diagnostic, drive full after the check") << bmw() << bmwEarlier << "16m" << -1;
}

void FullDiskInner::unpackOntoFullDrive()
{
    QFETCH(SoftItem, item);
    QFETCH(QString, earlier);
    QFETCH(QString, size);
    QFETCH(int, fillAfterCheckMiB);
    const QString usb = m_env->usb();
    QVERIFY(mountTmpfs(usb, size));
    m_mounts << usb;
    write(usb + "/" + earlier, "[Info]\r\nVersion=V0.9\r\n");
    write(QFileInfo(usb + "/" + earlier).absolutePath() + "/data.bin", "earlier version");
    QMap<QString, QByteArray> expected = tree(usb);
    if (fillAfterCheckMiB != 0) {
        CPackageInstaller::setFreeRoomHook([usb, fillAfterCheckMiB](const QString& folder, quint64* bytes) {
            struct statvfs st;
            if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
                return false;
            *bytes = quint64(st.f_bavail) * st.f_frsize;
            QFile other(usb + "/other.bin");
            if (!other.open(QIODevice::WriteOnly))
                return false;
            const QByteArray chunk(1 << 20, 'o');
            for (int i = 0; fillAfterCheckMiB < 0 || i < fillAfterCheckMiB; ++i) {
                if (other.write(chunk) != chunk.size() || !other.flush())
                    break;
            }
            return true;
        });
        QCOMPARE(runTasks({ item }), (QStringList{ "S0", "D0:1:1", "D0:0:2", "D-1:0:3" }));
        expected.insert("other.bin", Environment::read(usb + "/other.bin"));
        QVERIFY(!expected.value("other.bin").isEmpty());
    } else {
        QCOMPARE(runTasks({ item }), (QStringList{ "S0", "D0:1:1", "D0:0:2", "D-1:0:3" }));
    }
    const QString why = m_recorder->reasons.value(0);
    QVERIFY2(why.contains("no space left") && why.contains(usb), qPrintable(why));
    QVERIFY2(!why.contains(".tavro-"), qPrintable(why));
    // The earlier version as it was, no half file, no staging left.
    QCOMPARE(tree(usb), expected);
    QVERIFY(!m_worker->result(0));
    QVERIFY(!Environment::read(InstallRoot::setupListPath()).contains(FixedText::text(item.softName).toUtf8()));
}

void FullDiskInner::keepWithoutRoomForItsMarker_data()
{
    QTest::addColumn<QString>("more");    // tmpfs options
    QTest::addColumn<int>("downloaded"); // bytes
    QTest::addColumn<QString>("refusal");
    // The marker's text finds no byte left (its first write, saying what
    // it is).
    QTest::newRow("no byte left") << "" << 16384 << "cannot write the marker";
    // The marker itself finds no inode left (the folder and the download
    // take both); the package could still be moved to its name.
    QTest::newRow("no inode left") << "nr_inodes=2" << 5 << "cannot mark the package kept in";
}

void FullDiskInner::keepWithoutRoomForItsMarker()
{
    QFETCH(QString, more);
    QFETCH(int, downloaded);
    QFETCH(QString, refusal);
    QVERIFY(InstallRoot::ensureUpdateFolder());
    const QString update = m_env->update();
    QVERIFY(mountTmpfs(update, "16k", more));
    m_mounts << update;
    const QString temp = update + "/.tavro-download-full";
    write(temp, QByteArray(downloaded, 'p'));
    QCOMPARE(QFileInfo(temp).size(), downloaded);
    QString why;
    PackageStore::Keeping keeping;
    QCOMPARE(PackageStore::keep(temp, update, "keep.zip", &why, &keeping), QString());
    QVERIFY2(why.contains(refusal) && why.contains(update) && why.contains("no space left", Qt::CaseInsensitive),
             qPrintable(why));
    // Nothing kept under the name, no marker: only the download, which the
    // worker removes.
    QVERIFY(!keeping.isHeld());
    QCOMPARE(m_env->updateEntries(), QStringList{ ".tavro-download-full" });
}

// The drills as seen from the normal test run.
class TestFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void downloadIntoFullUpdateFolder();
    void unpackOntoFullDrive();
    void keepWithoutRoomForItsMarker();

private:
    void runInside(const QString& function);

    QString m_refused;
};

void TestFullDisk::initTestCase()
{
    m_refused = UserNamespace::refusal(UserNamespace::Role::MountingRoot);
}

void TestFullDisk::runInside(const QString& function)
{
    if (!m_refused.isEmpty())
        TAVRO_SKIP_NAMESPACE_REFUSED(m_refused);
    QString output;
    QVERIFY2(UserNamespace::runTestFunction(UserNamespace::Role::MountingRoot, function, &output),
             qPrintable(output));
}

void TestFullDisk::downloadIntoFullUpdateFolder()
{
    runInside("downloadIntoFullUpdateFolder");
}

void TestFullDisk::unpackOntoFullDrive()
{
    runInside("unpackOntoFullDrive");
}

void TestFullDisk::keepWithoutRoomForItsMarker()
{
    runInside("keepWithoutRoomForItsMarker");
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    if (qEnvironmentVariableIsSet(UserNamespace::InnerVariable)) {
        FullDiskInner inner;
        return QTest::qExec(&inner, argc, argv);
    }
    TestFullDisk outer;
    return QTest::qExec(&outer, argc, argv);
}

#include "tst_fulldisk.moc"
