// The old web service's replies as they come off the socket (status line,
// head and body), served from 127.0.0.1 to the HTTP client: the first byte
// chooses a list query (even) or a package download (odd). Nothing is
// inflated: what is kept is never more than what was sent, a reply coded
// otherwise than "identity" (gzip, deflate, br...) is never kept and its
// refusal is said in the log, and every request ends in bounded time: a
// list query by the client's own time-out, a download, as the download
// worker does it, by giving the transfer up once no data came for a while
// (Qt never ends a chunked reply whose chunk line is broken, even once the
// server has closed the connection).
#include "cmyqhttp.h"
#include "fuzzsupport.h"
#include "installroot.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// Far past what a reply of at most a run's input length needs, sent at
// once by a server on this machine.
const int DeadlineMs = 5000;

std::mutex g_lock;
QByteArray g_reply;
int g_input = 0;   // which input g_reply is
int g_served = -1; // the last input whose own request was answered whole
std::atomic<bool> g_refusalLogged{ false };

// Reads a request, answers it with the current input, then closes.
void serve(int fd)
{
    QByteArray request;
    char buffer[4096];
    while (!request.contains("\r\n\r\n") && request.size() < 65536) {
        pollfd p{ fd, POLLIN, 0 };
        if (::poll(&p, 1, 5000) <= 0)
            break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, int(n));
    }
    QByteArray reply;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        reply = g_reply;
    }
    qint64 done = 0;
    while (done < reply.size()) {
        const ssize_t n = ::send(fd, reply.constData() + done, size_t(reply.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        done += n;
    }
    // Each input's requests name their account after it ("_nm=input7"): a
    // late request of an earlier input is told apart.
    const int at = request.indexOf("_nm=input");
    if (done == reply.size() && at >= 0) {
        const int from = at + 9;
        int to = from;
        while (to < request.size() && request.at(to) >= '0' && request.at(to) <= '9')
            ++to;
        std::lock_guard<std::mutex> lock(g_lock);
        g_served = request.mid(from, to - from).toInt();
    }
    ::close(fd);
}

quint16 startServer()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    FUZZ_CHECK(listener >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    FUZZ_CHECK(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    FUZZ_CHECK(::listen(listener, 16) == 0);
    FUZZ_CHECK(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0);
    std::thread([listener] {
        for (;;) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            // A thread each: a connection the client opens and never uses
            // must not hold up the next input's request.
            if (fd >= 0)
                std::thread(serve, fd).detach();
        }
    }).detach();
    return ntohs(address.sin_port);
}

void handler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("CMyQHttp: the reply came with Content-Encoding")))
        g_refusalLogged = true;
}

struct Head
{
    bool complete = false;   // an empty line ends it
    // A 2xx status line and "name: value" lines only (names without
    // blanks): a head every parser reads alike. Another may be read
    // otherwise (Qt takes a field name up to the next colon, even past a
    // line's end), so only a plain head is held to what it says.
    bool plain = false;
    bool foreignCoding = false;
};

// The head as an HTTP parser sees it: lines end at LF (a CR before it is
// dropped), a line starting with a blank continues the one before, names
// are trimmed, and a field named twice counts with each value.
Head readHead(const QByteArray& reply)
{
    Head head;
    const QList<QByteArray> lines = reply.split('\n');
    QList<QByteArray> fields;
    bool statusOk = false;
    bool wellFormed = true;
    for (int i = 0; i < lines.size(); ++i) {
        if (i == lines.size() - 1)
            break; // no LF after it: not a whole line
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        if (i == 0) {
            statusOk = line.size() >= 12 && (line.startsWith("HTTP/1.1 2") || line.startsWith("HTTP/1.0 2"))
                && line.at(10) >= '0' && line.at(10) <= '9' && line.at(11) >= '0' && line.at(11) <= '9'
                && (line.size() == 12 || line.at(12) == ' ');
            continue;
        }
        if (line.isEmpty()) {
            head.complete = true;
            break;
        }
        if ((line.at(0) == ' ' || line.at(0) == '\t') && !fields.isEmpty()) {
            fields.last() += ' ' + line.trimmed();
            continue;
        }
        const int colon = line.indexOf(':');
        const QByteArray name = line.left(qMax(colon, 0)).trimmed();
        if (name.isEmpty() || name.contains(' ') || name.contains('\t') || name.contains('\r'))
            wellFormed = false;
        fields.append(line);
    }
    head.plain = head.complete && statusOk && wellFormed && fields.size() < 50;
    for (const QByteArray& field : fields) {
        const int colon = field.indexOf(':');
        if (colon <= 0 || field.left(colon).trimmed().toLower() != "content-encoding")
            continue;
        for (const QByteArray& part : field.mid(colon + 1).split(',')) {
            const QByteArray coding = part.trimmed().toLower();
            if (!coding.isEmpty() && coding != "identity")
                head.foreignCoding = true;
        }
    }
    return head;
}

qint64 sizeOf(const QString& path)
{
    return path.isEmpty() ? 0 : QFileInfo(path).size();
}

struct World
{
    QTemporaryDir dir;
    CMyQHttp* client = nullptr;

    World()
    {
        Fuzz::app();
        FUZZ_CHECK(dir.isValid());
        qputenv("ORBEL_ROOT", QFile::encodeName(dir.filePath(QStringLiteral("root"))));
        const QString config = dir.filePath(QStringLiteral("config.ini"));
        {
            QSettings settings(config, QSettings::IniFormat);
            settings.setValue(QStringLiteral("/website/services"), QStringLiteral("127.0.0.1:%1").arg(startServer()));
        }
        qputenv("TAVRO_CONFIG_FILE", QFile::encodeName(config));
        qInstallMessageHandler(handler);
        CMyQHttp::setSyncTimeoutMs(DeadlineMs);
        client = new CMyQHttp;
        client->setPassword(QStringLiteral("old1234"));
        client->setSerialNo(QStringLiteral("980540000101"));
        client->setLanguage(QStringLiteral("2"));
    }
};

// A reply kept was not refused, and a plain head the client was sent is
// refused, with the reason in the log, exactly when it names a coding other
// than identity. A try the server did not answer whole (now and then one
// right after a connection the server closed ends by the time-out) shows
// nothing of the coding.
void held(bool kept, const Head& head, bool sent)
{
    FUZZ_CHECK(!kept || !g_refusalLogged);
    if (head.plain && sent)
        FUZZ_CHECK(g_refusalLogged == head.foreignCoding);
}

bool sentWhole()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_served == g_input;
}

void listQuery(CMyQHttp* client, const QByteArray& reply, const Head& head)
{
    const int result = client->getSerialNoByNamePw(QStringLiteral("sn.xml"));
    const bool sent = sentWhole();
    FUZZ_CHECK(result == 0 || result == -1 || result == CMyQHttp::Refused);
    const QByteArray body = client->readAll();
    const QByteArray stored = Fuzz::readFile(CMyQHttp::replyFilePath(QStringLiteral("sn.xml")));
    FUZZ_CHECK(body.size() <= reply.size());
    FUZZ_CHECK(stored == (result == 0 ? body : QByteArray()));
    held(result != -1, head, sent);
}

void download(CMyQHttp* client, const QByteArray& reply, const Head& head)
{
    QEventLoop loop;
    bool ended = false;
    bool error = false;
    QObject::connect(client, &CMyQHttp::signalhttpDone4soft, &loop, [&](bool e) {
        ended = true;
        error = e;
        loop.quit();
    });
    bool progressed = false;
    QObject::connect(client, &CMyQHttp::DownloadProgress, &loop, [&] { progressed = true; });
    // The worker's stall: a whole step without data gives the transfer up.
    QTimer stall;
    stall.setInterval(DeadlineMs);
    QObject::connect(&stall, &QTimer::timeout, &loop, [&] {
        if (std::exchange(progressed, false))
            return;
        client->closeConnection();
        error = true;
        loop.quit();
    });
    stall.start();
    client->downloadSoft(0, 50101, 2);
    if (client->hasPendingRequests())
        loop.exec();
    QObject::disconnect(client, nullptr, &loop, nullptr);
    const bool sent = sentWhole();
    FUZZ_CHECK(ended || !client->hasPendingRequests());
    FUZZ_CHECK(client->downloadSize() <= reply.size());
    FUZZ_CHECK(sizeOf(client->downloadTempPath()) <= reply.size());
    held(!error, head, sent);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    if (size < 1)
        return 0;
    const QByteArray reply = Fuzz::bytes(data + 1, size - 1);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_reply = reply;
        ++g_input;
    }
    world.client->setUserName(QStringLiteral("input%1").arg(g_input));
    g_refusalLogged = false;
    const Head head = readHead(reply);
    if (data[0] % 2 == 0)
        listQuery(world.client, reply, head);
    else
        download(world.client, reply, head);
    return 0;
}
