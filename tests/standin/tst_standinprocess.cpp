// The launcher the other test areas use to run the stand-in.

#include "rawhttp.h"
#include "soapenvelope.h"
#include "soapreply.h"
#include "standinfixture.h"
#include "standinprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

class TestStandinProcess : public QObject
{
    Q_OBJECT

private:
    // Sends userLogin with the password's MD5 and returns the reply's code text, which is empty
    // when the reply has no return element. It takes the instance so a test can address one of two
    // processes.
    static QString login(const StandinProcess& s, const QString& user, const QString& password)
    {
        SoapEnvelope e("userLogin");
        e.text("loginKey", user).text("mobileAppVersion", "V1.0").text("password", SoapEnvelope::md5(password));
        const RawHttp::Reply r =
            RawHttp::exchange(s.port(), RawHttp::soapPost(s.port(), "/services/loginservice", e.toXml()));
        return SoapReply(r.body).code();
    }

private slots:
    void startsWithTheDemoCatalogue()
    {
        StandinProcess s;
        // Starts from the demo catalogue file rather than the fixture; a failed start prints the
        // launcher's error.
        QVERIFY2(s.start(StandinProcess::demoDataPath()), qPrintable(s.errorString()));
        QVERIFY(s.isRunning());
        QVERIFY(s.port() > 0);
        QCOMPARE(s.baseUrl(), QString("http://127.0.0.1:%1").arg(s.port()));
        QCOMPARE(login(s, "demo", "demo1234"), QString("0"));
        // The single login is the only request logged.
        QCOMPARE(s.requestLog().size(), 1);
    }

    void demoCatalogueServesEveryDeviceKind()
    {
        StandinProcess s;
        QVERIFY(s.start(StandinProcess::demoDataPath()));
        const QString cc = "100200300";
        const QString token = "5f0c3d1e9a7b4c2d8e6f1a3b5c7d9e0f";
        for (const char* type : {"Tavro Jox", "Tavro Mirun", "TavroIV", "MekorIII"}) {
            SoapEnvelope e("getRegisteredProductsForJox");
            // Each product request signs cc, then productType, then the token.
            e.text("cc", cc).text("productType", type).sign(cc, SoapEnvelope::md5(cc + type + token));
            const SoapReply r(RawHttp::exchange(s.port(), RawHttp::soapPost(s.port(), "/services/productService", e.toXml())).body);
            QCOMPARE(r.code(), QString("0"));
            QVERIFY2(!r.all("serialNo").isEmpty(), type);
            if (QString(type) == "Tavro Jox")
                QCOMPARE(r.all("serialNo").size(), 2);
        }
        SoapEnvelope q("queryLatestDiagSofts");
        q.text("cc", cc).text("serialNo", "986590000101").number("lanId", 1001).number("defaultLanId", 1001);
        // The sign text is cc, serialNo, lanId and defaultLanId in that order: cc followed by
        // "986590000101", "1001" and "1001", then the token.
        q.sign(cc, SoapEnvelope::md5(cc + "98659000010110011001" + token));
        const SoapReply list(RawHttp::exchange(s.port(), RawHttp::soapPost(s.port(), "/services/tavroJoxDiagSoftService", q.toXml())).body);
        QCOMPARE(list.code(), QString("0"));
        QVERIFY(list.all("tavroJoxSoft").size() >= 5);
    }

    void startsWithAJsonObject()
    {
        StandinProcess s;
        QVERIFY2(s.start(StandinFixture::data()), qPrintable(s.errorString()));
        QCOMPARE(login(s, "alice", "secret1"), QString("0"));
        // The fixture has no demo account, so this login comes back with a non-zero code.
        QCOMPARE(login(s, "demo", "demo1234"), QString("384"));
    }

    void twoRunSideBySide()
    {
        StandinProcess a, b;
        QVERIFY(a.start(StandinFixture::data()));
        QVERIFY(b.start(StandinFixture::data()));
        QVERIFY(a.port() != b.port());
        // The fault is armed on one instance only and the other answers normally, so each process
        // keeps its own state.
        QVERIFY(a.setFault("userLogin", "code", "500"));
        QCOMPARE(login(a, "alice", "secret1"), QString("500"));
        QCOMPARE(login(b, "alice", "secret1"), QString("0"));
    }

    void badDataFailsToStart_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{accounts:");
        QTest::newRow("not an object") << QByteArray("[1, 2]");
        QTest::newRow("account without token") << QByteArray(R"({"accounts":[{"userName":"a","cc":"1"}]})");
        QTest::newRow("serial number twice")
            << QByteArray(R"({"accounts":[{"userName":"a","cc":"1","token":"t","devices":[{"serialNo":"S"},{"serialNo":"S"}]}]})");
        QTest::newRow("bad package key") << QByteArray(R"({"packageKey":"xyz"})");
    }
    void badDataFailsToStart()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QFile f(dir.filePath("bad.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        StandinProcess s;
        QVERIFY(!s.start(f.fileName()));
        QVERIFY(!s.isRunning());
        QVERIFY(s.errorString().contains("did not report a port"));
        QCOMPARE(s.port(), quint16(0));
    }

    void missingBinaryIsReported()
    {
        // The variable is set only around start and unset before the checks, so it does not reach
        // later slots; the error must quote the path.
        qputenv("TAVRO_STANDIN", "/nonexistent/standin");
        StandinProcess s;
        const bool started = s.start(StandinFixture::data());
        qunsetenv("TAVRO_STANDIN");
        QVERIFY(!started);
        QVERIFY(s.errorString().contains("/nonexistent/standin"));
    }

    void stopsWhenItGoes()
    {
        quint16 port = 0;
        {
            // Leaving this block destroys the launcher; the test then expects the port to refuse
            // connections.
            StandinProcess s;
            QVERIFY(s.start(StandinFixture::data()));
            port = s.port();
            QVERIFY(RawHttp::exchange(port, RawHttp::get(port, "/standin/health")).status == 200);
        }
        QVERIFY(!RawHttp::exchange(port, RawHttp::get(port, "/standin/health"), 2000).connected);
    }

    void controlFailsWhenStopped()
    {
        StandinProcess s;
        QVERIFY(s.start(StandinFixture::data()));
        s.stop();
        QVERIFY(!s.isRunning());
        // After stop, control calls fail with a "not running" error, and the log reads as an empty
        // array.
        QVERIFY(!s.reset());
        QVERIFY(s.errorString().contains("not running"));
        QCOMPARE(s.requestLog(), QJsonArray());
    }

    void packageKeyFromTheProgramSettings()
    {
        QTemporaryDir dir;
        QFile ini(dir.filePath("config.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Gives the package key through a settings file's [download] section instead of
        // --package-key; the enciphered version 101 then downloads with its trailer.
        ini.write("[download]\npackageKey=" + StandinFixture::packageKeyHex().toLatin1() + "\n");
        ini.close();
        StandinProcess s;
        QVERIFY(s.start(StandinFixture::data(), {"--config", ini.fileName()}));
        QMap<QByteArray, QByteArray> headers{{"cc", "5001"}, {"sign", SoapEnvelope::md5("101tok-alice").toUtf8()}};
        const RawHttp::Reply r = RawHttp::exchange(
            s.port(), RawHttp::get(s.port(), "/jox/mobile/softCenter/downloadPublicSoftWs.action?versionDetailId=101", headers));
        QCOMPARE(r.header("code"), QByteArray("0"));
        QVERIFY(r.body.endsWith("JOXENC"));
    }

    void logFileGetsOneLinePerRequest()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("requests.log");
        {
            StandinProcess s;
            QVERIFY(s.start(StandinFixture::data(), {"--log", path}));
            login(s, "alice", "secret1");
            // The second login uses a wrong password, and its log line carries code 383.
            login(s, "alice", "wrong");
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // trimmed drops the final newline, so the split yields one element per logged request.
        const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(QJsonDocument::fromJson(lines[1]).object().value("code").toString(), QString("383"));
    }
};

QTEST_GUILESS_MAIN(TestStandinProcess)
#include "tst_standinprocess.moc"
