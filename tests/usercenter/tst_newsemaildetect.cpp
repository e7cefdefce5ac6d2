// The new-message detector against reply servers on 127.0.0.1: its reports,
// the automatic login after an expired login (reading the remembered
// password through the GUI thread, as the real keyring requires), pause
// and deletion.

#include "credentialstore.h"
#include "guionlykeyring.h"
#include "qrxnewsemaildetectthread.h"
#include "soapreplybounds.h"
#include "storedsettings.h"
#include "usercenterfixture.h"
#include "usercentersoap.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const QByteArray URI = UserCenterSoap::ServiceNamespace;

// Builds a whole reply for the operation by handing it to serviceReply. A header, when one is
// given, goes with it into the reply.
QByteArray response(const QByteArray &operation, const QByteArray &content, const QByteArray &header = QByteArray())
{
    return serviceReply(operation, content, header);
}

// A successful queryNewMessageCount reply with code 0 and n new messages. For example, count(3) is
// what makes the first report (0, 3) in countsAndPromptDeletionDuringTheSleep.
QByteArray count(int n)
{
    return response("queryNewMessageCount",
                    "<return><code>0</code><newMessageCount>" + QByteArray::number(n) + "</newMessageCount></return>");
}

// The body says 9 new messages, but the reply also carries expiredHeader(). No case ever expects
// 9. A relogin-and-retry reports the retry's count (4), and a missing password reports (2, 0), so
// the body behind an expired header is never trusted.
QByteArray expired()
{
    return response("queryNewMessageCount", "<return><code>0</code><newMessageCount>9</newMessageCount></return>",
                    expiredHeader());
}

using Report = QPair<int, int>;

// Reads the i-th emission of ReportNesEmailDetectState as (state, count) from its first two
// arguments. The index must be below spy.count(), so every caller first waits for that many
// emissions.
Report report(const QSignalSpy &spy, int i)
{
    return qMakePair(spy.at(i).at(0).toInt(), spy.at(i).at(1).toInt());
}

} // namespace

// Each case builds a new QRXNewsEmailDetectThread against the fixture's login, product and message
// reply servers. Every poll of the detector goes to the message server, so its reply, queue and
// stall decide what the detector sees.
class TestNewsEmailDetect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The fixture gets the in-memory keyring before any case runs, so the detector's automatic
        // login reads the password from m_keyring.
        m_sites.start(&m_keyring);
    }

    void cleanupTestCase()
    {
        m_sites.finish();
    }

    // Each case starts from reset servers and no remembered password for Ann. The stored session
    // is cc 10086, token tok, user Ann, serial S1. Login and product replies succeed by default,
    // so a relogin can only fail here for want of a password. The message server answers at once
    // unless a case stalls it.
    void init()
    {
        m_sites.reset();
        m_keyring.remove(QLatin1String(CredentialStore::Service), QStringLiteral("Ann"));
        // The cc 10086 must match the <cc> that countsAndPromptDeletionDuringTheSleep finds in the
        // detector's request body.
        StoredSettings::put(QStringLiteral("OrbelUserCC"), QStringLiteral("10086"));
        StoredSettings::put(QStringLiteral("OrbelUserToken"), QStringLiteral("tok"));
        StoredSettings::put(QStringLiteral("OrbelUserName"), QStringLiteral("Ann"));
        StoredSettings::put(QStringLiteral("OrbelUserSN"), QStringLiteral("S1"));
        m_login.setSoapReply(response("userLogin", "<return><code>0</code><cc>10086</cc><token>new</token>"
                                                   "<userName>Ann</userName></return>"));
        m_product.setSoapReply(response("getRegisteredProductsForJox", "<return><code>0</code><productDTOs>"
                                                                       "<serialNo>S1</serialNo></productDTOs></return>"));
        m_message.setStall(0);
    }

    // The interval is 600000 ms (ten minutes), so after the first report the detector is asleep.
    // If deleting it waited out that sleep, this case would hang for ten minutes instead of
    // ending.
    void countsAndPromptDeletionDuringTheSleep()
    {
        m_message.setSoapReply(count(3));
        // The detector is on the heap so it can be deleted in the middle of its sleep. No start
        // call follows, so the first poll begins on construction.
        auto *detector = new QRXNewsEmailDetectThread(600000);
        QSignalSpy spy(detector, &QRXNewsEmailDetectThread::ReportNesEmailDetectState);
        // Ten seconds is enough for the first poll, and with a ten-minute interval no second
        // emission can slip in.
        QVERIFY(spy.wait(10000));
        QCOMPARE(report(spy, 0), qMakePair(0, 3));
        QVERIFY(m_message.requestBody().contains("<tavro:queryNewMessageCount><cc>10086</cc>"));
        // Asleep for ten minutes now; deletion wakes it.
        delete detector;
    }

    void failedRequest()
    {
        // A service code of 500 in the body must map to state -1 and count 0.
        m_message.setSoapReply(response("queryNewMessageCount", "<return><code>500</code></return>"));
        QRXNewsEmailDetectThread detector(600000);
        QSignalSpy spy(&detector, &QRXNewsEmailDetectThread::ReportNesEmailDetectState);
        QVERIFY(spy.wait(10000));
        QCOMPARE(report(spy, 0), qMakePair(-1, 0));
    }

    // The detector's request holds its reply to the cap of every other call.
    void replyPastTheCap()
    {
        // The message alone is MaxReplyBytes long, so the envelope around it pushes the reply past
        // the cap. The count of 4 after it must never be reported; the expected report is (-1, 0).
        const QByteArray message(int(SoapReplyBounds::MaxReplyBytes), 'x');
        m_message.setSoapReply(response("queryNewMessageCount", "<return><code>0</code><message>" + message
                                                                    + "</message><newMessageCount>4</newMessageCount>"
                                                                      "</return>"));
        QRXNewsEmailDetectThread detector(600000);
        QSignalSpy spy(&detector, &QRXNewsEmailDetectThread::ReportNesEmailDetectState);
        // Sixty seconds rather than ten, since serving a reply of this size takes longer.
        QVERIFY(spy.wait(60000));
        QCOMPARE(report(spy, 0), qMakePair(-1, 0));
    }

    void expiryWithReloginAndRetry()
    {
        // A password for Ann lets the automatic login run. The read counter is taken after this
        // write, so only reads made by the detector count.
        m_keyring.write(QLatin1String(CredentialStore::Service), QStringLiteral("Ann"), QStringLiteral("pw"));
        const int reads = m_keyring.reads;
        // The queued expired reply answers the first poll, and count(4) answers the retry after
        // the relogin. The report (0, 4) therefore shows that a retry happened.
        m_message.queueSoapReply(expired());
        m_message.setSoapReply(count(4));
        const int logins = m_login.requestCount();
        QRXNewsEmailDetectThread detector(600000);
        QSignalSpy spy(&detector, &QRXNewsEmailDetectThread::ReportNesEmailDetectState);
        QVERIFY(spy.wait(10000));
        QCOMPARE(report(spy, 0), qMakePair(0, 4));
        // Exactly one login request: one relogin for one expiry.
        QCOMPARE(m_login.requestCount(), logins + 1);
        // The password was read in the GUI thread for the detector's login.
        QVERIFY(m_keyring.reads > reads);
        // The login key is the stored OrbelUserName, not the cc.
        QVERIFY(m_login.requestBody().contains("<loginKey>Ann</loginKey>"));
    }

    void expiryWithoutStoredPassword()
    {
        // With no password in the keyring, the expiry ends as state 2 and no login request is sent
        // at all.
        m_message.setSoapReply(expired());
        const int logins = m_login.requestCount();
        QRXNewsEmailDetectThread detector(600000);
        QSignalSpy spy(&detector, &QRXNewsEmailDetectThread::ReportNesEmailDetectState);
        QVERIFY(spy.wait(10000));
        QCOMPARE(report(spy, 0), qMakePair(2, 0));
        QCOMPARE(m_login.requestCount(), logins);
    }

    // Every poll answers with an expired header while a password is available. The detector relogs
    // once and retries, the retry expires too, and nothing is reported.
    void secondExpiryNotReported()
    {
        m_keyring.write(QLatin1String(CredentialStore::Service), QStringLiteral("Ann"), QStringLiteral("pw"));
        m_message.setSoapReply(expired());
        const int messages = m_message.requestCount();
        QRXNewsEmailDetectThread detector(600000);
        QSignalSpy spy(&detector, &QRXNewsEmailDetectThread::ReportNesEmailDetectState);
        // Two requests means the first poll plus the one retry after the relogin; QTRY_COMPARE
        // waits up to its default five seconds.
        QTRY_COMPARE(m_message.requestCount(), messages + 2);
        // The 300 ms wait checks that no late report follows the second expiry.
        QVERIFY(!spy.wait(300));
        QCOMPARE(spy.count(), 0);
    }

    // The reply is held until the pause is set, so that the pause always
    // falls within the request.
    void pauseDuringARequest()
    {
        // A stall of 3600000 ms holds the reply for an hour, far longer than any wait here, until
        // the stall is lifted.
        m_message.setSoapReply(count(1));
        m_message.setStall(3600000);
        const int messages = m_message.requestCount();
        QRXNewsEmailDetectThread detector(600000);
        QSignalSpy spy(&detector, &QRXNewsEmailDetectThread::ReportNesEmailDetectState);
        // Waiting for the server to receive the request makes sure SetPause(true) lands while that
        // request is in flight.
        QTRY_COMPARE_WITH_TIMEOUT(m_message.requestCount(), messages + 1, 60000);
        detector.SetPause(true);
        m_message.setStall(0);
        // The paused run still reports the reply it was already waiting for.
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 60000);
        QCOMPARE(report(spy, 0), qMakePair(0, 1));
        // After that report a paused detector ends its run instead of sleeping out its ten-minute
        // interval.
        QTRY_VERIFY_WITH_TIMEOUT(detector.isFinished(), 60000);
        // Resumed: a new run starts at once.
        m_message.setSoapReply(count(2));
        // Unpausing starts a new poll at once. Reaching report (0, 2) within 60 s, well inside the
        // ten-minute interval, shows it did not wait for the next tick.
        detector.SetPause(false);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 60000);
        QCOMPARE(report(spy, 1), qMakePair(0, 2));
    }

    void pauseWhenTheRequestFoundTheLoginExpired()
    {
        // Same as pauseDuringARequest, but the held reply is an expired login while a password is
        // available.
        m_keyring.write(QLatin1String(CredentialStore::Service), QStringLiteral("Ann"), QStringLiteral("pw"));
        m_message.setSoapReply(expired());
        m_message.setStall(3600000);
        const int messages = m_message.requestCount();
        const int logins = m_login.requestCount();
        QRXNewsEmailDetectThread detector(600000);
        QSignalSpy spy(&detector, &QRXNewsEmailDetectThread::ReportNesEmailDetectState);
        QTRY_COMPARE_WITH_TIMEOUT(m_message.requestCount(), messages + 1, 60000);
        detector.SetPause(true);
        m_message.setStall(0);
        // A pause that lands on an expiry makes the run end with no report and no relogin, which
        // the two checks below confirm.
        QTRY_VERIFY_WITH_TIMEOUT(detector.isFinished(), 60000);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(m_login.requestCount(), logins);
    }

private:
    // Owns the three reply servers. It is declared before the references below, so it is built
    // before they bind to its members.
    UserCenterFixture m_sites;
    SoapReplyServer &m_login = m_sites.login;
    SoapReplyServer &m_product = m_sites.product;
    SoapReplyServer &m_message = m_sites.message;
    // Declared after m_sites, but the fixture only gets its address in initTestCase, once both
    // objects exist.
    GuiOnlyKeyring m_keyring;
};


// A core application, not a GUI one. The waits in each case (spy.wait, QTRY_*) run the main
// thread's event loop, which is the thread the file's own heading says password reads go through.
QTEST_GUILESS_MAIN(TestNewsEmailDetect)
#include "tst_newsemaildetect.moc"
