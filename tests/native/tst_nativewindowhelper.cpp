/*
 * Tests the shared helper object against fake window, clock and power backends. Each test gets new
 * fakes, and the fakes record the calls the helper makes. The tests check MD5 hex output, setting
 * the local time, posting and broadcasting to named windows, hiding windows, registered message
 * ids, the language check, power actions and copying the network event. Because the helper is one
 * shared instance, each test sets up its state only through the backends and global switches.
 * cleanup undoes those settings, so the tests do not depend on the order they run in.
 */
#include "qrxnativewindowhelper.h"
#include "qrxnetconnectevent.h"

#include "md5context.h"
#include "nativefakes.h"
#include "systemlanguage.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

class TestNativeWindowHelper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void singleton();
    void md5_data();
    void md5();
    void md5DigestsUtf8();
    void md5InPieces();
    void md5Unavailable();

    void setLocalTime_data();
    void setLocalTime();

    void postWithoutWindow();
    void postToShellWindows();
    void broadcasts();
    void hideOthers_data();
    void hideOthers();
    void registeredMessages();

    void chineseSimplified_data();
    void chineseSimplified();
    void shutdownAndReboot();
    void netConnectEvent();

private:
    // The temporary directory lives as long as the fixture, so the path exported in initTestCase
    // stays valid for the whole run.
    QTemporaryDir m_runtime;
    // The backends are given the addresses of these members, so cleanup must detach them before
    // the fixture is destroyed.
    FakeWindows m_windows;
    FakeClock m_clock;
    FakePower m_power;
};

void TestNativeWindowHelper::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // Points the runtime directory at a fresh, empty, writable directory before any test creates
    // the helper.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestNativeWindowHelper::init()
{
    // Resetting before installing clears the titles, answers and recorded calls a previous test
    // left behind.
    m_windows = FakeWindows();
    m_clock = FakeClock();
    m_power = FakePower();
    WindowSystem::setBackend(&m_windows);
    SystemClock::setBackend(&m_clock);
    PowerControl::setBackend(&m_power);
}

void TestNativeWindowHelper::cleanup()
{
    WindowSystem::setBackend(nullptr);
    SystemClock::setBackend(nullptr);
    PowerControl::setBackend(nullptr);
    // md5Unavailable turns MD5 off globally, so it is turned back on here even if that test fails
    // partway through.
    Md5Context::setAvailable(true);
    // Replaces the language id that chineseSimplified set with 0, so later tests do not see its
    // last row.
    SystemLanguage::setOverride(0);
}

void TestNativeWindowHelper::singleton()
{
    QRXNativeWindowHelper* first = QRXNativeWindowHelper::Instance();
    QVERIFY(first);
    // A second call must return the same pointer, which is why state set by one test is seen by
    // later ones.
    QCOMPARE(QRXNativeWindowHelper::Instance(), first);
}

void TestNativeWindowHelper::md5_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty") << QString() << QByteArray() << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
    QTest::newRow("abc") << "abc" << QByteArray() << QByteArray("900150983cd24fb0d6963f7d28e17f72");
    QTest::newRow("fox") << "The quick brown fox jumps over the lazy dog" << QByteArray()
                         << QByteArray("9e107d9d372bb6826bd81d3542a419d6");
    // The digest is added after what is already in the output buffer; the buffer is not cleared
    // first.
    QTest::newRow("appends after existing text") << "abc" << QByteArray("sign=")
                                                  << QByteArray("sign=900150983cd24fb0d6963f7d28e17f72");
    // The UTF-8 bytes E4 B8 AD E6 96 87.
    QTest::newRow("chinese") << QString::fromUtf8("中文") << QByteArray()
                             << QByteArray("a7bac2239fcdcb3a067903d8077c4a07");
    // "é" as UTF-8 (C3 A9), not as the Latin-1 byte E9.
    QTest::newRow("latin-1 range") << QString::fromUtf8("é") << QByteArray()
                                   << QByteArray("66ddcd97cfdeabb2f6fb8a999b4bc76f");
}

void TestNativeWindowHelper::md5()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, expected);
    // The buffer starts as the row's prefix, so the expected value is the prefix followed by the
    // lowercase hex digest.
    QByteArray out = prefix;
    QVERIFY(QRXNativeWindowHelper::Instance()->MD5Ecrypt(text, out));
    QCOMPARE(out, expected);
}

void TestNativeWindowHelper::md5DigestsUtf8()
{
    // Whatever codec the process uses for 8-bit text, the digest is of UTF-8.
    const QString text = QString::fromUtf8("Grüße, 世界 \u00A0!");
    QByteArray out;
    QVERIFY(QRXNativeWindowHelper::Instance()->MD5Ecrypt(text, out));
    QCOMPARE(out, QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
    // toLatin1 turns characters such as 世 and 界 into '?', so the two inputs differ and the hashes
    // must differ too.
    QVERIFY(out != QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

void TestNativeWindowHelper::md5InPieces()
{
    Md5Context whole;
    // init must succeed before update and finalize are used; digest is read only after finalize.
    QVERIFY(whole.init());
    whole.update(QByteArray("hello world"));
    whole.finalize();

    Md5Context pieces;
    QVERIFY(pieces.init());
    // The pointer-and-length overload and the QByteArray overload feed the same stream, so "hello"
    // + " " + "world" hashes the same as "hello world".
    pieces.update("hello", 5);
    pieces.update(" ", 1);
    pieces.update(QByteArray("world"));
    pieces.finalize();

    // The digest is the 16 raw bytes; toHex turns it into the 32-character text compared below.
    QCOMPARE(pieces.digest().size(), 16);
    QCOMPARE(pieces.digest(), whole.digest());
    QCOMPARE(whole.digest().toHex(), QByteArray("5eb63bbbe01eeed093cb22bb8f5acdc3"));
}

void TestNativeWindowHelper::md5Unavailable()
{
    Md5Context::setAvailable(false);
    QByteArray out("kept");
    QVERIFY(!QRXNativeWindowHelper::Instance()->MD5Ecrypt(QStringLiteral("abc"), out));
    // When MD5 is off, the call fails and the prefix is left as it was, with nothing added.
    QCOMPARE(out, QByteArray("kept"));
}

void TestNativeWindowHelper::setLocalTime_data()
{
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("expected");
    // Each list holds the fake clock's replies to the two set attempts, in order. The result
    // follows only the second reply: the rows with true second give true, whatever the first reply
    // was.
    QTest::newRow("both succeed") << QList<bool>{ true, true } << true;
    QTest::newRow("only the second counts") << QList<bool>{ false, true } << true;
    QTest::newRow("second fails") << QList<bool>{ true, false } << false;
    QTest::newRow("both fail") << QList<bool>{ false, false } << false;
}

void TestNativeWindowHelper::setLocalTime()
{
    QFETCH(QList<bool>, answers);
    QFETCH(bool, expected);
    // The clock's current time has 678 ms and the wanted time has 111 ms, so the value set shows
    // which source gave the milliseconds.
    m_clock.now = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 678), Qt::LocalTime);
    m_clock.answers = answers;

    const QDateTime wanted(QDate(2024, 3, 14), QTime(14, 5, 9, 111), Qt::LocalTime);
    QCOMPARE(QRXNativeWindowHelper::Instance()->SetLocalTime(wanted), expected);

    // Both attempts happen even when the first one fails, and both set the same value. For
    // example, 2024-03-14 14:05:09 from the wanted time plus .678 from the clock.
    QCOMPARE(m_clock.sets.size(), 2);
    const QDateTime set = m_clock.sets.at(0);
    QCOMPARE(set.date(), QDate(2024, 3, 14));
    QCOMPARE(set.time(), QTime(14, 5, 9, 678)); // the clock's own milliseconds
    QCOMPARE(m_clock.sets.at(1), set);
}

void TestNativeWindowHelper::postWithoutWindow()
{
    QRXNativeWindowHelper* h = QRXNativeWindowHelper::Instance();
    // With no titles, the fake finds no window, so every post returns 0 and records nothing.
    QCOMPARE(h->PostStatusBarMessage(11, 1), 0);
    // This three-argument overload takes the message id, wParam and lParam from the caller.
    QCOMPARE(h->PostStatusBarMessage(0x0500u, 1u, 2L), 0);
    QCOMPARE(h->PostDesktopMessage(1, 2), 0);
    QVERIFY(m_windows.calls.isEmpty());
    QVERIFY(h->FindWindowW(QStringLiteral("orbel status bar")).isNull());
}

void TestNativeWindowHelper::postToShellWindows()
{
    m_windows.titles = QStringList{ "orbel desktop", "orbel status bar" };
    QRXNativeWindowHelper* h = QRXNativeWindowHelper::Instance();

    // Each post returns 1 once its target window exists.
    QCOMPARE(h->PostStatusBarMessage(11, 1), 1);
    QCOMPARE(h->PostDesktopMessage(7, -3), 1);
    QCOMPARE(h->PostStatusBarMessage(0x0500u, 9u, 10L), 1);

    QCOMPARE(m_windows.calls.size(), 3);
    const FakeWindows::Call& bar = m_windows.calls.at(0);
    QCOMPARE(bar.title, QString("orbel status bar"));
    // The two-argument form posts a fixed message id to the status bar window and passes the
    // caller's values through as wParam and lParam.
    QCOMPARE(bar.message, quint32(0x0A08));
    QCOMPARE(bar.wParam, quint64(11));
    QCOMPARE(bar.lParam, qint64(1));
    const FakeWindows::Call& desk = m_windows.calls.at(1);
    QCOMPARE(desk.title, QString("orbel desktop"));
    QCOMPARE(desk.message, quint32(0x0A06));
    QCOMPARE(desk.lParam, qint64(-3));
    // The caller's id is used as given, and the post still goes to the status bar window.
    QCOMPARE(m_windows.calls.at(2).message, quint32(0x0500));
    QCOMPARE(m_windows.calls.at(2).title, QString("orbel status bar"));

    // FindWindowW returns a handle that SetWindowForeground accepts, and the raise is recorded
    // under that window's title.
    h->SetWindowForeground(h->FindWindowW("orbel desktop"));
    QCOMPARE(m_windows.calls.last().what, QString("raise"));
    QCOMPARE(m_windows.calls.last().title, QString("orbel desktop"));
}

void TestNativeWindowHelper::broadcasts()
{
    m_windows.titles = QStringList{ "orbel_home", "orbel_help", "orbel desktop" };
    QRXNativeWindowHelper* h = QRXNativeWindowHelper::Instance();
    QCOMPARE(h->PostBroadCastLocalChangeMessage(nullptr, nullptr), 1);
    QCOMPARE(h->PostBroadCastTimeChangeMessage(nullptr, nullptr), 1);

    // Registering a name again gives back the id the broadcasts used, because ids stay the same
    // for each name.
    const quint32 locale = quint32(h->RegisterWindowMessageW("QRXLocaleChange"));
    const quint32 time = quint32(h->RegisterWindowMessageW("QRXTimeChange"));
    QVERIFY(locale >= 0xC000 && time >= 0xC000 && locale != time);

    const QList<FakeWindows::Call> posts = m_windows.callsOf("post");
    // Each broadcast posts once to each of the three windows, including the desktop window: 3 × 2
    // = 6. The locale posts come first, then the time posts, all with zero parameters.
    QCOMPARE(posts.size(), 6);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(posts.at(i).message, locale);
        QCOMPARE(posts.at(i + 3).message, time);
        QCOMPARE(posts.at(i).wParam, quint64(0));
        QCOMPARE(posts.at(i).lParam, qint64(0));
    }
}

void TestNativeWindowHelper::hideOthers_data()
{
    QTest::addColumn<QStringList>("windows");
    QTest::addColumn<QStringList>("hidden");
    // The desktop and status bar windows are never hidden. Every other window is hidden, in the
    // order the windows are listed.
    QTest::newRow("shell windows stay") << QStringList{ "orbel desktop", "orbel_home", "orbel status bar", "orbel_help" }
                                        << QStringList{ "orbel_home", "orbel_help" };
    QTest::newRow("no shell windows") << QStringList{ "orbel_home", "orbel_diagnostic" }
                                      << QStringList{ "orbel_home", "orbel_diagnostic" };
    QTest::newRow("only the desktop") << QStringList{ "orbel desktop", "orbel_wifi" } << QStringList{ "orbel_wifi" };
}

void TestNativeWindowHelper::hideOthers()
{
    QFETCH(QStringList, windows);
    QFETCH(QStringList, hidden);
    m_windows.titles = windows;
    QRXNativeWindowHelper::Instance()->HideForEnumWindows();
    QStringList got;
    for (const FakeWindows::Call& c : m_windows.callsOf("hide"))
        got.append(c.title);
    // The comparison is ordered, so the hide calls must follow the list order.
    QCOMPARE(got, hidden);
    // The walk goes on past every window, a null one included.
    QVERIFY(QRXNativeWindowHelper::HideForEnumWindowsProc(WindowHandle(), 0));
}

void TestNativeWindowHelper::registeredMessages()
{
    QRXNativeWindowHelper* h = QRXNativeWindowHelper::Instance();
    const unsigned long a = h->RegisterWindowMessageW("OrbelTestMessageA");
    const unsigned long b = h->RegisterWindowMessageW("OrbelTestMessageB");
    // Registered ids fall in 0xC000 to 0xFFFF, so they cannot clash with fixed message ids below
    // that range.
    QVERIFY(a >= 0xC000 && a <= 0xFFFF);
    QVERIFY(b >= 0xC000 && b <= 0xFFFF);
    QVERIFY(a != b);
    // Names are matched without regard to case, so the lowercase name gives back a.
    QCOMPARE(h->RegisterWindowMessageW("orbeltestmessagea"), a);
    QCOMPARE(h->RegisterWindowMessageW("OrbelTestMessageB"), b);
    // An empty name is refused and yields 0.
    QCOMPARE(h->RegisterWindowMessageW(QString()), 0ul);
}

void TestNativeWindowHelper::chineseSimplified_data()
{
    QTest::addColumn<int>("langId");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Chinese PRC") << 0x0804 << true;
    QTest::newRow("Chinese Taiwan") << 0x0404 << false;
    QTest::newRow("Chinese Hong Kong") << 0x0C04 << false;
    QTest::newRow("English US") << 0x0409 << false;
    QTest::newRow("Japanese") << 0x0411 << false;
}

void TestNativeWindowHelper::chineseSimplified()
{
    QFETCH(int, langId);
    QFETCH(bool, expected);
    // The override takes the place of the system language during the check. Only the PRC row is
    // true; the Taiwan and Hong Kong rows are false, so being Chinese alone is not enough.
    SystemLanguage::setOverride(quint16(langId));
    QCOMPARE(QRXNativeWindowHelper::Instance()->IsChineseSimplified(), expected);
}

void TestNativeWindowHelper::shutdownAndReboot()
{
    QRXNativeWindowHelper* h = QRXNativeWindowHelper::Instance();
    QVERIFY(h->Shutdown());
    // Each call counts only its own action, so Shutdown leaves the reboot counter at 0.
    QCOMPARE(m_power.powerOffs, 1);
    QCOMPARE(m_power.reboots, 0);
    QVERIFY(h->Reboot());
    QCOMPARE(m_power.powerOffs, 1);
    QCOMPARE(m_power.reboots, 1);
    // A refusal reaches the caller.
    m_power.accept = false;
    QVERIFY(!h->Shutdown());
    QVERIFY(!h->Reboot());
    m_power.accept = true;
}

void TestNativeWindowHelper::netConnectEvent()
{
    // A newly registered type shows that the event keeps whatever type it was built with.
    const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    QRXNetConnectEvent e(type);
    QCOMPARE(e.type(), type);
    e.SetState(3);
    // The copy brings across both the state set after construction and the event type.
    QRXNetConnectEvent copy(e);
    QCOMPARE(copy.GetState(), 3);
    QCOMPARE(copy.type(), type);
    QRXNetConnectEvent other(QEvent::User);
    // Assignment also replaces the target's type: User becomes the registered type.
    other = e;
    QCOMPARE(other.GetState(), 3);
    QCOMPARE(other.type(), type);
}

// Runs under a core application with no GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestNativeWindowHelper)
#include "tst_nativewindowhelper.moc"
