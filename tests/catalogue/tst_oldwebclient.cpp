// The old web service's HTTP client against the stand-in on 127.0.0.1:
// request paths with percent-encoded parameters, the language codes, the
// refusal reply, failures and time-outs, and package downloads; compressed
// and oversized replies from a server of the test's own.
#include "cmyqhttp.h"
#include "installroot.h"
#include "ncpreplyreader.h"

#include "compressedbody.h"
#include "logcapture.h"
#include "oldweb_fixture.h"
#include "rawreplyserver.h"
#include "standinprocess.h"
#include "tempinstallroot.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace OldWebFixture;

// Each test gets a fresh install root and a config file pointing at the local server; the client
// is built lazily, so any settings change made before the first client() call takes effect.
class TestOldWebClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void serialNumbers();
    void encodedParameters();
    void languageCodes_data();
    void languageCodes();
    void failures_data();
    void failures();
    void timeOutAndNoReentry();
    void noFileNoRequest();
    void download_data();
    void download();
    void progressDeduplicated();
    void defaultHost();
    void passwordNeverLogged();
    void compressedListReplies_data();
    void compressedListReplies();
    void oversizedListReplies_data();
    void oversizedListReplies();
    void compressedDownloads_data();
    void compressedDownloads();

private:
    void serveRaw(RawReplyServer* server);
    CMyQHttp* client();
    void setLanguage(const QString& setting);

    // A server process started once for the whole test case and reset before each test; its
    // request log is what the checks read.
    StandinProcess m_standin;
    QScopedPointer<TempInstallRoot> m_root;
    QScopedPointer<CMyQHttp> m_client;
    // Holds config.ini, which the client is pointed at through the environment.
    QTemporaryDir m_dir;
};

// Sets the config-file variable before any client exists, so every client reads the test's own
// config.ini.
void TestOldWebClient::initTestCase()
{
    QVERIFY2(m_standin.start(data()), qPrintable(m_standin.errorString()));
    qputenv("TAVRO_CONFIG_FILE", QFile::encodeName(m_dir.filePath("config.ini")));
}

void TestOldWebClient::init()
{
    // Clears the server's faults and request log left by the previous test.
    m_standin.reset();
    m_root.reset(new TempInstallRoot);
    QSettings config(m_dir.filePath("config.ini"), QSettings::IniFormat);
    // Every test starts from a config holding only the server address; language and other keys
    // come back only when a test sets them.
    config.clear();
    config.setValue("/website/services", QString("127.0.0.1:%1").arg(m_standin.port()));
    config.sync();
    // Some tests lower the timeout, and the setting is static, so it is restored here.
    CMyQHttp::setSyncTimeoutMs(CMyQHttp::DefaultSyncTimeoutMs);
    CMyQHttp::resetProgressMemory(); // the de-duplication is process-wide
    // Dropping the client makes the next client() build a new one from the settings just written.
    m_client.reset();
}

void TestOldWebClient::cleanup()
{
    // The client is destroyed before the install root it writes into.
    m_client.reset();
    m_root.reset();
}

// Creates the client once per test with fixed credentials; the same user name and password must
// appear in the logged request target.
CMyQHttp* TestOldWebClient::client()
{
    if (!m_client) {
        m_client.reset(new CMyQHttp);
        m_client->setUserName("oldweb");
        m_client->setPassword("old1234");
        m_client->setSerialNo("980540000101");
    }
    return m_client.data();
}

// A null string removes the key, which tests the default; an empty string would instead be stored
// as a value.
void TestOldWebClient::setLanguage(const QString& setting)
{
    QSettings config(m_dir.filePath("config.ini"), QSettings::IniFormat);
    if (setting.isNull())
        config.remove("/language/diagSoftLangid");
    else
        config.setValue("/language/diagSoftLangid", setting);
    config.sync();
}

void TestOldWebClient::serialNumbers()
{
    QCOMPARE(client()->host(), QString("127.0.0.1:%1").arg(m_standin.port()));
    // 0 means success for the synchronous queries.
    QCOMPARE(client()->getSerialNoByNamePw("sn.xml"), 0);
    // The reply lies in the owner-only Update folder, whole.
    const QString path = CMyQHttp::replyFilePath("sn.xml");
    QCOMPARE(path, InstallRoot::updateFile("sn.xml"));
    // No group or other read or write bit may be set on the reply file.
    QCOMPARE(QFile(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    QStringList serials;
    QVERIFY(NcpReplyReader().parseNcpSerialList(path, &serials));
    QCOMPARE(serials, QStringList({ "980540000101", "984050000202" }));

    const QList<QJsonObject> log = oldWebRequests(m_standin);
    QCOMPARE(log.size(), 1);
    // The exact target fixes the path, the parameter order and the command name.
    QCOMPARE(log.at(0).value("target").toString(),
             QString("/service/ncpCheckUser?_cmd=_getSerialNoByNamePw&_nm=oldweb&_pwd=old1234"));
    const QJsonObject headers = log.at(0).value("httpHeaders").toObject();
    // The expected value keeps this exact mixed case.
    QCOMPARE(headers.value("connection").toString(), QString("keep-Alive"));
    QCOMPARE(headers.value("host").toString(), QString("127.0.0.1:%1").arg(m_standin.port()));
}

// User name and password containing reserved characters must reach the server intact and appear
// only percent-encoded in the target, never with a raw space.
void TestOldWebClient::encodedParameters()
{
    CMyQHttp* http = client();
    http->setUserName(OddUser);
    http->setPassword(OddPassword);
    http->setSerialNo("980990000404");
    QCOMPARE(http->getSerialNoByNamePw("sn.xml"), 0);
    QCOMPARE(http->queryDiagVersions("diagnosticlist.xml"), 0);
    QCOMPARE(http->queryPublicVersions("publicsoftlist.xml"), 0);

    const QList<QJsonObject> log = oldWebRequests(m_standin);
    QCOMPARE(log.size(), 3);
    for (const QJsonObject& entry : log) {
        const QJsonObject params = entry.value("params").toObject();
        QCOMPARE(params.value("_nm").toString(), OddUser);
        QCOMPARE(params.value("_pwd").toString(), OddPassword);
        QCOMPARE(entry.value("account").toString(), OddUser);
        QVERIFY(!entry.value("target").toString().contains(' '));
    }
    // The expected target fixes the exact encoding of both values.
    QVERIFY(log.at(0).value("target").toString().contains("_nm=a%20b%26c%3Dd%2F%C3%A9%3F&_pwd=p%25w%2Bd%231"));
    // The diagnostic query sends _stype 2 and the public one sends 1; only the diagnostic query is
    // checked for _extend and _sn.
    QCOMPARE(log.at(1).value("params").toObject().value("_stype").toString(), QString("2"));
    QCOMPARE(log.at(2).value("params").toObject().value("_stype").toString(), QString("1"));
    QCOMPARE(log.at(1).value("params").toObject().value("_extend").toString(), QString("tavro"));
    QCOMPARE(log.at(1).value("params").toObject().value("_sn").toString(), QString("980990000404"));
}

// 1002, 1001 and 1003 map to 1, 2 and 3; any other value is sent as it stands, and a missing
// setting sends 2.
void TestOldWebClient::languageCodes_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("code");
    QTest::newRow("1002") << "1002" << "1";
    QTest::newRow("1001") << "1001" << "2";
    QTest::newRow("1003") << "1003" << "3";
    QTest::newRow("4") << "4" << "4";
    QTest::newRow("13 as it stands") << "13" << "13";
    QTest::newRow("no value") << QString() << "2";
}

// Both list queries must send the same _lang.
void TestOldWebClient::languageCodes()
{
    QFETCH(QString, setting);
    QFETCH(QString, code);
    setLanguage(setting);
    QCOMPARE(client()->queryDiagVersions("diagnosticlist.xml"), 0);
    QCOMPARE(client()->queryPublicVersions("publicsoftlist.xml"), 0);
    const QList<QJsonObject> log = oldWebRequests(m_standin);
    QCOMPARE(log.size(), 2);
    for (const QJsonObject& entry : log)
        QCOMPARE(entry.value("params").toObject().value("_lang").toString(), code);
}

// A wrong password and a refusal reply both give CMyQHttp::Refused; an empty reply and a dropped
// connection give -1.
void TestOldWebClient::failures_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("result");
    QTest::newRow("wrong password") << "nothispw" << QString() << int(CMyQHttp::Refused);
    QTest::newRow("refusal reply") << "old1234" << "refuse" << int(CMyQHttp::Refused);
    QTest::newRow("empty reply") << "old1234" << "empty" << -1;
    QTest::newRow("dropped") << "old1234" << "drop" << -1;
}

void TestOldWebClient::failures()
{
    QFETCH(QString, password);
    QFETCH(QString, fault);
    QFETCH(int, result);
    // A stale reply of an earlier query must not survive a failed one.
    QFile stale(CMyQHttp::replyFilePath("sn.xml"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("<NCP><productSerialNo>1</productSerialNo></NCP>");
    stale.close();
    // With no fault the only failure is the wrong password itself.
    if (!fault.isEmpty())
        QVERIFY(m_standin.setFault("oldweb", fault));
    client()->setPassword(password);
    QCOMPARE(client()->getSerialNoByNamePw("sn.xml"), result);
    // QFileInfo reports 0 for an empty file and for a missing one, so the stale reply is either
    // truncated or gone.
    QCOMPARE(QFileInfo(CMyQHttp::replyFilePath("sn.xml")).size(), 0);
    QCOMPARE(client()->queryDiagVersions("diagnosticlist.xml"), result);
    QCOMPARE(QFileInfo(CMyQHttp::replyFilePath("diagnosticlist.xml")).size(), 0);
}

// The first query waits up to 400 ms on a stalled server; a timer started before it fires inside
// that wait and issues a second query on the same client.
void TestOldWebClient::timeOutAndNoReentry()
{
    CMyQHttp::setSyncTimeoutMs(400);
    QVERIFY(m_standin.setFault("ncpCheckUser", "stall", "20000", 1));
    CMyQHttp* http = client();
    // Starts at 1 so a nested call that never ran would fail the comparison with -1.
    int nested = 1;
    // While the first query waits, a second one is refused at once.
    QTimer::singleShot(100, [&] { nested = http->getSerialNoByNamePw("other.xml"); });
    QCOMPARE(http->getSerialNoByNamePw("sn.xml"), -1);
    QCOMPARE(nested, -1);
    // After the time-out the client no longer counts as waiting, so later queries are accepted.
    QVERIFY(!http->isWaiting());
    // The next query opens a new connection and works (with time to do so).
    CMyQHttp::setSyncTimeoutMs(CMyQHttp::DefaultSyncTimeoutMs);
    QCOMPARE(http->getSerialNoByNamePw("sn.xml"), 0);
}

// If the reply file cannot be created, the call fails with -1 before anything is sent.
void TestOldWebClient::noFileNoRequest()
{
    QCOMPARE(client()->getSerialNoByNamePw(m_dir.filePath("missing/dir/sn.xml")), -1);
    QCOMPARE(oldWebRequests(m_standin).size(), 0);
}

// Faults on the dl command: no file name in the reply, a name with directory parts that must be
// reduced to its base name inside Update, and a list-file name that leaves fileName empty.
void TestOldWebClient::download_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("faultValue");
    QTest::addColumn<QString>("name");
    QTest::newRow("package") << QString() << QString() << "MKBMW_10.20.zip";
    QTest::newRow("no file name") << "noname" << QString() << QString();
    QTest::newRow("hostile name") << "hostile" << "../../../etc/evil.zip" << "evil.zip";
    QTest::newRow("list file name") << "hostile" << "Setup.xml" << QString();
}

// downloadSoft returns 0 at once and finishes asynchronously; the index passed in is reported by
// downloadIndex while the download runs, by the progress signal, and is reset to -1 once it is
// done.
void TestOldWebClient::download()
{
    QFETCH(QString, fault);
    QFETCH(QString, faultValue);
    QFETCH(QString, name);
    if (!fault.isEmpty())
        QVERIFY(m_standin.setFault("dl", fault, faultValue));
    CMyQHttp* http = client();
    http->setLanguage("2");
    QSignalSpy done(http, &CMyQHttp::signalhttpDone4soft);
    QSignalSpy listDone(http, &CMyQHttp::signalhttpDone);
    QSignalSpy progress(http, &CMyQHttp::DownloadProgress);
    QCOMPARE(http->downloadSoft(3, 50101, 2), 0);
    QCOMPARE(http->downloadIndex(), 3);
    QVERIFY(done.wait(60000));
    QCOMPARE(done.size(), 1);
    // false here means success; compressedDownloads expects true for a failed download.
    QCOMPARE(done.at(0).at(0).toBool(), false);
    // A download must not emit the list-query signal.
    QCOMPARE(listDone.size(), 0);
    QCOMPARE(http->downloadIndex(), -1);
    // With no usable name, fileName is empty, yet the temporary file below still holds the
    // package.
    QCOMPARE(http->fileName(), name.isEmpty() ? QString() : InstallRoot::updateFile(name));
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toInt(), 3);

    // The package streamed into a temporary file of the Update folder.
    const QString temp = http->downloadTempPath();
    QCOMPARE(QFileInfo(temp).absolutePath(), QFileInfo(InstallRoot::updateFolder()).absoluteFilePath());
    QFile f(temp);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The body must arrive unchanged, starting with the zip local-header signature.
    QVERIFY(f.readAll().startsWith("PK\x03\x04"));

    const QList<QJsonObject> log = oldWebRequests(m_standin);
    QCOMPARE(log.size(), 1);
    const QJsonObject params = log.at(0).value("params").toObject();
    QCOMPARE(params.value("_cmd").toString(), QString("dl"));
    QCOMPARE(params.value("_sid").toString(), QString("50101"));
    QCOMPARE(params.value("_stype").toString(), QString("2"));
    QCOMPARE(params.value("_lang").toString(), QString("2"));
}

// The progress slot is called directly; a repeat of the same (done, total) pair is dropped, and
// any change in either number is reported with the download index first.
void TestOldWebClient::progressDeduplicated()
{
    CMyQHttp::resetProgressMemory();
    QVERIFY(m_standin.setFault("dl", "stall", "20000", 1));
    CMyQHttp* http = client();
    CMyQHttp other;
    QSignalSpy progress(http, &CMyQHttp::DownloadProgress);
    // The stall keeps this download open, so the client counts as downloading while the slot is
    // called.
    http->downloadSoft(1, 50101, 2); // stays unanswered
    const int done = 100, total = 200;
    QVERIFY(QMetaObject::invokeMethod(http, "dataReadProgress", Q_ARG(qint64, done), Q_ARG(qint64, total)));
    QVERIFY(QMetaObject::invokeMethod(http, "dataReadProgress", Q_ARG(qint64, done), Q_ARG(qint64, total)));
    QCOMPARE(progress.size(), 1);
    QCOMPARE(progress.at(0), QVariantList({ 1, 100, 200 }));
    QVERIFY(QMetaObject::invokeMethod(http, "dataReadProgress", Q_ARG(qint64, 101), Q_ARG(qint64, total)));
    QCOMPARE(progress.size(), 2);
    // A client not downloading reports nothing.
    QSignalSpy otherProgress(&other, &CMyQHttp::DownloadProgress);
    // A client with no download in progress emits no progress at all.
    QVERIFY(QMetaObject::invokeMethod(&other, "dataReadProgress", Q_ARG(qint64, 5), Q_ARG(qint64, 9)));
    QCOMPARE(otherProgress.size(), 0);
    // Closing ends the held download; resetting the server clears the stall for the next test.
    http->closeConnection();
    QVERIFY(!http->hasPendingRequests());
    m_standin.reset();
}

// Each check builds a new client so it reads the setting just written; an empty value falls back
// to the built-in host, and a URL loses its scheme and trailing slash, leaving host and port.
void TestOldWebClient::defaultHost()
{
    QSettings config(m_dir.filePath("config.ini"), QSettings::IniFormat);
    config.setValue("/website/services", "");
    config.sync();
    QCOMPARE(CMyQHttp().host(), QString("ncp.tavrodiag.example"));
    config.setValue("/website/services", "http://old.example:8080/");
    config.sync();
    QCOMPARE(CMyQHttp().host(), QString("old.example:8080"));
}

// Drives every failure path with debug output captured: a time-out, a dropped connection, an empty
// reply and a refused download. The password and the _pwd parameter name must appear in no line.
void TestOldWebClient::passwordNeverLogged()
{
    CMyQHttp::setSyncTimeoutMs(400);
    QVERIFY(m_standin.setFault("ncpCheckUser", "stall", "20000", 1));
    QVERIFY(m_standin.setFault("vsDiag", "drop"));
    QVERIFY(m_standin.setFault("vsPublic", "empty"));
    LogCapture log(QtDebugMsg);
    CMyQHttp* http = client();
    http->setPassword("s3cret-Pw");
    QCOMPARE(http->getSerialNoByNamePw("sn.xml"), -1);
    QCOMPARE(http->queryDiagVersions("diagnosticlist.xml"), -1);
    QCOMPARE(http->queryPublicVersions("publicsoftlist.xml"), -1);
    http->setLanguage("2");
    QSignalSpy done(http, &CMyQHttp::signalhttpDone4soft);
    http->downloadSoft(0, 99999, 2); // the refusal, as a package
    QVERIFY(done.wait(60000));
    // A non-empty log makes sure the checks below actually ran over some messages.
    QVERIFY(!log.messages().isEmpty());
    for (const QString& line : log.messages()) {
        QVERIFY2(!line.contains("s3cret"), qPrintable(line));
        QVERIFY2(!line.contains("_pwd"), qPrintable(line));
    }
    m_standin.reset();
}

// Starts the raw server and points the config at its port; each test calls this before its first
// client().
void TestOldWebClient::serveRaw(RawReplyServer* server)
{
    QVERIFY(server->start());
    QSettings config(m_dir.filePath("config.ini"), QSettings::IniFormat);
    config.setValue("/website/services", QString("127.0.0.1:%1").arg(server->port()));
    config.sync();
}

namespace {

// A complete serial reply; rows that keep it expect these exact bytes in both reply files and in
// readAll.
const QByteArray SerialReply = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NCP><productSerialNo>980540000101"
                               "</productSerialNo></NCP>\n";

QByteArray length(const QByteArray& body)
{
    return "Content-Length: " + QByteArray::number(body.size());
}

// Splits the request head into lines and matches case-insensitively; trimmed() removes the
// trailing carriage return.
bool askedForIdentity(const QByteArray& requestHead)
{
    for (const QByteArray& line : requestHead.split('\n'))
        if (line.trimmed().toLower() == "accept-encoding: identity")
            return true;
    return false;
}

} // namespace

// Only an identity body, with or without a length, is kept; gzip, deflate, br and any chain of
// codings that includes one are refused, highly compressed bodies included.
void TestOldWebClient::compressedListReplies_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("kept");
    const QByteArray gz = CompressedBody::gzip(SerialReply);
    const QByteArray bomb = CompressedBody::gzipBomb(2 << 20); // 2 GB of zeros
    QTest::newRow("identity as sent") << RawReplyServer::head({ "Content-Encoding: identity", length(SerialReply) })
                                      << SerialReply << true;
    QTest::newRow("identity, no length") << RawReplyServer::head({}) << SerialReply << true;
    QTest::newRow("gzip") << RawReplyServer::head({ "Content-Encoding: gzip", length(gz) }) << gz << false;
    QTest::newRow("gzip, no length") << RawReplyServer::head({ "Content-Encoding: gzip" }) << gz << false;
    QTest::newRow("gzip, chunked") << RawReplyServer::head({ "Content-Encoding: gzip", "Transfer-Encoding: chunked" })
                                   << QByteArray::number(gz.size(), 16) + "\r\n" + gz + "\r\n0\r\n\r\n" << false;
    const QByteArray deflated = CompressedBody::zlibDeflate(SerialReply);
    QTest::newRow("deflate") << RawReplyServer::head({ "Content-Encoding: deflate", length(deflated) }) << deflated
                             << false;
    QTest::newRow("br") << RawReplyServer::head({ "Content-Encoding: br", "Content-Length: 5" }) << QByteArray("\x0b\x02\x80xy")
                        << false;
    QTest::newRow("identity, then gzip") << RawReplyServer::head({ "Content-Encoding: identity, gzip", length(gz) }) << gz
                                         << false;
    QTest::newRow("gzip bomb") << RawReplyServer::head({ "Content-Encoding: gzip", length(bomb) }) << bomb << false;
    QTest::newRow("gzip bomb, no length") << RawReplyServer::head({ "Content-Encoding: gzip" }) << bomb << false;
}

// We ask for the reply as sent; one coded otherwise is refused before any
// of it is inflated, whatever its size.
void TestOldWebClient::compressedListReplies()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(bool, kept);
    RawReplyServer server;
    serveRaw(&server);
    server.setReply(head, body);
    LogCapture log(QtWarningMsg);
    CMyQHttp* http = client();
    QCOMPARE(http->getSerialNoByNamePw("sn.xml"), kept ? 0 : -1);
    QCOMPARE(http->queryDiagVersions("diagnosticlist.xml"), kept ? 0 : -1);
    QCOMPARE(http->readAll(), kept ? SerialReply : QByteArray());
    for (const char* file : { "sn.xml", "diagnosticlist.xml" }) {
        QFile stored(CMyQHttp::replyFilePath(file));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), kept ? SerialReply : QByteArray());
    }
    // Qt may send a request again when the server closes at once.
    const QList<QByteArray> requests = server.requests();
    // Two queries mean at least two requests, and every one of them, repeats included, must ask
    // for identity encoding.
    QVERIFY(requests.size() >= 2);
    for (const QByteArray& request : requests)
        QVERIFY2(askedForIdentity(request), request.constData());
    // The warning names the header only when a reply is refused.
    QCOMPARE(log.contains("Content-Encoding"), !kept);
}

void TestOldWebClient::oversizedListReplies_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<qint64>("pieces");
    // 32 << 20 is 33 554 432 bytes; a declared length one above it is refused from the header
    // alone, so no body pieces are sent.
    const int cap = 32 << 20;
    QTest::newRow("declared larger") << RawReplyServer::head({ "Content-Length: " + QByteArray::number(cap + 1) })
                                     << qint64(0);
    // Thirty-three 1 MiB pieces reach 34 603 008 bytes, over the cap while the reply is still
    // arriving.
    QTest::newRow("larger as it comes") << RawReplyServer::head({}) << qint64(33);
    QTest::newRow("larger as it comes, chunked")
        << RawReplyServer::head({ "Transfer-Encoding: chunked" }) << qint64(33);
}

// The server holds the connection open after what it sent: the refusal
// must come from the count, not from the end of the reply.
void TestOldWebClient::oversizedListReplies()
{
    QFETCH(QByteArray, head);
    QFETCH(qint64, pieces);
    const bool chunked = head.contains("chunked");
    QByteArray piece(1 << 20, 'x');
    if (chunked)
        piece = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    RawReplyServer server;
    serveRaw(&server);
    server.setReply(head, piece, pieces, true);
    LogCapture log(QtWarningMsg);
    QCOMPARE(client()->getSerialNoByNamePw("sn.xml"), -1);
    QCOMPARE(QFileInfo(CMyQHttp::replyFilePath("sn.xml")).size(), 0);
    QVERIFY(client()->readAll().isEmpty());
    // The refusal must come from the size check, not from the time-out.
    QVERIFY2(log.contains("larger than"), qPrintable(log.messages().join('\n')));
    QVERIFY(!log.contains("no reply within"));
}

void TestOldWebClient::compressedDownloads_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");
    // A 4004-byte body starting with the zip signature, so only the coding sets these rows apart.
    const QByteArray zip = QByteArray("PK\x03\x04", 4) + QByteArray(4000, 'z');
    const QByteArray gz = CompressedBody::gzip(zip);
    const QByteArray bomb = CompressedBody::gzipBomb(1 << 20); // 1 GB of zeros
    const QByteArray name = "content-disposition: attachment;filename=\"MKBMW_10.20.zip\"";
    QTest::newRow("gzip") << RawReplyServer::head({ name, "Content-Encoding: gzip", length(gz) }) << gz;
    QTest::newRow("gzip, no length") << RawReplyServer::head({ name, "Content-Encoding: gzip" }) << gz;
    const QByteArray deflated = CompressedBody::zlibDeflate(zip);
    QTest::newRow("deflate, no length") << RawReplyServer::head({ name, "Content-Encoding: deflate" }) << deflated;
    QTest::newRow("gzip bomb") << RawReplyServer::head({ name, "Content-Encoding: gzip", length(bomb) }) << bomb;
    QTest::newRow("gzip bomb, no length") << RawReplyServer::head({ name, "Content-Encoding: gzip" }) << bomb;
}

// A compressed package is a failed download: nothing of it is inflated
// into "Update".
void TestOldWebClient::compressedDownloads()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    RawReplyServer server;
    serveRaw(&server);
    server.setReply(head, body);
    LogCapture log(QtWarningMsg);
    CMyQHttp* http = client();
    http->setLanguage("2");
    QSignalSpy done(http, &CMyQHttp::signalhttpDone4soft);
    QCOMPARE(http->downloadSoft(0, 50101, 2), 0);
    QVERIFY(done.wait(60000));
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.at(0).at(0).toBool(), true);
    QCOMPARE(http->downloadSize(), qint64(0));
    QCOMPARE(QFileInfo(http->downloadTempPath()).size(), qint64(0));
    QVERIFY(askedForIdentity(server.requests().value(0)));
    QVERIFY2(log.contains("Content-Encoding"), qPrintable(log.messages().join('\n')));
}

// Runs the tests with a non-GUI application object; the moc include is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestOldWebClient)
#include "tst_oldwebclient.moc"
