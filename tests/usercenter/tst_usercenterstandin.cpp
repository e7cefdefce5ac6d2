// The library's user-centre client against the platform stand-in: each
// request's outcome order and error texts as the stand-in answers them, and
// the new-message detector through an expired login, the automatic login
// with its new token, and the retry. The stand-in's log tells whether the
// library's requests passed its checks in the library's own wire form.

#include "credentialstore.h"
#include "guionlykeyring.h"
#include "logininformation.h"
#include "qrxnewsemaildetectthread.h"
#include "qrxnewsemaildetectthread_p.h"
#include "standinprocess.h"
#include "storedsettings.h"
#include "tempinstallroot.h"
#include "usercenterrequests.h"

#include <QFile>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

// Decodes a UTF-8 source literal, so the expected non-ASCII error texts compare equal to the
// QString texts the library hands back.
QString t(const char *text)
{
    return QString::fromUtf8(text);
}

using Report = QPair<int, int>;

const char DemoToken[] = "5f0c3d1e9a7b4c2d8e6f1a3b5c7d9e0f";

// A poll reports whatever its outcome, within its requests' own time-outs
// (connect 10 s, send and receive 30 s each): a loaded machine only delays
// the report, and a wrong one fails at once.
const int ReportBoundMs = 120000;

// A detector that records every report from its first. The public
// constructor starts polling at once, and the stand-in, another process, may
// answer before a spy made on the next line listens, or before the test
// waits for a new signal: the report is missed, and the next comes an
// interval (ten minutes) later. This one listens before it starts, and the
// tests wait for what it recorded. Reports are queued into the GUI thread,
// which reads them; it stops before it goes.
class ListenedDetector : public QRXNewsEmailDetectThread
{
public:
    // Uses the constructor that takes a private object, which does not start polling, so the
    // queued connection and the interval are both in place before SetPause(false) lets the first
    // pass run.
    explicit ListenedDetector(unsigned long interval)
        : QRXNewsEmailDetectThread(*new QRXNewsEmailDetectThreadPrivate)
    {
        // Queued, so each append happens in the thread this object lives in, the GUI thread, where
        // the QTRY macros read the list while they spin the event loop; the polling thread never
        // touches the list itself.
        connect(
            this, &QRXNewsEmailDetectThread::ReportNesEmailDetectState, this,
            [this](int state, int count) { reports.append(qMakePair(state, count)); }, Qt::QueuedConnection);
        // The interval goes into the private data before polling begins, so the first wait after
        // the first report already uses it; it is in milliseconds, as 600000 for ten minutes and
        // 3000 in the interval test show.
        static_cast<QRXNewsEmailDetectThreadPrivate *>(QRXBaseObject::d_ptr.data())->interval = quint32(interval);
        SetPause(false);
    }
    ~ListenedDetector() override
    {
        // Pauses, then joins the thread, so no report is emitted into this object while it is
        // being destroyed and the QThread is not destroyed while it runs.
        SetPause(true);
        wait();
    }

    // One (state, count) pair per report, in arrival order; index 0 is the first poll's outcome.
    QList<Report> reports;
};

} // namespace

class TestUserCenterStandin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The demo catalogue plus an account without devices.
        QFile file(StandinProcess::demoDataPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject data = QJsonDocument::fromJson(file.readAll()).object();
        QJsonArray accounts = data.value("accounts").toArray();
        // The added account has no devices; accountWithoutProducts signs in with it.
        accounts.append(QJsonObject{{"userName", "bare"}, {"password", "bare1234"}, {"cc", "100200399"},
                                    {"token", "baretoken"}});
        data.insert("accounts", accounts);
        QVERIFY2(m_standin.start(data), qPrintable(m_standin.errorString()));
        // The keyring backend is set before any login can remember a password.
        CredentialStore::setBackend(&m_keyring);
        m_root.reset(new TempInstallRoot);
        // Needs the install root just made, which holds the settings store.
        StoredSettings::put(QStringLiteral("OrbelSite"), m_standin.baseUrl());
    }

    void cleanupTestCase()
    {
        // Clears the backend before the keyring member it points at is destroyed.
        CredentialStore::setBackend(nullptr);
        m_root.reset();
    }

    void init()
    {
        // Drops the faults, expiries and log left by the previous test.
        QVERIFY(m_standin.reset());
        // Removes every stored login, serial, vendor and site from the previous test; the sites
        // are written again below.
        QVERIFY(sql(QStringLiteral("DELETE FROM setting_table")));
        m_keyring.remove(QLatin1String(CredentialStore::Service), QStringLiteral("demo"));
        StoredSettings::put(QStringLiteral("OrbelUserCenterSite"), m_standin.baseUrl());
        StoredSettings::put(QStringLiteral("OrbelProductSite"), m_standin.baseUrl());
        StoredSettings::put(QStringLiteral("OrbelSite"), m_standin.baseUrl() + "/");
    }

    void loginOutcomes_data()
    {
        // Columns: login key and password, an optional fault (mode, value, message) set on the
        // login operation, the expected result, and the error text expected afterwards.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        const QString none;
        // "untouched" is the sentinel set before the call: a successful login must leave the error
        // text as it was.
        QTest::newRow("signed in") << "demo" << "demo1234" << none << none << none << true << "untouched";
        QTest::newRow("by e-mail") << "demo@tavrodiag.example" << "demo1234" << none << none << none << true
                                   << "untouched";
        QTest::newRow("wrong password") << "demo" << "nope" << none << none << none << false << t("密码错误");
        QTest::newRow("no such user") << "nobody" << "x" << none << none << none << false << t("用户不存在");
        QTest::newRow("reserved account") << "system" << "x" << none << none << none << false << t("用户状态异常");
        QTest::newRow("refused") << "demo" << "demo1234" << "code" << "399" << none << false
                                 << t("用户登录名或者密码错误或用户状态异常");
        QTest::newRow("SOAP fault") << "demo" << "demo1234" << "fault" << none << "Host not found" << false
                                    << t("无法连接到服务器");
        QTest::newRow("HTTP status") << "demo" << "demo1234" << "status" << "503" << none << false
                                     << t("请求服务出错");
        QTest::newRow("no result") << "demo" << "demo1234" << "noresult" << none << none << false
                                   << t("请求服务出错");
        QTest::newRow("foreign namespace") << "demo" << "demo1234" << "foreign" << none << none << false
                                           << t("请求服务出错");
    }

    void loginOutcomes()
    {
        QFETCH(QString, key);
        QFETCH(QString, password);
        QFETCH(QString, mode);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        if (!mode.isEmpty())
            QVERIFY(m_standin.setFault("userLogin", mode, value, -1, message));
        LoginInformation info;
        // Set in advance so the check below can show that a login keeps the serial it was given.
        info.serialNo = QStringLiteral("SN");
        QString text = QStringLiteral("untouched");
        QCOMPARE(RequestUserLogin(key, password, info, text), ok);
        QCOMPARE(text, error);
        if (ok) {
            QCOMPARE(info.cc, QStringLiteral("100200300"));
            QCOMPARE(info.userName, QStringLiteral("demo"));
            QCOMPARE(info.token, QString::fromLatin1(DemoToken));
            QCOMPARE(info.serverSystemTime, Q_INT64_C(1727000000000));
            QCOMPARE(info.serialNo, QStringLiteral("SN"));
        } else {
            // A failed login leaves no token behind, whatever the cause.
            QVERIFY(info.token.isEmpty());
        }
        expectLibraryRequest("userLogin");
    }

    void productsOutcomes_data()
    {
        // Columns: the serial stored at sign-in, what to break before the request, the expected
        // result and error, and the stored serial and the "id name" vendor text afterwards.
        QTest::addColumn<QString>("serialNo");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("serialAfter");
        QTest::addColumn<QString>("venderAfter");
        // Matched: nothing written, no vendor request.
        QTest::newRow("stored serial matches") << "986590000102" << "" << true << "untouched" << "986590000102" << "";
        // The first of the account's "Tavro Jox" devices is bound and its
        // vendor stored.
        QTest::newRow("other serial binds the first") << "X1" << "" << true << "untouched" << "986590000101"
                                                      << "12 Demo Dealer";
        QTest::newRow("expired") << "986590000102" << "expire" << false << t("登录过期") << "986590000102" << "";
        QTest::newRow("stale token") << "986590000102" << "stale" << false << t("登录过期") << "986590000102" << "";
        QTest::newRow("SOAP fault") << "986590000102" << "fault" << false << t("无法连接到服务器") << "986590000102"
                                    << "";
        QTest::newRow("no result") << "986590000102" << "noresult" << false << t("请求服务出错") << "986590000102"
                                   << "";
        // A refusal with result code 402 gives its own text, not the generic one.
        QTest::newRow("refused") << "986590000102" << "code" << false << t("请求参数不合法") << "986590000102" << "";
    }

    void productsOutcomes()
    {
        QFETCH(QString, serialNo);
        QFETCH(QString, setup);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(QString, serialAfter);
        QFETCH(QString, venderAfter);
        // Stores the login and the row's serial, then clears the log, so the checks below see only
        // this test's requests.
        signIn("demo", "demo1234", serialNo);
        // Any other non-empty setup, such as "noresult", becomes a fault mode with default
        // arguments.
        if (setup == "expire")
            QVERIFY(m_standin.expireLogin("demo"));
        else if (setup == "stale")
            StoredSettings::put(QStringLiteral("OrbelUserToken"), QStringLiteral("0123456789abcdef0123456789abcdef"));
        else if (setup == "fault")
            QVERIFY(m_standin.setFault("getRegisteredProductsForJox", "fault", QString(), -1, "Host not found"));
        else if (setup == "code")
            QVERIFY(m_standin.setFault("getRegisteredProductsForJox", "code", "402"));
        else if (!setup.isEmpty())
            QVERIFY(m_standin.setFault("getRegisteredProductsForJox", setup));
        QString text = QStringLiteral("untouched");
        QCOMPARE(RequestRegisteredProducts(text), ok);
        QCOMPARE(text, error);
        // A failed request never rewrites the stored serial.
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserSN")), serialAfter);
        // Joins the vendor id and name with a space, or gives an empty text when no id is stored;
        // "12 Demo Dealer" stands for id 12 and name "Demo Dealer".
        const QString vender = StoredSettings::stored(QStringLiteral("OrbelVenderId")).isEmpty()
            ? QString()
            : StoredSettings::stored(QStringLiteral("OrbelVenderId")) + ' ' + StoredSettings::stored(QStringLiteral("OrbelVenderName"));
        QCOMPARE(vender, venderAfter);
        const QJsonObject entry = expectLibraryRequest("getRegisteredProductsForJox");
        // The request must name the product type the library asks for.
        QVERIFY(entry.value("body").toString().contains("<productType>tavro jox</productType>"));
        // The vendor is asked for exactly once, and only when a new serial was bound; a matched
        // serial or a failed request sends no vendor request.
        QCOMPARE(logEntries("getVender").size(), venderAfter.isEmpty() ? 0 : 1);
        if (!venderAfter.isEmpty())
            expectLibraryRequest("getVender");
    }

    void accountWithoutProducts()
    {
        // The account's product list is empty, so no serial can match or be bound.
        signIn("bare", "bare1234", "986590000101");
        QString text;
        QVERIFY(!RequestRegisteredProducts(text));
        QCOMPARE(text, t("账号跟序列号不匹配"));
        // On a mismatch, the serial from sign-in stays.
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserSN")), QStringLiteral("986590000101"));
    }

    void vendorOutcomes_data()
    {
        QTest::addColumn<QString>("serialNo");
        // Only an expired login makes the vendor request fail; a serial that has no vendor or is
        // not the account's, a SOAP fault and a reply without a result all return true and store
        // nothing.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("venderAfter");
        QTest::newRow("stored") << "986590000101" << "" << true << "12 Demo Dealer";
        QTest::newRow("device without vendor") << "982290000201" << "" << true << "";
        QTest::newRow("not the account's") << "000000000000" << "" << true << "";
        QTest::newRow("expired") << "986590000101" << "expire" << false << "";
        QTest::newRow("SOAP fault") << "986590000101" << "fault" << true << "";
        QTest::newRow("no result") << "986590000101" << "noresult" << true << "";
    }

    void vendorOutcomes()
    {
        QFETCH(QString, serialNo);
        QFETCH(QString, setup);
        QFETCH(bool, ok);
        QFETCH(QString, venderAfter);
        signIn("demo", "demo1234", serialNo);
        if (setup == "expire")
            QVERIFY(m_standin.expireLogin("demo"));
        else if (!setup.isEmpty())
            QVERIFY(m_standin.setFault("getVender", setup));
        QCOMPARE(RequestVenderInformation(serialNo), ok);
        const QString vender = StoredSettings::stored(QStringLiteral("OrbelVenderId")).isEmpty()
            ? QString()
            : StoredSettings::stored(QStringLiteral("OrbelVenderId")) + ' ' + StoredSettings::stored(QStringLiteral("OrbelVenderName"));
        QCOMPARE(vender, venderAfter);
        expectLibraryRequest("getVender");
    }

    void detectorCounts()
    {
        signIn("demo", "demo1234", "986590000101");
        // Ten minutes between polls, so only the first report can arrive within the wait.
        ListenedDetector detector(600000);
        QTRY_VERIFY_WITH_TIMEOUT(!detector.reports.isEmpty(), ReportBoundMs);
        QCOMPARE(detector.reports.first(), qMakePair(0, 3));
        const QJsonObject entry = expectLibraryRequest("queryNewMessageCount");
        // The request carries the cc the login returned, and which signIn stored.
        QVERIFY(entry.value("body").toString().contains("<tavro:queryNewMessageCount><cc>100200300</cc>"));
    }

    void detectorExpiryWithReloginAndRetry()
    {
        // Remembers the password, so the detector has one with which to log in again.
        signIn("demo", "demo1234", "986590000101", true);
        QVERIFY(m_standin.expireLogin("demo"));
        ListenedDetector detector(600000);
        QTRY_VERIFY_WITH_TIMEOUT(!detector.reports.isEmpty(), ReportBoundMs);
        QCOMPARE(detector.reports.first(), qMakePair(0, 3));
        // Expired, logged in again (new token), products checked, asked again.
        QStringList steps;
        for (const QJsonValue &v : m_standin.requestLog())
            steps << v.toObject().value("op").toString() + ' ' + v.toObject().value("outcome").toString();
        QCOMPARE(steps, QStringList({"queryNewMessageCount expired", "userLogin ok",
                                     "getRegisteredProductsForJox ok", "queryNewMessageCount ok"}));
        const QString token = StoredSettings::stored(QStringLiteral("OrbelUserToken"));
        QVERIFY(!token.isEmpty());
        // The retry succeeded with the new token from the automatic login, which replaced the
        // expired one in the store.
        QVERIFY(token != QLatin1String(DemoToken));
        // The remembered password is not kept in the settings table; the automatic login still
        // found it.
        QCOMPARE(StoredSettings::stored(QStringLiteral("OrbelUserPassword")), QString());
    }

    void detectorExpiryWithoutStoredPassword()
    {
        // Nothing remembered: on expiry the detector reports state 2 with count 0 and attempts no
        // login.
        signIn("demo", "demo1234", "986590000101");
        QVERIFY(m_standin.expireLogin("demo"));
        ListenedDetector detector(600000);
        QTRY_VERIFY_WITH_TIMEOUT(!detector.reports.isEmpty(), ReportBoundMs);
        QCOMPARE(detector.reports.first(), qMakePair(2, 0));
        QCOMPARE(logEntries("userLogin").size(), 0);
    }

    void detectorExpiryWithAPasswordNoLongerValid()
    {
        signIn("demo", "demo1234", "986590000101", true);
        m_keyring.write(QLatin1String(CredentialStore::Service), QStringLiteral("demo"), QStringLiteral("changed"));
        QVERIFY(m_standin.expireLogin("demo"));
        ListenedDetector detector(600000);
        QTRY_VERIFY_WITH_TIMEOUT(!detector.reports.isEmpty(), ReportBoundMs);
        QCOMPARE(detector.reports.first(), qMakePair(2, 0));
        const QJsonArray logins = logEntries("userLogin");
        QCOMPARE(logins.size(), 1);
        // Exactly one login attempt, refused with code 383; the detector reports state 2 and does
        // not retry.
        QCOMPARE(logins.first().toObject().value("outcome").toString(), QStringLiteral("code 383"));
    }

    // Every pass builds the service address anew from the stored site.
    void detectorPollsAgainAfterTheInterval()
    {
        signIn("demo", "demo1234", "986590000101");
        // Three seconds between polls, so the second pass comes well within the bound.
        ListenedDetector detector(3000);
        QTRY_VERIFY_WITH_TIMEOUT(!detector.reports.isEmpty(), ReportBoundMs);
        QCOMPARE(detector.reports.first(), qMakePair(0, 3));
        // An address where nothing listens; the next pass reads it from the store, fails, and
        // reports state -1 with count 0.
        StoredSettings::put(QStringLiteral("OrbelSite"), QStringLiteral("127.0.0.1:1"));
        QTRY_VERIFY_WITH_TIMEOUT(detector.reports.size() > 1, ReportBoundMs);
        QCOMPARE(detector.reports.at(1), qMakePair(-1, 0));
        QCOMPARE(logEntries("queryNewMessageCount").size(), 1);
    }

    void detectorRequestFailure()
    {
        signIn("demo", "demo1234", "986590000101");
        // An HTTP 500 on the count query gives state -1 with count 0, without any login.
        QVERIFY(m_standin.setFault("queryNewMessageCount", "status", "500"));
        ListenedDetector detector(600000);
        QTRY_VERIFY_WITH_TIMEOUT(!detector.reports.isEmpty(), ReportBoundMs);
        QCOMPARE(detector.reports.first(), qMakePair(-1, 0));
    }

private:
    // Logs in through the library and stores the login as the dialog does.
    void signIn(const QString &user, const QString &password, const QString &serialNo, bool remember = false)
    {
        LoginInformation info;
        QString error;
        // A failure here records the test as failed but returns only from this helper; the calling
        // test goes on.
        QVERIFY2(RequestUserLogin(user, password, info, error), qPrintable(error));
        info.loginAccount = user;
        info.serialNo = serialNo;
        // Only a remembered login keeps its password; otherwise an empty one is saved.
        info.password = remember ? password : QString();
        SaveLoginInformation(info);
        // Clears the log after the sign-in's own requests, so each test's log checks see only the
        // requests it made.
        QVERIFY(m_standin.clearLog());
    }

    QJsonArray logEntries(const QString &op) const
    {
        // Keeps the entries of op in log order, so the last is the most recent.
        QJsonArray out;
        for (const QJsonValue &v : m_standin.requestLog())
            if (v.toObject().value("op").toString() == op)
                out.append(v);
        return out;
    }

    // The last request of op: told to be the library's, with no wire issue.
    QJsonObject expectLibraryRequest(const QString &op)
    {
        const QJsonArray entries = logEntries(op);
        if (entries.isEmpty()) {
            // Records the failure and returns an empty object; a caller's checks on its body then
            // fail as well.
            QTest::qFail(qPrintable("no " + op + " request in the stand-in's log"), __FILE__, __LINE__);
            return QJsonObject();
        }
        const QJsonObject entry = entries.last().toObject();
        // The entry must be marked as sent by the library and have no wire issues; otherwise the
        // whole entry is dumped into the failure message.
        if (entry.value("client").toString() != QLatin1String("library")
            || !entry.value("wireIssues").toArray().isEmpty())
            QTest::qFail(qPrintable(op + ": " + QJsonDocument(entry).toJson(QJsonDocument::Compact)), __FILE__,
                         __LINE__);
        return entry;
    }

    bool sql(const QString &statement)
    {
        bool ok = false;
        {
            // A separate named connection to the store the library uses, opened only for this
            // statement.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direct"));
            db.setDatabaseName(m_root->filePath(QStringLiteral("settings.dat")));
            // False when the file cannot be opened or the statement fails.
            ok = db.open() && QSqlQuery(db).exec(statement);
        }
        // Runs after the scope has destroyed the handle; while a handle still exists, Qt would
        // warn that the connection is in use.
        QSqlDatabase::removeDatabase(QStringLiteral("direct"));
        return ok;
    }

    StandinProcess m_standin;
    GuiOnlyKeyring m_keyring;
    // Held by pointer so it is made only after the backend is set and removed in cleanupTestCase.
    std::unique_ptr<TempInstallRoot> m_root;
};

// No widgets are used here, so a core application is enough.
QTEST_GUILESS_MAIN(TestUserCenterStandin)
#include "tst_usercenterstandin.moc"
