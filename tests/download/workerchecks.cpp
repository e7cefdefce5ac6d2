#include "workerchecks.h"

#include "installrecord.h"
#include "heldupdatefolder.h"
#include "installroot.h"
#include "logcapture.h"
#include "machineskip.h"
#include "packageholder.h"
#include "packagestore.h"
#include "profilesoft.h"
#include "updatelink.h"

#include <QDirIterator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

using namespace DownloadFixture;

namespace {

// softId -> the name in Update its waiting record names.
using Waiting = QMap<int, QString>;

// A server on 127.0.0.1 that answers every request with the same bytes and
// closes the connection: for replies the stand-in does not make.
class CannedServer : public QTcpServer
{
public:
    explicit CannedServer(const QByteArray& reply)
        : m_reply(reply)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray head = socket->property("head").toByteArray() + socket->readAll();
                    socket->setProperty("head", head);
                    if (!head.contains("\r\n\r\n") || socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    ++requests;
                    if (onRequest)
                        onRequest();
                    socket->write(m_reply);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }

    // A package reply with this Content-Length field (none when null).
    static QByteArray packageReply(const QByteArray& fileName, const QByteArray& body, const QByteArray& length,
                                   const QByteArray& more = QByteArray())
    {
        QByteArray head = "HTTP/1.1 200 OK\r\n" + more + "content-disposition: attachment;filename=\"" + fileName
                          + "\"\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
        if (!length.isNull())
            head += "Content-Length: " + length + "\r\n";
        return head + "\r\n" + body;
    }

    int requests = 0;
    // Called with each request, before it is answered.
    std::function<void()> onRequest;

private:
    QByteArray m_reply;
};

// A batch's reports before its end, from each task's Done reports given as
// "ok:stage" ("1:1 0:2": downloaded, installation failed).
QStringList reports(const QStringList& perTask)
{
    QStringList out;
    for (int i = 0; i < perTask.size(); ++i) {
        out << QStringLiteral("S%1").arg(i);
        for (const QString& report : perTask.at(i).split(QLatin1Char(' ')))
            out << QStringLiteral("D%1:%2").arg(i).arg(report);
    }
    return out;
}

} // namespace

QByteArray WorkerChecks::waitList() const
{
    return Environment::read(environment().update("WaitSetup.xml"));
}

void WorkerChecks::declaredCountBeyondTheArchiveWaits()
{
    // One entry and a zip64 end record declaring 0x7FFFFFFE: refused with a
    // clear report; the batch goes on.
    const Environment& env = environment();
    QCOMPARE(runBatch({ item(HugeCount), item(Plain) }), reports({ "1:1 0:2", "1:1 1:2" }) << endReport(false, 1));
    QVERIFY2(installReason(0).contains("declares more entries than its central directory can hold"),
             qPrintable(installReason(0)));
    // Waiting for the installer, the package kept; no staging folder left.
    QCOMPARE(waitingPackage(waitList(), item(HugeCount).softId), env.update("huge.zip"));
    QCOMPARE(Environment::read(env.update("huge.zip")), declaringEntries(0x7FFFFFFE));
    QCOMPARE(temporariesBelow(env.usb()) + temporariesBelow(env.update()), QStringList());
    QVERIFY(QFile::exists(env.usb() + '/' + installedFile(Plain)));
}

void WorkerChecks::sameServerNameKeepsWhatWaits_data()
{
    QTest::addColumn<QList<int>>("tasks"); // Package
    QTest::addColumn<QByteArray>("earlier"); // in Update as "keep.zip" before the run; null: nothing
    QTest::addColumn<QStringList>("perTask"); // what each task reports before the end
    QTest::addColumn<bool>("ok");           // the end's
    QTest::addColumn<QMap<int, QString>>("waiting"); // Package: its package in Update
    QTest::newRow("a waiting one, then one that installs")
        << QList<int>{ KeepA, KeepGood } << QByteArray() << QStringList{ "1:1 0:2", "1:1 1:2" } << false
        << QMap<int, QString>{ { KeepA, "keep.zip" } };
    QTest::newRow("two waiting ones") << QList<int>{ KeepA, KeepB } << QByteArray()
                                      << QStringList{ "1:1 0:2", "1:1 0:2" } << false
                                      << QMap<int, QString>{ { KeepA, "keep.zip" }, { KeepB, "keep (2).zip" } };
    QTest::newRow("one kept by an earlier run") << QList<int>{ KeepGood } << QByteArray("kept by an earlier run")
                                                << QStringList{ "1:1 1:2" } << true << QMap<int, QString>();
}

void WorkerChecks::sameServerNameKeepsWhatWaits()
{
    QFETCH(QList<int>, tasks);
    QFETCH(QByteArray, earlier);
    QFETCH(QStringList, perTask);
    QFETCH(bool, ok);
    QFETCH(Waiting, waiting);
    const Environment& env = environment();
    if (!earlier.isNull())
        QVERIFY(env.plantInUpdate("keep.zip", earlier));
    QList<SoftItem> items;
    for (int t : tasks)
        items << item(Package(t));
    QCOMPARE(runBatch(items), reports(perTask) << endReport(ok, tasks.size() - 1));
    // Every waiting record names its own package, still there as it came.
    const QByteArray list = waitList();
    for (auto it = waiting.cbegin(); it != waiting.cend(); ++it) {
        QCOMPARE(waitingPackage(list, item(Package(it.key())).softId), env.update(it.value()));
        QCOMPARE(Environment::read(env.update(it.value())), failingZip(it.key() == KeepA ? "A" : "B"));
    }
    if (!earlier.isNull())
        QCOMPARE(Environment::read(env.update("keep.zip")), earlier);
    if (tasks.last() == KeepGood)
        QVERIFY(QFile::exists(env.usb() + '/' + installedFile(KeepGood)));
}

void WorkerChecks::longServerNameIsRecordedWhole()
{
    const Environment& env = environment();
    QCOMPARE(runBatch({ item(LongNamed) }), reports({ "1:1 0:2" }) << endReport(false, 0));
    // The package waits under a shorter name that its record holds whole;
    // the row's reason says nothing of a missing record.
    const QString kept = waitingPackage(waitList(), item(LongNamed).softId);
    QVERIFY2(kept.startsWith(env.update("LLL")) && kept.endsWith("L.zip"), qPrintable(kept));
    QVERIFY(kept.toUtf8().size() <= 259);
    QCOMPARE(Environment::read(kept), failingZip("L"));
    QVERIFY2(!installReason(0).contains("not recorded"), qPrintable(installReason(0)));
}

void WorkerChecks::pathTooLongForTheRecordIsShown()
{
    // A USB disk this deep gives an install folder the record cannot hold.
    const Environment& env = environment();
    const QString deep = env.usb() + '/' + QString(250, 'd');
    env.moveUsbTo(deep);
    LogCapture log(QtWarningMsg);
    QCOMPARE(runBatch({ item(Broken) }), reports({ "1:1 0:2" }) << endReport(false, 0));
    // The row and the log say so; no record with a cut path is written, and
    // the package, which nothing would name, goes.
    const QString why = installReason(0);
    QVERIFY2(why.contains("is not recorded") && why.contains("install folder") && why.contains(deep), qPrintable(why));
    QVERIFY(log.contains("is not recorded"));
    QVERIFY(!waitList().contains("<soft softId=\"" + QByteArray::number(item(Broken).softId) + "\">"));
    QVERIFY(!QFile::exists(env.update(serverName(Broken))));
    QCOMPARE(env.updateEntries(), QStringList());
}

void WorkerChecks::unreadableLengthFailsTheDownload_data()
{
    QTest::addColumn<QByteArray>("length"); // null: the body's true length; "%1" stands for it
    QTest::addColumn<bool>("ok");
    QTest::newRow("more than the client holds") << QByteArray("99999999999999999999") << false;
    QTest::newRow("negative") << QByteArray("-1") << false;
    QTest::newRow("hexadecimal") << QByteArray("0x10") << false;
    QTest::newRow("not a number") << QByteArray("many") << false;
    // Copies of the field that differ, whichever of them is the true one.
    QTest::newRow("two different values") << QByteArray("10, 20") << false;
    QTest::newRow("the true length last") << QByteArray("10, %1") << false;
    QTest::newRow("the true length first") << QByteArray("%1, 10") << false;
    QTest::newRow("the true length twice") << QByteArray("%1, %1") << true;
    QTest::newRow("the true length") << QByteArray() << true;
}

void WorkerChecks::unreadableLengthFailsTheDownload()
{
    QFETCH(QByteArray, length);
    QFETCH(bool, ok);
    const Environment& env = environment();
    const RawPackage raw = rawPackage();
    const QByteArray size = QByteArray::number(raw.bytes.size());
    CannedServer server(CannedServer::packageReply("raw.zip", raw.bytes, length.isNull() ? size : length.replace("%1", size),
                                                   raw.headFields));
    QVERIFY(server.isListening());
    downloadFrom(server.serverPort());
    const QString installed = env.usb() + '/' + raw.installedFile;
    if (ok) {
        QCOMPARE(runBatch({ raw.task }), reports({ "1:1 1:2" }) << endReport(true, 0));
        QVERIFY(QFile::exists(installed));
        return;
    }
    QCOMPARE(runBatch({ raw.task }), reports({ "0:1" }) << endReport(false, 0));
    QCOMPARE(server.requests, 1);
    if (reportsTransferReasons())
        QVERIFY2(downloadReason(0).contains("no readable length"), qPrintable(downloadReason(0)));
    // Nothing kept, nothing installed.
    QCOMPARE(env.updateEntries(), QStringList());
    QVERIFY(!QFile::exists(installed));
}

void WorkerChecks::linkedUpdateFolder_data()
{
    QTest::addColumn<int>("kind");        // UpdateLink::Kind
    QTest::addColumn<QString>("refusal"); // what the reason says, in the (Chinese) interface; empty: followed
    QTest::newRow("own link to an owner-only folder") << int(UpdateLink::OwnFolder) << "";
    QTest::newRow("to a folder others can write")
        << int(UpdateLink::FolderOthersWrite) << QString::fromUtf8("它是指向所有用户都能写入的文件夹的符号链接");
    QTest::newRow("another user's link") << int(UpdateLink::LinkOfAnotherUser)
                                         << QString::fromUtf8("它是属于其他用户的符号链接");
    QTest::newRow("to a file") << int(UpdateLink::NotAFolder) << QString::fromUtf8("它是指向非文件夹的符号链接");
}

void WorkerChecks::linkedUpdateFolder()
{
    QFETCH(int, kind);
    QFETCH(QString, refusal);
    const Environment& env = environment();
    const UpdateLink link(UpdateLink::Kind(kind), env.update());
    if (!link.failure().isEmpty())
        TAVRO_MACHINE_SKIP(link.failure());
    // What a killed run would leave there: a refused folder keeps it, as it
    // keeps everything else (the batch's tidying never reaches it).
    if (QFileInfo(link.target()).isDir()) {
        QFile stale(link.target() + "/.tavro-download-Left01");
        QVERIFY(stale.open(QIODevice::WriteOnly));
    }
    const QStringList before = link.entries();
    const QString installed = env.usb() + '/' + installedFile(Plain);
    LogCapture log(QtWarningMsg);
    if (refusal.isEmpty()) {
        // Downloaded, installed and recorded through the link.
        QCOMPARE(runBatch({ item(Plain) }), reports({ "1:1 1:2" }) << endReport(true, 0));
        QVERIFY(QFile::exists(installed));
        QCOMPARE(link.entries(), QStringList{ "Setup.xml" });
        QVERIFY(QFileInfo(env.update()).isSymLink());
        return;
    }
    QCOMPARE(runBatch({ item(Plain) }), reports({ "0:1" }) << endReport(false, 0));
    // The failure says why, in the row where the worker gives one, in the
    // log otherwise.
    const QString why = refusal;
    if (reportsTransferReasons())
        QVERIFY2(downloadReason(0).contains(why), qPrintable(downloadReason(0)));
    QVERIFY2(log.contains(why), qPrintable(log.messages().join('\n')));
    // Nothing written where it points, nothing installed.
    QCOMPARE(link.entries(), before);
    QVERIFY(!QFile::exists(env.usb() + '/' + installedFile(Plain).section('/', 0, 0)));
    QVERIFY(QFileInfo(env.update()).isSymLink());
}

void WorkerChecks::controlCharactersInTheServerNameAreEscaped()
{
    QVERIFY(serveName(QStringLiteral("a\x01\x1b[2Jb.zip")));
    LogCapture log(QtDebugMsg);
    QCOMPARE(runBatch({ item(Plain) }), reports({ "0:1" }) << endReport(false, 0));
    const QString why = downloadReason(0);
    if (reportsTransferReasons())
        QVERIFY2(why.contains("a\\x01\\x1B[2Jb.zip"), qPrintable(why));
    for (const QString& line : log.messages() + QStringList{ why })
        QVERIFY2(!hasControl(line), qPrintable(line));
}

void WorkerChecks::packageOfAKilledRunIsReclaimed()
{
    // Another program kept "keep.zip" and was killed before recording it.
    const Environment& env = environment();
    QVERIFY(InstallRoot::ensureUpdateFolder());
    {
        PackageHolder killed(env.update(), "killed before its record");
        QCOMPARE(killed.path, env.update("keep.zip"));
    }
    // The next batch takes it away, and its name serves again.
    QCOMPARE(runBatch({ item(KeepGood) }), reports({ "1:1 1:2" }) << endReport(true, 0));
    QVERIFY(QFile::exists(env.usb() + '/' + installedFile(KeepGood)));
    QCOMPARE(env.updateEntries(), QStringList{ "Setup.xml" });
}

void WorkerChecks::heldUpdateFolderEndsTheBatch_data()
{
    QTest::addColumn<int>("tasks");
    QTest::addColumn<bool>("heldAtFirstRequest"); // else from before the batch
    QTest::addColumn<int>("downloads");           // the server's requests
    QTest::newRow("one package, held from the start") << 1 << false << 0;
    QTest::newRow("three packages, held from the start") << 3 << false << 0;
    QTest::newRow("three packages, held once the first was asked for") << 3 << true << 1;
}

void WorkerChecks::heldUpdateFolderEndsTheBatch()
{
    QFETCH(int, tasks);
    QFETCH(bool, heldAtFirstRequest);
    QFETCH(int, downloads);
    // Another program holds "Update" locked and never lets go.
    const Environment& env = environment();
    const RawPackage raw = rawPackage();
    CannedServer server(
        CannedServer::packageReply("raw.zip", raw.bytes, QByteArray::number(raw.bytes.size()), raw.headFields));
    QVERIFY(server.isListening());
    downloadFrom(server.serverPort());
    std::unique_ptr<HeldUpdateFolder> held;
    const auto hold = [&] { held.reset(new HeldUpdateFolder(200)); };
    if (heldAtFirstRequest)
        server.onRequest = [&] {
            if (!held)
                hold();
        };
    else
        hold();
    QVERIFY(heldAtFirstRequest || held->held());
    QList<SoftItem> batch;
    for (int t = 0; t < tasks; ++t)
        batch << raw.task;
    LogCapture log(QtWarningMsg);
    // The batch ends at the first task that meets the held folder: nothing
    // more is downloaded.
    QCOMPARE(runBatch(batch), reports({ "0:1" }) << endReport(false, 0));
    QVERIFY(held && held->held());
    QCOMPARE(server.requests, downloads);
    // One message says which folder is held, in the interface's language,
    // and the worker gives it as the task's reason (the row shows it).
    const QString heldText = QString::fromUtf8("一直被其他程序锁定");
    const QString why = downloadReason(0);
    QVERIFY2(why.contains(env.update()) && why.contains(heldText), qPrintable(why));
    int said = 0;
    for (const QString& line : log.messages())
        said += line.contains(env.update()) && line.contains(heldText) ? 1 : 0;
    QVERIFY2(said == 1, qPrintable(log.messages().join('\n')));
    // The download is gone, nothing is kept or marked, nothing installed.
    QCOMPARE(env.updateEntries(), QStringList());
    QVERIFY(!QFile::exists(env.usb() + '/' + raw.installedFile));
}

void WorkerChecks::packageNamedLikeOurFile_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("kept");
    QTest::newRow("a waiting list's leftover") << "WaitSetup.xml.abcdef" << "_WaitSetup.xml.abcdef";
    QTest::newRow("an installed list's, other case") << "setup.XML.Abc123" << "_setup.XML.Abc123";
    QTest::newRow("a profile's leftover") << "UpdateProfile.xml.QwErTy" << "_UpdateProfile.xml.QwErTy";
}

// A server's name shaped like what a killed list write leaves is kept
// under another: the next write of a list removes those.
void WorkerChecks::packageNamedLikeOurFile()
{
    QFETCH(QString, given);
    QFETCH(QString, kept);
    const Environment& env = environment();
    QVERIFY(serveName(given));
    // The installation fails: the package waits, named in the waiting list.
    QCOMPARE(runBatch({ item(Broken) }), reports({ "1:1 0:2" }) << endReport(false, 0));
    // Every list is written once more.
    QString why;
    QVERIFY2(InstallRecord::record(item(Plain), true, QString(), env.usb(), &why), qPrintable(why));
    QVERIFY(env.plantInUpdate("other.zip", "other"));
    QVERIFY2(InstallRecord::record(item(KeepA), false, env.update("other.zip"), env.usb(), &why), qPrintable(why));
    const QList<ProfileSoft> none;
    QCOMPARE(writeUpdateProfileList(&none, InstallRoot::profilePath()), 0);
    const QString package = waitingPackage(waitList(), item(Broken).softId);
    QVERIFY2(QFile::exists(package), qPrintable(package));
    QCOMPARE(package, env.update(kept));
}
