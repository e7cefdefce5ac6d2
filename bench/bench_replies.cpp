// Hostile replies that make much from little, against the calls that read
// them: a long text many entries refer to, and many empty records. Run it
// under /usr/bin/time -v for the time and the peak memory of one call.
// Usage: bench_replies serial <entries> <text MB>       products call, one shared serial number
//        bench_replies description <records> <text MB>  public list, one shared description
//        bench_replies empty <records>                  public list of empty records

#include "accountservice.h"
#include "softquery.h"

#include <QByteArray>
#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

QByteArray envelope(const QByteArray &operation, const QByteArray &content)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope xmlns:soapenv=\""
           "http://schemas.xmlsoap.org/soap/envelope/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<soapenv:Body><ns1:" + operation + "Response xmlns:ns1=\"http://www.tavrodiag.example\">"
           + content + "</ns1:" + operation + "Response></soapenv:Body></soapenv:Envelope>";
}

QByteArray sharedSerial(int entries, int megabytes)
{
    QByteArray list = "<return><code>0</code><productDTOs><serialNo id=\"s\">" + QByteArray(megabytes << 20, 'S')
                      + "</serialNo></productDTOs>";
    for (int i = 1; i < entries; ++i)
        list += "<productDTOs><serialNo href=\"#s\"/></productDTOs>";
    return envelope("getRegisteredProductsForJox", list + "</return>");
}

QByteArray softList(const QByteArray &records)
{
    return envelope("queryLatestPublicSofts",
                    "<return><code>0</code><tavroJoxSoftList>" + records + "</tavroJoxSoftList></return>");
}

QByteArray record(const QByteArray &explain)
{
    return "<tavroJoxSoft><lanId>1</lanId><softId>1</softId><versionDetailId>1</versionDetailId>" + explain
           + "</tavroJoxSoft>";
}

QByteArray sharedDescription(int records, int megabytes)
{
    QByteArray list = record("<softExplain id=\"d\">" + QByteArray(megabytes << 20, 'D') + "</softExplain>");
    for (int i = 1; i < records; ++i)
        list += "<tavroJoxSoft><softExplain href=\"#d\"/></tavroJoxSoft>";
    return softList(list);
}

QByteArray emptyRecords(int records)
{
    QByteArray list;
    list.reserve(records * 15);
    for (int i = 0; i < records; ++i)
        list += "<tavroJoxSoft/>";
    return softList(list);
}

// Answers every request on 127.0.0.1 with the reply, until the process ends.
int serve(const QByteArray &body)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address)
        || listen(listener, 4) || getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length))
        return -1;
    const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: "
                             + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    std::thread([listener, reply] {
        for (;;) {
            const int peer = accept(listener, nullptr, nullptr);
            if (peer < 0)
                return;
            QByteArray request;
            char buffer[4096];
            for (;;) {
                const int end = request.indexOf("\r\n\r\n");
                if (end >= 0) {
                    const int at = request.indexOf("Content-Length:");
                    const int size = at >= 0 ? request.mid(at + 15, 12).trimmed().split('\r').first().toInt() : 0;
                    if (request.size() >= end + 4 + size)
                        break;
                }
                const ssize_t got = recv(peer, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, int(got));
            }
            for (qsizetype sent = 0; sent < reply.size();) {
                const ssize_t n = send(peer, reply.constData() + sent, size_t(reply.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            close(peer);
        }
    }).detach();
    return ntohs(address.sin_port);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray shape = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const int count = argc > 2 ? QByteArray(argv[2]).toInt() : 0;
    const int megabytes = argc > 3 ? QByteArray(argv[3]).toInt() : 1;
    QByteArray body;
    if (shape == "serial")
        body = sharedSerial(count, megabytes);
    else if (shape == "description")
        body = sharedDescription(count, megabytes);
    else if (shape == "empty")
        body = emptyRecords(count);
    else {
        std::fprintf(stderr, "usage: bench_replies serial|description|empty <count> [text MB]\n");
        return 2;
    }
    const int port = serve(body);
    if (port <= 0)
        return 1;
    std::printf("reply: %lld bytes\n", static_cast<long long>(body.size()));
    body.clear();
    body.squeeze();
    const QString site = QStringLiteral("http://127.0.0.1");
    if (shape == "serial") {
        const AccountService::Products products =
            AccountService::registeredProducts("1", "t", "Tavro Jox", site, port, 600);
        std::printf("error %d, %lld serial numbers\n", products.error, static_cast<long long>(products.serials.size()));
    } else {
        SoftQuery query("1", "t", "SN", site, port, 1001);
        SoftQuery::setTimeoutOverride(600);
        const SoftQuery::Result result = query.latestPublic();
        std::printf("error %d, %lld records\n", result.error, static_cast<long long>(result.items.size()));
    }
    return 0;
}
