/*
 * Exercises window messaging end to end: a WindowEndpoint listens under a title, and WindowSystem
 * finds it by that title, then posts to it, copies data to it, raises it and hides it, while
 * Recorder keeps what the endpoint emits. RemoteWindow runs the receiving endpoint in a thread of
 * its own, so a blocking send from the test thread gets an answer. initTestCase points
 * XDG_RUNTIME_DIR at one temporary folder shared by every case, and the socket files behind titles
 * must stay inside its private orbel subfolder. Some cases write raw AF_UNIX sockets at a title's
 * path to plant a stale file or malformed traffic. cleanup restores the default peer-credential
 * lookup, so a stranger uid that one case installs cannot reach the next.
 */
#include "localsocketwindows.h"
#include "peercredentials.h"
#include "runtimedir.h"
#include "windowendpoint.h"
#include "windowsystem.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Collects what an endpoint reports, in the test's thread.
class Recorder : public QObject
{
    Q_OBJECT
public:
    // One messagePosted emission, with its arguments in order; lParam is signed so that a negative
    // value such as -5 comes through unchanged.
    struct Post { quint32 message; quint64 wParam; qint64 lParam; };
    QList<Post> posts;
    QList<QByteArray> copies;
    // Takes two entries per copy, the wParam and then the second value, so one copy sent with 7
    // and 9 leaves {7, 9}.
    QList<quint64> copyParams;
    // One uid for each refused peer; a failed credential lookup is reported as 0xFFFFFFFF, as
    // peerOfUnknownUserIsRefused expects.
    QList<quint32> refused;
    int raises = 0;
    int hides = 0;

    // Each connection uses this object as its context, so emissions from an endpoint in another
    // thread are queued to the test thread. The lists only fill while the event loop runs, which
    // is why the checks use QTRY_. Call this before listen so that no early emission is missed.
    void watch(WindowEndpoint* e)
    {
        connect(e, &WindowEndpoint::messagePosted, this, [this](quint32 m, quint64 w, qint64 l) { posts.append({ m, w, l }); });
        connect(e, &WindowEndpoint::copyDataReceived, this, [this](quint64 w, quint64 d, const QByteArray& data) {
            copies.append(data);
            copyParams << w << d;
        });
        connect(e, &WindowEndpoint::peerRefused, this, [this](quint32 uid) { refused.append(uid); });
        connect(e, &WindowEndpoint::raiseRequested, this, [this] { ++raises; });
        connect(e, &WindowEndpoint::hideRequested, this, [this] { ++hides; });
    }
};

// An endpoint in a thread of its own, as a window of another program.
class RemoteWindow
{
public:
    // The thread starts before the endpoint exists. The endpoint is created without a parent
    // because moveToThread cannot move an object that has one.
    RemoteWindow()
    {
        m_thread.start();
        endpoint = new WindowEndpoint;
        endpoint->moveToThread(&m_thread);
    }
    ~RemoteWindow()
    {
        // The delete runs in the endpoint's own thread and blocks until it finishes, and only then
        // does the thread quit. A blocking queued call made from m_thread itself would deadlock,
        // so the RemoteWindow must be destroyed on another thread.
        QMetaObject::invokeMethod(endpoint, [this] { delete endpoint; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool listen(const QString& title)
    {
        bool ok = false;
        // The call blocks until the endpoint's thread has run the lambda, so ok is set before it
        // is returned and capturing by reference stays valid.
        QMetaObject::invokeMethod(endpoint, [&] { ok = endpoint->listen(title); }, Qt::BlockingQueuedConnection);
        return ok;
    }
    void close()
    {
        QMetaObject::invokeMethod(endpoint, [this] { endpoint->close(); }, Qt::BlockingQueuedConnection);
    }
    void setPeerLookup(const WindowEndpoint::PeerLookup& lookup)
    {
        // The lookup is captured by reference, which holds only because the call blocks until the
        // endpoint has copied it in.
        QMetaObject::invokeMethod(endpoint, [&] { endpoint->setPeerLookup(lookup); }, Qt::BlockingQueuedConnection);
    }

    // Public so that a Recorder can connect to it. The object lives in m_thread, so its methods
    // are called only through the blocking wrappers above.
    WindowEndpoint* endpoint;

private:
    QThread m_thread;
};

class TestWindowMessages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void findFollowsTheWindow();
    void postedMessage();
    void copyData_data();
    void copyData();
    void copyDataWithoutHandler();
    void copyDataFromAnotherUserIsRefused();
    void peerOfUnknownUserIsRefused();
    void listenerOfAnotherUserIsNotUsed();
    void copyDataToWindowOfSameThread();
    void broadcastReachesEveryWindow();
    void raiseAndHide();
    void staleSocketIsReplaced();
    void liveTitleIsNotTaken();
    void malformedMessageIsDropped();
    void titlesStayInTheFolder_data();
    void titlesStayInTheFolder();
    void runtimeFolderIsPrivate();
    void unsafeRuntimeFolderIsNotUsed();
    void splitCommandLine();

private:
    // Removed when the test object is destroyed; it serves as XDG_RUNTIME_DIR for every case.
    QTemporaryDir m_runtime;
};

void TestWindowMessages::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // Set before any case runs, so RuntimeDir::path resolves beneath this folder;
    // runtimeFolderIsPrivate expects it to be m_runtime.path() + "/orbel".
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestWindowMessages::cleanup()
{
    // A case that installs a stranger lookup may fail before resetting it, so the
    // default-constructed Lookup is put back here after every case.
    PeerCredentials::setLookup(PeerCredentials::Lookup());
}

void TestWindowMessages::findFollowsTheWindow()
{
    // The title is unknown before listen, and unknown again once close has run, even while the
    // RemoteWindow still exists.
    QVERIFY(WindowSystem::findWindow("orbel_home").isNull());
    {
        RemoteWindow w;
        QVERIFY(w.listen("orbel_home"));
        const WindowHandle h = WindowSystem::findWindow("orbel_home");
        QVERIFY(!h.isNull());
        QCOMPARE(h.title(), QString("orbel_home"));
        QVERIFY(WindowSystem::topLevelWindows().contains(h));
        w.close();
        QVERIFY(WindowSystem::findWindow("orbel_home").isNull());
        QVERIFY(!WindowSystem::topLevelWindows().contains(h));
    }
    // After the endpoint is destroyed, a handle built directly from the title cannot be posted to
    // either.
    QVERIFY(!WindowSystem::postMessage(WindowHandle("orbel_home"), 1, 2, 3));
}

void TestWindowMessages::postedMessage()
{
    RemoteWindow w;
    Recorder r;
    r.watch(w.endpoint);
    QVERIFY(w.listen("orbel status bar"));

    const WindowHandle h = WindowSystem::findWindow("orbel status bar");
    QVERIFY(WindowSystem::postMessage(h, 0x0A08, 11, 1));
    // Checks that a wParam wider than 32 bits and a negative lParam both arrive unchanged.
    QVERIFY(WindowSystem::postMessage(h, 0xC001, Q_UINT64_C(0xFFFFFFFFFFFF), -5));
    QTRY_COMPARE(r.posts.size(), 2);
    QCOMPARE(r.posts.at(0).message, quint32(0x0A08));
    QCOMPARE(r.posts.at(0).wParam, quint64(11));
    QCOMPARE(r.posts.at(0).lParam, qint64(1));
    QCOMPARE(r.posts.at(1).wParam, Q_UINT64_C(0xFFFFFFFFFFFF));
    QCOMPARE(r.posts.at(1).lParam, qint64(-5));
    QVERIFY(r.refused.isEmpty());
}

void TestWindowMessages::copyData_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    // The explicit length of 53 (25+1, 8+1 and 17+1 bytes) keeps the embedded zero bytes, which a
    // plain C string would cut off at the first one.
    QTest::newRow("command line") << QByteArray("/opt/orbel/diagnostic.exe\0-showUrl\0http://x/?a=1&b=2\0", 53);
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QTest::newRow("every byte") << all;
    // Covers a payload far larger than a single small write.
    QTest::newRow("two megabytes") << QByteArray(2 * 1024 * 1024, 'x');
}

void TestWindowMessages::copyData()
{
    QFETCH(QByteArray, data);
    RemoteWindow w;
    Recorder r;
    r.watch(w.endpoint);
    QVERIFY(w.listen("orbel_diagnostic"));

    qint64 result = -1;
    QVERIFY(WindowSystem::sendCopyData(WindowSystem::findWindow("orbel_diagnostic"), 7, 9, data, &result));
    // The answer is 1 because a Recorder is connected to copyDataReceived; copyDataWithoutHandler
    // gets 0 with no receiver.
    QCOMPARE(result, qint64(1));
    QTRY_COMPARE(r.copies.size(), 1);
    QCOMPARE(r.copies.at(0), data);
    // The outer parentheses stop the commas in the braced list from splitting the macro arguments.
    QCOMPARE(r.copyParams, (QList<quint64>{ 7, 9 }));
}

void TestWindowMessages::copyDataWithoutHandler()
{
    RemoteWindow w;
    QVERIFY(w.listen("orbel_help"));
    qint64 result = -1;
    // The send itself succeeds, but with nothing connected to copyDataReceived the answer is 0,
    // not 1.
    QVERIFY(WindowSystem::sendCopyData(WindowSystem::findWindow("orbel_help"), 0, 0, "x", &result));
    QCOMPARE(result, qint64(0));
}

void TestWindowMessages::copyDataFromAnotherUserIsRefused()
{
    RemoteWindow w;
    Recorder r;
    r.watch(w.endpoint);
    QVERIFY(w.listen("orbel_diagnostic"));
    const WindowHandle h = WindowSystem::findWindow("orbel_diagnostic");
    QVERIFY(!h.isNull());

    // Every connection now comes from a process of another user.
    const quint32 stranger = PeerCredentials::ownUid() + 1;
    // Installed on the listening side only: that endpoint now sees every connecting peer as a
    // different user.
    w.setPeerLookup([stranger](qintptr, quint32* uid) {
        *uid = stranger;
        return true;
    });
    qint64 result = -1;
    // The copy is refused, so the sender gets false and no data is delivered.
    QVERIFY(!WindowSystem::sendCopyData(h, 0, 0, QByteArray("evil\0", 5), &result));
    // Its result is ignored, because the refusal may come after the message has been written.
    WindowSystem::postMessage(h, 0x0A08, 1, 1);
    QVERIFY(!WindowSystem::sendCopyData(h, 0, 0, "marker"));
    // The window takes connections in order and reports them in order: three
    // refusals (the find above may be one, when its probe is taken late)
    // reach past the post, so whatever became of it has been reported.
    QTRY_VERIFY(r.refused.size() >= 3);
    // Every refusal, including any from findWindow's probe, has to name the stranger uid.
    for (quint32 uid : r.refused)
        QCOMPARE(uid, stranger);
    QVERIFY(r.copies.isEmpty());
    QVERIFY(r.posts.isEmpty());
}

void TestWindowMessages::peerOfUnknownUserIsRefused()
{
    RemoteWindow w;
    Recorder r;
    r.watch(w.endpoint);
    QVERIFY(w.listen("orbel_wifi"));
    // The lookup fails outright, so the endpoint cannot learn the peer's uid at all.
    w.setPeerLookup([](qintptr, quint32*) { return false; });
    QVERIFY(!WindowSystem::sendCopyData(WindowSystem::findWindow("orbel_wifi"), 0, 0, "x"));
    QTRY_VERIFY(r.refused.size() >= 1);
    for (quint32 uid : r.refused)
        QCOMPARE(uid, 0xFFFFFFFFu);
    QVERIFY(r.copies.isEmpty());
}

void TestWindowMessages::listenerOfAnotherUserIsNotUsed()
{
    RemoteWindow w;
    Recorder r;
    r.watch(w.endpoint);
    QVERIFY(w.listen("orbel_sms"));
    QVERIFY(!WindowSystem::findWindow("orbel_sms").isNull());

    // The sender sees a listener of another user on the other end.
    const quint32 stranger = PeerCredentials::ownUid() + 1;
    // Set on the sending side this time, through the global lookup: the listener now looks like
    // another user's socket.
    PeerCredentials::setLookup([stranger](qintptr, quint32* uid) {
        *uid = stranger;
        return true;
    });
    // findWindow reports no window, and the sends that follow fail, rather than passing data to a
    // listener owned by someone else.
    QVERIFY(WindowSystem::findWindow("orbel_sms").isNull());
    QVERIFY(!WindowSystem::sendCopyData(WindowHandle("orbel_sms"), 0, 0, "secret"));
    QVERIFY(!WindowSystem::postMessage(WindowHandle("orbel_sms"), 1, 1, 1));
    PeerCredentials::setLookup(PeerCredentials::Lookup());
    // A marker once the listener is trusted again: the window takes
    // connections in order, so once the marker is in, every earlier one was
    // dealt with.
    QVERIFY(WindowSystem::sendCopyData(WindowSystem::findWindow("orbel_sms"), 0, 0, "marker"));
    QTRY_COMPARE(r.copies, QList<QByteArray>{ "marker" });
    // The post refused above never reached the window.
    QVERIFY(r.posts.isEmpty());
}

void TestWindowMessages::copyDataToWindowOfSameThread()
{
    // No RemoteWindow: the sender and the receiver share the test thread. The checks below require
    // the send to be delivered and answered even though no other thread serves the receiver.
    WindowEndpoint local;
    QVERIFY(local.listen("orbel_mydata"));
    QByteArray got;
    connect(&local, &WindowEndpoint::copyDataReceived, this, [&got](quint64, quint64, const QByteArray& d) { got = d; });
    qint64 result = -1;
    QVERIFY(WindowSystem::sendCopyData(WindowSystem::findWindow("orbel_mydata"), 0, 0, "here", &result));
    QCOMPARE(result, qint64(1)); // the receiver's answer, not a time-out
    QCOMPARE(got, QByteArray("here")); // handled before the call returned
}

void TestWindowMessages::broadcastReachesEveryWindow()
{
    RemoteWindow a, b;
    Recorder ra, rb;
    ra.watch(a.endpoint);
    rb.watch(b.endpoint);
    QVERIFY(a.listen("orbel_home"));
    QVERIFY(b.listen("orbel desktop"));
    const quint32 msg = WindowSystem::registerWindowMessage("QRXLocaleChange");
    // Registered message ids must be at least 0xC000.
    QVERIFY(msg >= 0xC000);
    QVERIFY(WindowSystem::broadcastMessage(msg, 0, 0));
    QTRY_COMPARE(ra.posts.size(), 1);
    // Each window gets the broadcast exactly once.
    QTRY_COMPARE(rb.posts.size(), 1);
    QCOMPARE(ra.posts.at(0).message, msg);
    QCOMPARE(rb.posts.at(0).message, msg);
}

void TestWindowMessages::raiseAndHide()
{
    RemoteWindow w;
    Recorder r;
    r.watch(w.endpoint);
    QVERIFY(w.listen("orbel_video"));
    const WindowHandle h = WindowSystem::findWindow("orbel_video");
    QVERIFY(WindowSystem::raiseWindow(h));
    QTRY_COMPARE(r.raises, 1);
    QVERIFY(WindowSystem::hideWindow(h));
    QTRY_COMPARE(r.hides, 1);
    // Still 1 after the hide, so hiding did not also raise the window.
    QCOMPARE(r.raises, 1);
}

void TestWindowMessages::staleSocketIsReplaced()
{
    // A socket file left by a program that ended without closing it.
    const QString path = LocalSocketWindows::socketPath(WindowHandle("orbel_forum"));
    QVERIFY(!path.isEmpty());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr;
    memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, QFile::encodeName(path).constData(), sizeof(addr.sun_path) - 1);
    // bind creates the socket file, and closing without listen leaves a path with nothing
    // accepting on it.
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);
    QVERIFY(QFileInfo::exists(path));
    // A file with no listener does not count as a window.
    QVERIFY(WindowSystem::findWindow("orbel_forum").isNull());

    RemoteWindow w;
    // listen has to replace the stale file instead of failing because the path is taken.
    QVERIFY(w.listen("orbel_forum"));
    QVERIFY(!WindowSystem::findWindow("orbel_forum").isNull());
}

void TestWindowMessages::liveTitleIsNotTaken()
{
    RemoteWindow first;
    Recorder r;
    r.watch(first.endpoint);
    QVERIFY(first.listen("orbel_tools"));
    WindowEndpoint second;
    // The second endpoint, in the test thread, cannot take a title whose socket still has a live
    // listener; posts still reach the first window.
    QVERIFY(!second.listen("orbel_tools"));
    QVERIFY(WindowSystem::postMessage(WindowSystem::findWindow("orbel_tools"), 5, 6, 7));
    QTRY_COMPARE(r.posts.size(), 1);
}

void TestWindowMessages::malformedMessageIsDropped()
{
    RemoteWindow w;
    Recorder r;
    r.watch(w.endpoint);
    QVERIFY(w.listen("orbel_g3"));
    const QString path = LocalSocketWindows::socketPath(WindowHandle("orbel_g3"));
    // Each payload goes over a connection of its own, and the connection is closed right after the
    // write.
    const QList<QByteArray> garbage = {
        QByteArray("\x00\x00\x00\x05hello", 9),   // not our magic
        QByteArray("\xff\xff\xff\xff", 4),          // absurd length
        QByteArray("\x00\x00", 2),                  // cut short
    };
    for (const QByteArray& g : garbage) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr;
        memset(&addr, 0, sizeof(addr));
        addr.sun_family = AF_UNIX;
        strncpy(addr.sun_path, QFile::encodeName(path).constData(), sizeof(addr.sun_path) - 1);
        // The endpoint is already listening, so the connect must succeed at once.
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        QCOMPARE(::write(fd, g.constData(), size_t(g.size())), ssize_t(g.size()));
        ::close(fd);
    }
    // A valid post sent after the garbage is the only message recorded. So none of the garbage
    // produced a post, and none of it stopped the endpoint from taking later connections.
    QVERIFY(WindowSystem::postMessage(WindowSystem::findWindow("orbel_g3"), 42, 0, 0));
    QTRY_COMPARE(r.posts.size(), 1);
    QCOMPARE(r.posts.at(0).message, quint32(42));
}

void TestWindowMessages::titlesStayInTheFolder_data()
{
    QTest::addColumn<QString>("title");
    // The titles cover white space, parent references, both kinds of separator, a lone dot,
    // non-ASCII text and a length of 300, which is past sun_path's size.
    QTest::newRow("space") << "orbel desktop";
    QTest::newRow("parent folder") << "../../escaped";
    QTest::newRow("separator") << "a/b\\c";
    QTest::newRow("dot") << ".";
    QTest::newRow("chinese") << QString::fromUtf8("诊断窗口");
    QTest::newRow("very long") << QString(300, QLatin1Char('w'));
}

void TestWindowMessages::titlesStayInTheFolder()
{
    QFETCH(QString, title);
    const QString folder = RuntimeDir::path();
    RemoteWindow w;
    Recorder r;
    r.watch(w.endpoint);
    QVERIFY(w.listen(title));
    const WindowHandle h = WindowSystem::findWindow(title);
    QVERIFY(!h.isNull());
    QVERIFY(WindowSystem::postMessage(h, 1, 2, 3));
    QTRY_COMPARE(r.posts.size(), 1);

    const QString path = LocalSocketWindows::socketPath(h);
    // Whatever the title, its socket file sits directly in the runtime folder.
    QCOMPARE(QFileInfo(path).absolutePath(), folder);
    // The parent-folder title must not create a file beside the orbel folder.
    QVERIFY(!QFileInfo::exists(m_runtime.path() + "/escaped.win"));
    // Walks every entry beneath the temporary folder, hidden and system ones included; each must
    // be the orbel folder or lie inside it.
    QDirIterator it(m_runtime.path(), QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        QVERIFY2(entry.startsWith(folder + "/") || entry == folder, qPrintable(entry));
    }
    // Only titles shorter than 50 characters must come back unchanged from h.title().
    if (title.size() < 50)
        QCOMPARE(h.title(), title);
}

void TestWindowMessages::runtimeFolderIsPrivate()
{
    const QString folder = RuntimeDir::path();
    QCOMPARE(folder, m_runtime.path() + "/orbel");
    struct stat st;
    // lstat describes the entry itself, so a symbolic link in the folder's place would not pass as
    // the folder.
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    // Exactly owner read, write and search, with nothing for group or others.
    QCOMPARE(int(st.st_mode & 0777), 0700);
    QCOMPARE(quint32(st.st_uid), PeerCredentials::ownUid());
}

void TestWindowMessages::unsafeRuntimeFolderIsNotUsed()
{
    QTemporaryDir other;
    QVERIFY(QDir(other.path()).mkdir("orbel"));
    // Mode 0755: group and others can read and enter the folder, so it does not count as private.
    QVERIFY(QFile::setPermissions(other.path() + "/orbel", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                              | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(other.path()));
    WindowEndpoint e;
    const bool listened = e.listen("orbel_home");
    const QString folder = RuntimeDir::path();
    const quint32 msg = WindowSystem::registerWindowMessage("QRXTimeChange");
    // The variable is restored before any check, because a failing QVERIFY returns early and would
    // leave the unsafe folder in place for later cases.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    QVERIFY(!listened);
    QVERIFY(folder.isEmpty());
    // With no usable runtime folder, listen fails, the path is empty and message registration
    // yields 0.
    QCOMPARE(msg, 0u);
}

void TestWindowMessages::splitCommandLine()
{
    // Arguments are split at zero bytes, and the final zero ends the last argument without adding
    // an empty one after it.
    QCOMPARE(WindowEndpoint::splitCommandLine(QByteArray("prog\0-a\0b c\0", 12)), (QStringList{ "prog", "-a", "b c" }));
    // Two zero bytes in a row give an empty argument, and it is kept.
    QCOMPARE(WindowEndpoint::splitCommandLine(QByteArray("prog\0\0x\0", 8)), (QStringList{ "prog", "", "x" }));
    // Empty input gives an empty list.
    QCOMPARE(WindowEndpoint::splitCommandLine(QByteArray()), QStringList());
}

QTEST_GUILESS_MAIN(TestWindowMessages)
#include "tst_windowmessages.moc"
