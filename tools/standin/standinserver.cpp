#include "standinserver.h"

#include "downloadservice.h"
#include "oldwebservice.h"
#include "packagestream.h"
#include "soaprequest.h"
#include "soapwriter.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

// Namespace the reply's ns1 prefix is bound to under the "foreign" mode when the fault gives no
// value.
const char kDefaultForeignNamespace[] = "http://foreign.example/";
const int kDefaultStallMs = 120000; // past every time-out of the client

QString qs(const std::string& s)
{
    return QString::fromUtf8(s.data(), int(s.size()));
}

std::string ss(const QString& s)
{
    return s.toStdString();
}

std::string ss(const QByteArray& b)
{
    return std::string(b.constData(), size_t(b.size()));
}

void replyJson(httplib::Response& res, const QJsonValue& value, int status = 200)
{
    // Any value that is neither an array nor an object is serialised as an empty object, because
    // toObject() returns one.
    const QByteArray json = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                            : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    res.status = status;
    res.set_content(ss(json), "application/json");
}

void replyError(httplib::Response& res, int status, const QString& text)
{
    replyJson(res, QJsonObject{{"ok", false}, {"error", text}}, status);
}

// An absent parameter yields the fallback and leaves *ok untouched; a present non-number sets *ok
// false and returns 0. *ok is never set to true, so callers must start it at true.
int intParam(const httplib::Request& req, const char* name, int fallback, bool* ok)
{
    if (!req.has_param(name))
        return fallback;
    bool good = false;
    const int v = qs(req.get_param_value(name)).toInt(&good);
    if (!good)
        *ok = false;
    return v;
}

} // namespace

StandinServer::StandinServer(const Catalogue& catalogue)
    : m_catalogue(catalogue)
    , m_soap(&m_catalogue)
{
    m_downloads.reset(new DownloadService(&m_catalogue));
    // Stalled requests each hold a worker; keep enough for the others.
    m_http.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // Request bodies are limited to 16 MiB.
    m_http.set_payload_max_length(16 * 1024 * 1024);
    m_http.set_keep_alive_max_count(100);
    route();
}

StandinServer::~StandinServer()
{
    stop();
}

bool StandinServer::setLogFile(const QString& path, QString* error)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_log.setFile(path, error);
}

int StandinServer::bind(int port)
{
    // Only loopback is bound; port 0 asks for any free port and returns the one chosen, or -1.
    if (port == 0)
        return m_http.bind_to_any_port("127.0.0.1");
    return m_http.bind_to_port("127.0.0.1", port) ? port : -1;
}

bool StandinServer::listen()
{
    // Blocks until stop() is called.
    return m_http.listen_after_bind();
}

void StandinServer::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The flag is set under the lock before the notify so that a waiting stall cannot miss it.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_http.stop();
}

// cpp-httplib tries the handlers of a method in the order they were registered, so the ".*"
// catch-alls must come last or they would take every path.
void StandinServer::route()
{
    m_http.Post("/standin/fault", [this](const httplib::Request& q, httplib::Response& r) { controlFault(q, r); });
    m_http.Get("/standin/faults", [this](const httplib::Request&, httplib::Response& r) {
        std::lock_guard<std::mutex> lock(m_lock);
        replyJson(r, m_faults.toJson());
    });
    m_http.Post("/standin/reset", [this](const httplib::Request& q, httplib::Response& r) { controlReset(q, r); });
    m_http.Get("/standin/log", [this](const httplib::Request& q, httplib::Response& r) { controlLog(q, r); });
    m_http.Post("/standin/log/clear", [this](const httplib::Request&, httplib::Response& r) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_log.clear();
        replyJson(r, QJsonObject{{"ok", true}});
    });
    m_http.Post("/standin/data", [this](const httplib::Request& q, httplib::Response& r) { controlData(q, r); });
    m_http.Post("/standin/expire", [this](const httplib::Request& q, httplib::Response& r) { controlExpire(q, r); });
    m_http.Get("/standin/health", [](const httplib::Request&, httplib::Response& r) {
        replyJson(r, QJsonObject{{"ok", true}});
    });

    // Each operation's path gets the same handler; which operation was called is read from the
    // body.
    for (const QString& op : SoapServices::operations()) {
        const std::string path = ss(SoapServices::pathOf(op));
        m_http.Post(path, [this](const httplib::Request& q, httplib::Response& r) { handleSoap(q, r); });
    }
    for (const QString& path : DownloadService::paths())
        m_http.Get(ss(path), [this](const httplib::Request& q, httplib::Response& r) { handleDownload(q, r); });

    for (const QString& path : OldWebService::paths())
        m_http.Get(ss(path), [this](const httplib::Request& q, httplib::Response& r) { handleOldWeb(q, r); });

    auto unknown = [this](const httplib::Request& q, httplib::Response& r) { handleUnknown(q, r); };
    m_http.Get(".*", unknown);
    m_http.Post(".*", unknown);
    m_http.Put(".*", unknown);
    m_http.Delete(".*", unknown);
}

QJsonObject StandinServer::baseEntry(const httplib::Request& req) const
{
    QJsonObject headers;
    for (const auto& h : req.headers) {
        const QString name = qs(h.first).toLower();
        // cpp-httplib adds the socket's addresses as pseudo headers.
        if (name == "remote_addr" || name == "remote_port" || name == "local_addr" || name == "local_port")
            continue;
        headers.insert(name, qs(h.second));
    }
    QJsonObject e;
    e.insert("time", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    e.insert("method", qs(req.method));
    e.insert("path", qs(req.path));
    e.insert("target", qs(req.target));
    e.insert("httpHeaders", headers);
    return e;
}

// Takes m_lock itself, so a caller must not hold it; std::mutex is not recursive.
void StandinServer::log(QJsonObject entry)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_log.append(entry);
}

bool StandinServer::stall(int ms)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The generation is captured at the start, so any reset during the wait ends it.
    const unsigned generation = m_generation;
    // Returns true when the full time passed and false when a stop or reset woke it.
    return !m_wake.wait_for(lock, std::chrono::milliseconds(ms),
                            [&] { return m_stopping || m_generation != generation; });
}

void StandinServer::dropConnection(const httplib::Request& req)
{
    // cpp-httplib keeps the socket to itself; find it by its two ports.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    // Every descriptor of the process is scanned; those that are not IPv4 sockets fail getsockname
    // or the family check and are skipped.
    while (dirent* d = readdir(dir)) {
        bool ok = false;
        const int fd = QString::fromLatin1(d->d_name).toInt(&ok);
        if (!ok)
            continue;
        sockaddr_in local {}, peer {};
        socklen_t n1 = sizeof local, n2 = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &n1) != 0 || local.sin_family != AF_INET)
            continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &n2) != 0)
            continue;
        // Both the local and the peer port must match, since many connections share the listening
        // port.
        if (ntohs(local.sin_port) == req.local_port && ntohs(peer.sin_port) == req.remote_port) {
            ::shutdown(fd, SHUT_RDWR);
            // shutdown ends the connection for the client, while cpp-httplib still owns the
            // descriptor and closes it itself.
            break;
        }
    }
    closedir(dir);
}

void StandinServer::handleSoap(const httplib::Request& req, httplib::Response& res)
{
    QJsonObject entry = baseEntry(req);
    const QByteArray body = QByteArray::fromStdString(req.body);
    entry.insert("body", QString::fromUtf8(body));
    const QString path = qs(req.path);

    QStringList httpIssues;
    // The checks compare exact header text; an absent header reads as "" and so also counts as an
    // issue.
    if (req.get_header_value("Content-Type") != "text/xml; charset=utf-8")
        httpIssues << "Content-Type is not \"text/xml; charset=utf-8\"";
    if (!req.has_header("SOAPAction") || req.get_header_value("SOAPAction") != "\"\"")
        httpIssues << "SOAPAction is not \"\"";
    if (req.get_header_value("Connection") != "close")
        httpIssues << "Connection is not close";

    QString serviceNs;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Only the namespace is read under the lock; parsing runs outside it.
        serviceNs = m_catalogue.serviceNamespace();
    }
    const SoapRequest request = SoapRequest::parse(body, serviceNs);
    // An unparseable request has an empty operation, which is still used to look for a fault.
    const QString op = request.problem() == SoapRequest::None ? request.operation().name : QString();
    entry.insert("op", op);
    entry.insert("kind", "soap");
    entry.insert("cc", request.hasCc() ? QJsonValue(request.cc()) : QJsonValue());
    entry.insert("sign", request.hasSign() ? QJsonValue(request.sign()) : QJsonValue());

    const bool library = request.problem() == SoapRequest::None && SoapServices::isLibraryForm(request);
    if (request.problem() == SoapRequest::None)
        entry.insert("client", library ? "library" : "tavrodiag");
    Fault fault;
    bool faulted = false;
    SoapOutcome out;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // One fault at most is taken per request; one whose mode the SOAP side does not support
        // counts as none.
        faulted = m_faults.take(op, "soap", &fault);
        if (faulted && !FaultSwitch::soapModes().contains(fault.mode))
            faulted = false;
        // A request that did not parse gets a Client fault, or VersionMismatch when it is not SOAP
        // 1.1, whatever fault is queued.
        if (request.problem() != SoapRequest::None) {
            out.status = 500;
            out.outcome = "client-fault";
            const bool version = request.problem() == SoapRequest::NotSoap11;
            out.body = SoapWriter::fault(serviceNs, version ? "SOAP-ENV:VersionMismatch" : "SOAP-ENV:Client",
                                         request.problemText());
        } else if (faulted && fault.mode == "code") {
            out.body = SoapServices::codeReply(op, serviceNs, fault.value,
                                               fault.message.isNull() ? QString("simulated result") : fault.message,
                                               library);
            out.code = fault.value;
            out.outcome = "code " + fault.value;
        } else if (faulted && fault.mode == "fault") {
            out.status = 500;
            out.body = SoapWriter::fault(serviceNs, fault.value.isEmpty() ? QString("SOAP-ENV:Server") : fault.value,
                                         fault.message.isNull() ? QString("simulated fault") : fault.message,
                                         SoapServices::replyPrefix(request));
            out.outcome = "fault";
        } else if (faulted && fault.mode == "noresult") {
            out.body = SoapServices::noResultReply(op, serviceNs, library);
            out.outcome = "no result";
        } else {
            // Under "foreign" the normal answer is built, but its ns1 prefix is bound to another
            // namespace.
            const QString replyNs = faulted && fault.mode == "foreign"
                ? (fault.value.isEmpty() ? QString::fromLatin1(kDefaultForeignNamespace) : fault.value)
                : serviceNs;
            out = m_soap.handle(path, request, replyNs);
        }
    }
    // HTTP header issues are listed before those found in the SOAP body.
    out.wireIssues = httpIssues + out.wireIssues;
    entry.insert("outcome", out.outcome);
    if (!out.code.isEmpty())
        entry.insert("code", out.code);
    if (!out.account.isEmpty())
        entry.insert("account", out.account);
    entry.insert("wireIssues", QJsonArray::fromStringList(out.wireIssues));
    if (faulted)
        entry.insert("fault", QJsonObject{{"mode", fault.mode}, {"value", fault.value}});

    if (faulted && fault.mode == "status") {
        bool ok = true;
        const int status = fault.value.toInt(&ok);
        // Example: "404" sends 404, while "abc" or "700" send 503; the SOAP reply built above is
        // discarded.
        res.status = ok && status >= 100 && status < 600 ? status : 503;
        const QString text = fault.message.isNull() ? QString("simulated status %1").arg(res.status) : fault.message;
        // An explicitly empty message sends the status with no body.
        if (!text.isEmpty())
            res.set_content(ss(text), "text/plain; charset=utf-8");
        entry.insert("status", res.status);
        log(entry);
        return;
    }
    if (faulted && fault.mode == "stall") {
        // The entry is logged before the wait so that the log already shows the request while it
        // hangs.
        entry.insert("status", 0);
        log(entry);
        bool ok = true;
        const int ms = fault.value.isEmpty() ? kDefaultStallMs : fault.value.toInt(&ok);
        stall(ok ? ms : kDefaultStallMs);
        dropConnection(req);
        return;
    }
    if (faulted && fault.mode == "drop") {
        bool ok = true;
        const int keep = fault.value.isEmpty() ? 0 : fault.value.toInt(&ok);
        entry.insert("status", 0);
        log(entry);
        // No count, a bad count or one of zero or less drops the connection before any byte is
        // sent.
        if (!ok || keep <= 0) {
            dropConnection(req);
            return;
        }
        // The head and the first bytes go out, then the connection ends.
        auto data = std::make_shared<QByteArray>(out.body);
        const size_t cut = size_t(qMin(keep, data->size()));
        res.status = out.status;
        // The full length is declared but only the first bytes are written, e.g. an 800-byte reply
        // with value 100 announces 800 bytes, sends 100, then the provider returns false and the
        // connection ends.
        res.set_content_provider(size_t(data->size()), "text/xml; charset=utf-8",
                                 [data, cut](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset < cut)
                                         sink.write(data->constData() + offset, cut - offset);
                                     return false;
                                 });
        return;
    }

    entry.insert("status", out.status);
    entry.insert("reply", QString::fromUtf8(out.body));
    log(entry);
    res.status = out.status;
    res.set_content(ss(out.body), "text/xml; charset=utf-8");
}

void StandinServer::handleDownload(const httplib::Request& req, httplib::Response& res)
{
    QJsonObject entry = baseEntry(req);
    entry.insert("kind", "download");
    const QString path = qs(req.path);
    const QString op = DownloadService::operationOf(path);
    entry.insert("op", op);
    // A missing header stays a null string while one sent empty is an empty string, so the log and
    // the plan can tell the two apart.
    const QString cc = req.has_header("cc") ? qs(req.get_header_value("cc")) : QString();
    const QString sign = req.has_header("sign") ? qs(req.get_header_value("sign")) : QString();
    entry.insert("cc", req.has_header("cc") ? QJsonValue(cc) : QJsonValue());
    entry.insert("sign", req.has_header("sign") ? QJsonValue(sign) : QJsonValue());
    QMap<QString, QString> params;
    for (const auto& p : req.params)
        params.insert(qs(p.first), qs(p.second));

    Fault fault;
    bool faulted = false;
    DownloadService::Plan plan;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Download faults can also be matched on the versionDetailId parameter.
        faulted = m_faults.take(op, "download", &fault, params.value("versionDetailId"));
        if (faulted && !FaultSwitch::downloadModes().contains(fault.mode))
            faulted = false;
        plan = m_downloads->plan(op, req.has_header("cc") ? cc : QString(), req.has_header("sign") ? sign : QString(),
                                 params);
    }
    if (faulted)
        entry.insert("fault", QJsonObject{{"mode", fault.mode}, {"value", fault.value}});
    if (!plan.account.isEmpty())
        entry.insert("account", plan.account);

    // The package is built (once, then cached) outside the server's lock.
    QString buildError;
    // Only a successful plan (code "0") builds the package; a build failure turns it into a 500
    // carrying the error text and no code header.
    if (plan.code == "0" && !m_downloads->build(&plan, &buildError)) {
        plan.code = QString();
        plan.status = 500;
        plan.message = buildError;
        plan.outcome = "package-error: " + buildError;
    }

    if (faulted && fault.mode == "status") {
        bool ok = true;
        const int status = fault.value.toInt(&ok);
        // A status fault replaces both the status and the code, so no code header is sent.
        plan.status = ok && status >= 100 && status < 600 ? status : 503;
        plan.code = QString();
        plan.outcome = "status";
    }
    if (faulted && fault.mode == "code") {
        plan.code = fault.value;
        plan.outcome = "code " + fault.value;
    }
    if (faulted && fault.mode == "nocode")
        plan.code = QString();
    // A body is sent for code "0", or under "nocode" when the plan still names a package.
    const bool hasBody = plan.code == "0" || (faulted && fault.mode == "nocode" && !plan.packagePath.isEmpty());
    if (faulted && fault.mode == "noname")
        plan.fileName = QString();
    if (faulted && fault.mode == "hostile")
        plan.fileName = fault.value.isEmpty() ? QStringLiteral("../../evil.zip") : fault.value;

    // An empty outcome is logged as "ok".
    entry.insert("outcome", plan.outcome.isEmpty() ? QStringLiteral("ok") : plan.outcome);
    entry.insert("status", plan.status);
    if (!plan.code.isNull())
        entry.insert("code", plan.code);
    if (hasBody) {
        entry.insert("fileName", plan.fileName);
        entry.insert("size", double(plan.size));
    }
    log(entry);

    res.status = plan.status;
    if (!plan.code.isNull())
        res.set_header("code", ss(plan.code));
    // Without a body, or with a status other than 200, only the plan's message text goes out.
    if (!hasBody || plan.status != 200) {
        if (!plan.message.isEmpty())
            res.set_content(ss(plan.message), "text/plain; charset=utf-8");
        return;
    }
    // A null file name, as under "noname", leaves out the content-disposition header.
    if (!plan.fileName.isNull())
        res.set_header("content-disposition", ss(QString("attachment;filename=\"%1\"").arg(plan.fileName)));

    const QString mode = faulted ? fault.mode : QString();
    bool ok = true;
    // With no fault the value is empty, so number is -1; a non-number value sets ok false.
    const qint64 number = fault.value.isEmpty() ? -1 : fault.value.toLongLong(&ok);
    auto stream = m_downloads->open(plan);
    // If the package cannot be opened the reply is a bare 500.
    if (!stream) {
        res.status = 500;
        return;
    }
    const qint64 size = plan.size;
    // A drop cuts the body after the given byte count (default half of it);
    // a stall sends half, then goes silent for the given milliseconds.
    qint64 cut = size;
    if (mode == "drop")
        cut = ok && number >= 0 ? qMin(number, size) : size / 2;
    else if (mode == "stall")
        cut = size / 2;
    // A stall or trickle value that is missing, non-positive or not a number falls back to its
    // default: the stall default above, or 500 ms per chunk.
    const int stallMs = mode == "stall" ? (ok && number > 0 ? int(number) : kDefaultStallMs) : 0;
    const int trickleMs = mode == "trickle" ? (ok && number > 0 ? int(number) : 500) : 0;
    const bool chunked = mode == "nolength";

    // Both the fixed-length and the chunked provider use this: at the cut it stalls if asked and
    // then returns false to end the connection, and a trickle sends 1 KiB per call after a pause.
    // Waits go through stall(), so a reset or stop shortens them.
    auto provide = [this, stream, size, cut, stallMs, trickleMs, mode](size_t offset, httplib::DataSink& sink) -> bool {
        if (qint64(offset) >= size) {
            sink.done();
            return true;
        }
        if (qint64(offset) >= cut) {
            if (mode == "stall")
                stall(stallMs);
            return false; // the connection ends here
        }
        qint64 chunk = trickleMs > 0 ? 1024 : 256 * 1024;
        chunk = qMin(chunk, cut - qint64(offset));
        const char* data = nullptr;
        if (!stream->read(qint64(offset), chunk, &data))
            return false;
        if (trickleMs > 0)
            stall(trickleMs);
        return sink.write(data, size_t(chunk));
    };
    // The server cuts a requested range out of the body; the status says so.
    if (!req.ranges.empty() && res.status == 200)
        res.status = 206;
    // "nolength" sends the body chunked, without a Content-Length header.
    if (chunked) {
        res.set_chunked_content_provider("application/octet-stream",
                                         [provide](size_t offset, httplib::DataSink& sink) { return provide(offset, sink); });
    } else {
        res.set_content_provider(size_t(size), "application/octet-stream",
                                 [provide](size_t offset, size_t, httplib::DataSink& sink) { return provide(offset, sink); });
    }
}

void StandinServer::handleUnknown(const httplib::Request& req, httplib::Response& res)
{
    QJsonObject entry = baseEntry(req);
    entry.insert("kind", "unknown");
    entry.insert("body", qs(req.body));
    entry.insert("status", 404);
    entry.insert("outcome", "not served");
    // Unmatched requests under /standin/ are answered but kept out of the log.
    if (!qs(req.path).startsWith("/standin/"))
        log(entry);
    res.status = 404;
    res.set_content("Not Found", "text/plain");
}

void StandinServer::controlFault(const httplib::Request& req, httplib::Response& res)
{
    Fault f;
    f.op = qs(req.get_param_value("op"));
    f.mode = qs(req.get_param_value("mode"));
    f.value = qs(req.get_param_value("value"));
    // Without the parameter the message stays null, so the handlers use their default texts.
    if (req.has_param("message"))
        f.message = qs(req.get_param_value("message"));
    bool ok = true;
    // A missing count is stored as -1.
    f.remaining = intParam(req, "count", -1, &ok);
    if (!ok)
        return replyError(res, 400, "count is not a number");
    QString error;
    std::lock_guard<std::mutex> lock(m_lock);
    // The fault switch checks the fault and supplies the error text when it is rejected.
    if (!m_faults.add(f, &error))
        return replyError(res, 400, error);
    replyJson(res, QJsonObject{{"ok", true}, {"faults", m_faults.toJson()}});
}

void StandinServer::controlReset(const httplib::Request&, httplib::Response& res)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_faults.clear();
        m_log.clear();
        m_catalogue.restore();
        // Bumping the generation, then notifying after the unlock, ends every running stall,
        // because each one compares against the generation it started with.
        ++m_generation;
    }
    m_wake.notify_all();
    replyJson(res, QJsonObject{{"ok", true}});
}

void StandinServer::controlLog(const httplib::Request& req, httplib::Response& res)
{
    bool ok = true;
    // A missing or non-numeric since gives 0; the ok flag is not checked.
    const int since = intParam(req, "since", 0, &ok);
    std::lock_guard<std::mutex> lock(m_lock);
    replyJson(res, m_log.entries(since));
}

void StandinServer::controlExpire(const httplib::Request& req, httplib::Response& res)
{
    const QString user = qs(req.get_param_value("user"));
    const QString cc = qs(req.get_param_value("cc"));
    std::lock_guard<std::mutex> lock(m_lock);
    // A cc, when given, picks the account; if a user is also given, it must match that account's
    // name.
    Account* a = !cc.isEmpty() ? m_catalogue.accountByCc(cc) : m_catalogue.accountByName(user);
    if (!a || (!cc.isEmpty() && !user.isEmpty() && a->userName != user))
        return replyError(res, 400, "no such account");
    a->expired = true;
    replyJson(res, QJsonObject{{"ok", true}, {"account", a->userName}});
}

void StandinServer::controlData(const httplib::Request& req, httplib::Response& res)
{
    QString error;
    std::lock_guard<std::mutex> lock(m_lock);
    // A failed load answers 400 with the loader's error; a successful one drops cached packages so
    // they are built again from the new data.
    if (!m_catalogue.load(QByteArray::fromStdString(req.body), &error))
        return replyError(res, 400, error);
    m_downloads->clearCache();
    replyJson(res, QJsonObject{{"ok", true}});
}
