/*
 * Tests how NetworkState splits an address into host and port, whether it connects to a local
 * listening socket, and how a backend given to setBackend takes over both checks until it is
 * cleared. cleanup clears the backend after each test, so a test that fails early leaves no fake
 * behind for the next one.
 */
#include "networkstate.h"

#include "fakenetworkbackend.h"

#include <QtTest>

#include <QTcpServer>

class TestNetworkState : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void parseAddress_data();
    void parseAddress();
    void connectsToListeningHost();
    void fakeBackend();
};

void TestNetworkState::cleanup()
{
    NetworkState::setBackend(nullptr);
}

void TestNetworkState::parseAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // With no port given, a bare host or an http address takes port 80 and https takes 443, and
    // any path after the host is dropped.
    QTest::newRow("host") << "download.example" << true << "download.example" << 80;
    QTest::newRow("host and port") << "127.0.0.1:8123" << true << "127.0.0.1" << 8123;
    QTest::newRow("url") << "http://site.example:81/platform/x" << true << "site.example" << 81;
    QTest::newRow("https") << "https://site.example/" << true << "site.example" << 443;
    QTest::newRow("host with path") << "download.example/platform" << true << "download.example" << 80;
    // A bracketed IPv6 address comes back without its brackets.
    QTest::newRow("ipv6") << "[::1]:99" << true << "::1" << 99;
    QTest::newRow("empty") << "" << false << "" << 0;
    QTest::newRow("no host") << "http://" << false << "" << 0;
    // 70000 does not fit in the 16-bit port, so parsing fails.
    QTest::newRow("port too large") << "h:70000" << false << "" << 0;
}

void TestNetworkState::parseAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, ok);
    QFETCH(QString, host);
    QFETCH(int, port);
    QString h;
    quint16 p = 0;
    QCOMPARE(NetworkState::parseAddress(address, &h, &p), ok);
    // When parsing fails, h and p are not checked.
    if (ok) {
        QCOMPARE(h, host);
        QCOMPARE(int(p), port);
    }
}

void TestNetworkState::connectsToListeningHost()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
    QVERIFY(NetworkState::InternetCheckConnection(address, 3000));
    QVERIFY(NetworkState::InternetCheckConnection("http://" + address + "/some/path", 3000));

    // Once the server is closed, nothing listens on its port, so the same address must fail within
    // the 3000 ms limit.
    const quint16 port = server.serverPort();
    server.close();
    QVERIFY(!NetworkState::InternetCheckConnection(QStringLiteral("127.0.0.1:%1").arg(port), 3000));
    QVERIFY(!NetworkState::InternetCheckConnection(QString(), 3000));
}

void TestNetworkState::fakeBackend()
{
    FakeNetworkBackend fake;
    NetworkState::setBackend(&fake);
    QVERIFY(NetworkState::IsNetworkAlive());
    QVERIFY(NetworkState::InternetCheckConnection("download.example:8080"));
    fake.setAlive(false);
    fake.setReachable(false);
    QVERIFY(!NetworkState::IsNetworkAlive());
    QVERIFY(!NetworkState::InternetCheckConnection("http://other.example/x"));
    QCOMPARE(fake.checkedAddresses(), QStringList({ "download.example:8080", "other.example:80" }));

    // With the backend cleared, the real connection is tried, and the fake's record stays at two
    // entries.
    NetworkState::setBackend(nullptr);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QVERIFY(NetworkState::InternetCheckConnection(QStringLiteral("127.0.0.1:%1").arg(server.serverPort())));
    QCOMPARE(fake.checkedAddresses().size(), 2);
}

QTEST_GUILESS_MAIN(TestNetworkState)
#include "tst_networkstate.moc"
