// The four software queries against the stand-in with its sample catalogue:
// what they send (signature, language ids), what they take from the replies,
// and how they fail (result codes, faults, dropped and stalled connections,
// a closed port, signing failures, a cancel from another thread).
#include "fixedtext.h"
#include "md5context.h"
#include "soapcallcancel.h"
#include "softquery.h"
#include "standinprocess.h"

#include <QJsonObject>
#include <QTcpServer>
#include <QThread>
#include <QtTest>

namespace {

const QByteArray DemoCc = "100200300";
const QByteArray DemoToken = "5f0c3d1e9a7b4c2d8e6f1a3b5c7d9e0f";
const QByteArray DemoSerial = "986590000101";

// Collects the decoded softName of each item in reply order, so a whole list, order included, can
// be checked with one QCOMPARE.
QStringList names(const QList<WebSoft>& list)
{
    QStringList n;
    for (const WebSoft& w : list)
        n << FixedText::text(w.softName);
    return n;
}

} // namespace

class TestSoftQuery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void latestDiag();
    void languageIds_data();
    void languageIds();
    void publicFilter();
    void mobileApp();
    void history();
    void resultCodes_data();
    void resultCodes();
    void callFailures_data();
    void callFailures();
    void closedPort();
    void signingFails();
    void timeOut();
    void cancelEndsBlockedCall();
    void endpoint_data();
    void endpoint();

private:
    SoftQuery query(int lanId = 1001, const QByteArray& serial = DemoSerial) const
    {
        return SoftQuery(DemoCc, DemoToken, serial, QStringLiteral("http://127.0.0.1"), m_standin.port(), lanId);
    }
    QJsonObject lastEntry() const
    {
        const QJsonArray log = m_standin.requestLog();
        return log.isEmpty() ? QJsonObject() : log.last().toObject();
    }

    // Shared by all slots, so anything in it that reset() does not clear lasts from one test to
    // the next.
    StandinProcess m_standin;
};

void TestSoftQuery::initTestCase()
{
    QVERIFY2(m_standin.start(StandinProcess::demoDataPath()), qPrintable(m_standin.errorString()));
}

void TestSoftQuery::init()
{
    QVERIFY(m_standin.reset());
}

// Restores the two process-wide switches that signingFails, timeOut and cancelEndsBlockedCall
// change, so a failed test cannot leave signing disabled or the time-out override set for the
// tests after it.
void TestSoftQuery::cleanup()
{
    Md5Context::setAvailable(true);
    SoftQuery::setTimeoutOverride(0);
}

void TestSoftQuery::latestDiag()
{
    const SoftQuery::Result r = query().latestDiag();
    QCOMPARE(r.error, 0);
    QVERIFY(r.succeeded());
    QVERIFY(r.hasList);
    // The sample catalogue must give ten diagnostic entries, with BMW first.
    QCOMPARE(r.items.size(), 10);
    const WebSoft& bmw = r.items.first();
    QCOMPARE(FixedText::text(bmw.softName), QStringLiteral("BMW"));
    QCOMPARE(bmw.softId, 101);
    QCOMPARE(bmw.type, 1);
    QCOMPARE(bmw.lanId, 1001);
    QCOMPARE(bmw.versionDetailId, 10100);
    QCOMPARE(FixedText::text(bmw.versionNo), QStringLiteral("V10.20"));
    QCOMPARE(FixedText::text(bmw.softPackageID), QStringLiteral("BMW"));
    // These text fields come back as strings, so the vehicle type and the area are compared as
    // "1", not as numbers.
    QCOMPARE(FixedText::text(bmw.diagVehicleType), QStringLiteral("1"));
    QCOMPARE(FixedText::text(bmw.softApplicableArea), QStringLiteral("1"));

    // The stand-in checked the signature: cc, serialNo, lanId, defaultLanId, token.
    const QJsonObject entry = lastEntry();
    QCOMPARE(entry.value("op").toString(), QStringLiteral("queryLatestDiagSofts"));
    QCOMPARE(entry.value("outcome").toString(), QStringLiteral("ok"));
    QCOMPARE(entry.value("cc").toString(), QString::fromLatin1(DemoCc));
    QCOMPARE(entry.value("wireIssues").toArray(), QJsonArray());
}

void TestSoftQuery::languageIds_data()
{
    QTest::addColumn<int>("lanId");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("firstVersionName");
    QTest::newRow("Chinese") << 1002 << "<lanId>1002</lanId><defaultLanId>1002</defaultLanId>" << "BMW";
    QTest::newRow("English") << 1001 << "<lanId>1001</lanId><defaultLanId>1001</defaultLanId>" << "BMW";
    // For lanId 221 the request keeps 221 but sends 1001 as the default language, and the reply's
    // items carry 1001.
    QTest::newRow("Traditional Chinese falls back to English")
        << 221 << "<lanId>221</lanId><defaultLanId>1001</defaultLanId>" << "BMW";
}

void TestSoftQuery::languageIds()
{
    QFETCH(int, lanId);
    QFETCH(QString, sent);
    const SoftQuery::Result r = query(lanId).latestDiag();
    QVERIFY(r.succeeded());
    QVERIFY(!r.items.isEmpty());
    const QJsonObject entry = lastEntry();
    QCOMPARE(entry.value("outcome").toString(), QStringLiteral("ok"));
    // Both tags are matched as one substring, so their order and adjacency in the body are checked
    // too; on failure the whole body is printed.
    QVERIFY2(entry.value("body").toString().contains(sent), qPrintable(entry.value("body").toString()));
    // Traced through the rows: 221 expects items tagged 1001, while 1001 and 1002 each expect
    // their own id back.
    QCOMPARE(r.items.first().lanId, lanId == 221 ? 1001 : lanId);
}

void TestSoftQuery::publicFilter()
{
    const SoftQuery::Result r = query().latestPublic();
    QVERIFY(r.succeeded());
    // "TavroUpdateTool" and "FirmwareUpdate" are tools of the program itself.
    QCOMPARE(names(r.items), QStringList({ "Diagnostic program", "Download binaries", "Vehicle database",
                                           "Help documents" }));
    // Every public entry has type 2 and empty vehicle-type and area fields, unlike the diagnostic
    // entries checked in latestDiag.
    for (const WebSoft& w : r.items) {
        QCOMPARE(w.type, 2);
        QVERIFY(FixedText::isEmpty(w.diagVehicleType));
        QVERIFY(FixedText::isEmpty(w.softApplicableArea));
    }
    QCOMPARE(lastEntry().value("outcome").toString(), QStringLiteral("ok"));
}

void TestSoftQuery::mobileApp()
{
    const SoftQuery::Result r = query().mobileApp(QStringLiteral("Phone app"));
    QVERIFY(r.succeeded());
    QCOMPARE(r.items.size(), 1);
    const WebSoft& app = r.items.first();
    // Fields the reply leaves unset must stay at zero or empty: softId and lanId are 0 and there
    // is no package id.
    QCOMPARE(app.softId, 0);
    QCOMPARE(app.type, 2);
    QCOMPARE(app.lanId, 0);
    QCOMPARE(app.versionDetailId, 9001);
    QCOMPARE(FixedText::text(app.softName), QStringLiteral("Phone app"));
    QCOMPARE(FixedText::text(app.versionNo), QStringLiteral("2.3.0"));
    QVERIFY(FixedText::isEmpty(app.softPackageID));
    const QJsonObject entry = lastEntry();
    QCOMPARE(entry.value("outcome").toString(), QStringLiteral("ok"));
    // The request body must carry the fixed version number immediately followed by the product
    // type.
    QVERIFY(entry.value("body").toString().contains("<versionNo>1.00.000</versionNo><pdtType>215</pdtType>"));
}

void TestSoftQuery::history()
{
    // Each returned entry must match the softId 101 and the type 1 that were asked for.
    const SoftQuery::Result r = query().history(101, 1);
    QVERIFY(r.succeeded());
    QStringList versions;
    for (const WebSoft& w : r.items) {
        versions << FixedText::text(w.versionNo);
        QCOMPARE(w.type, 1);
        QCOMPARE(w.softId, 101);
    }
    QCOMPARE(versions, QStringList({ "V10.10", "V9.80" })); // the versions before the latest
    QCOMPARE(lastEntry().value("outcome").toString(), QStringLiteral("ok"));

    // An unknown softId is not a transport failure: error stays 0, the reply's code is 404, and no
    // items are kept.
    const SoftQuery::Result unknown = query().history(999, 1);
    QCOMPARE(unknown.error, 0);
    QCOMPARE(unknown.code, QByteArray("404"));
    QVERIFY(unknown.items.isEmpty());
}

void TestSoftQuery::resultCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("664") << "664" << "986590000199";
    QTest::newRow("401") << "401" << "";
    QTest::newRow("402") << "402" << "";
    QTest::newRow("405") << "405" << "";
    QTest::newRow("606") << "606" << "失败";
}

void TestSoftQuery::resultCodes()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    QVERIFY(m_standin.setFault("queryLatestDiagSofts", "code", code, 1, message));
    const SoftQuery::Result r = query().latestDiag();
    QCOMPARE(r.error, 0);
    // A non-success code still counts as a parsed reply: hasReturn is set and error is 0, yet
    // succeeded() is false and no items are kept.
    QVERIFY(r.hasReturn);
    QVERIFY(!r.succeeded());
    QCOMPARE(QString::fromUtf8(r.code), code);
    if (!message.isEmpty())
        QCOMPARE(QString::fromUtf8(r.message), message);
    QVERIFY(r.items.isEmpty());
}

// Each failure mode must map to its error: a fault with a fault code gives 12 and one with an
// empty value gives 2, while every drop and stall gives -1.
void TestSoftQuery::callFailures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("error");
    QTest::newRow("SOAP fault") << "fault" << "ns1:InvalidToken" << 12;
    QTest::newRow("server fault") << "fault" << "" << 2;
    QTest::newRow("dropped before the reply") << "drop" << "0" << -1;
    QTest::newRow("dropped inside the reply") << "drop" << "120" << -1;
    QTest::newRow("stalled, then closed") << "stall" << "300" << -1;
}

void TestSoftQuery::callFailures()
{
    QFETCH(QString, mode);
    QFETCH(QString, value);
    QFETCH(int, error);
    QVERIFY(m_standin.setFault("queryLatestDiagSofts", mode, value, 1));
    const SoftQuery::Result r = query().latestDiag();
    // Whatever the error value, a failed call leaves items empty and succeeded() false.
    QCOMPARE(r.error, error);
    QVERIFY(!r.succeeded());
    QVERIFY(r.items.isEmpty());
}

void TestSoftQuery::closedPort()
{
    // Listening on port 0 lets the system pick a free local port; closing it again leaves a port
    // that nothing listens on.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const int port = probe.serverPort();
    probe.close();
    const SoftQuery q(DemoCc, DemoToken, DemoSerial, QStringLiteral("http://127.0.0.1"), port, 1001);
    // The call is made on a copy, so the test also covers a copied query that still targets the
    // closed port.
    const SoftQuery::Result r = SoftQuery(q).latestDiag();
    QCOMPARE(r.error, 28);
}

void TestSoftQuery::signingFails()
{
    // With MD5 unavailable, all four queries must fail with SignFailed before anything is sent;
    // clearing the log first is what makes the final size check meaningful.
    Md5Context::setAvailable(false);
    QVERIFY(m_standin.clearLog());
    QCOMPARE(query().latestDiag().error, int(SoftQuery::SignFailed));
    QCOMPARE(query().latestPublic().error, int(SoftQuery::SignFailed));
    QCOMPARE(query().mobileApp(QString()).error, int(SoftQuery::SignFailed));
    QCOMPARE(query().history(101, 1).error, int(SoftQuery::SignFailed));
    QCOMPARE(m_standin.requestLog().size(), 0); // nothing was sent
}

void TestSoftQuery::timeOut()
{
    // The server stays silent for an hour: only the one-second time-out can
    // end the call before the test's own time-out does.
    SoftQuery::setTimeoutOverride(1);
    // The stall value is in milliseconds: 3,600,000 ms is the hour named in the comment above.
    QVERIFY(m_standin.setFault("queryLatestDiagSofts", "stall", "3600000", 1));
    const SoftQuery::Result r = query().latestDiag();
    // The time-out reports -1, the same error as a dropped or stalled connection in callFailures.
    QCOMPARE(r.error, -1);
}

void TestSoftQuery::cancelEndsBlockedCall()
{
    // Server and time-out both wait an hour: only the cancel can end the call
    // before the test's own time-out does.
    SoftQuery::setTimeoutOverride(3600);
    // The override is in seconds and the stall in milliseconds, so 3600 s and 3,600,000 ms are
    // both one hour.
    QVERIFY(m_standin.setFault("queryLatestDiagSofts", "stall", "3600000", 1));
    SoapCallCancel cancel;
    SoftQuery::Result result;
    // A sentinel unlike every expected error, so a worker that never assigns result fails the
    // final check instead of passing by chance.
    result.error = 12345;
    // Built on the test thread; the worker copies it into its own object and attaches the cancel
    // to that copy.
    const SoftQuery q = query();
    // The lambda captures cancel, result and q by reference, which is why the worker must finish
    // before this function returns.
    QThread* worker = QThread::create([&] {
        SoftQuery own(q);
        own.setCancel(&cancel);
        result = own.latestDiag();
    });
    worker->start();
    // The request has reached the server, which now holds it.
    QTRY_COMPARE_WITH_TIMEOUT(m_standin.requestLog().size(), 1, 60000);
    // Shows that the call is still blocked at this point, so the -1 checked below comes from the
    // cancel.
    QVERIFY(worker->isRunning());
    cancel.cancel();
    worker->wait(); // the worker uses this frame's objects: never leave it running
    delete worker;
    QCOMPARE(result.error, -1);

    // Once cancelled, nothing more is sent.
    QVERIFY(m_standin.reset());
    SoftQuery after = query();
    after.setCancel(&cancel);
    QCOMPARE(after.latestDiag().error, 28);
    QCOMPARE(m_standin.requestLog().size(), 0);
}

void TestSoftQuery::endpoint_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("expected");
    QTest::newRow("port apart") << "http://127.0.0.1" << 8123 << "http://127.0.0.1:8123/services/tavroJoxDiagSoftService";
    QTest::newRow("default port") << "http://product.example/platform" << 80
                                  << "http://product.example/platform/services/tavroJoxDiagSoftService";
    QTest::newRow("trailing slash") << "http://product.example/" << 80
                                    << "http://product.example/services/tavroJoxDiagSoftService";
    QTest::newRow("path and port") << "http://10.0.0.5/platform" << 9000
                                   << "http://10.0.0.5:9000/platform/services/tavroJoxDiagSoftService";
}

void TestSoftQuery::endpoint()
{
    QFETCH(QString, site);
    QFETCH(int, port);
    QFETCH(QString, expected);
    const SoftQuery q(DemoCc, DemoToken, DemoSerial, site, port, 1001);
    // The endpoint is built without any network traffic, and only the LatestDiag operation is
    // checked.
    QCOMPARE(QString::fromUtf8(q.endpoint(SoftQuery::LatestDiag)), expected);
}

QTEST_MAIN(TestSoftQuery)
#include "tst_softquery.moc"
