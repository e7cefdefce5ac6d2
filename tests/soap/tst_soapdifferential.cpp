// Every reply the tests serve and every seed of the SOAP fuzz targets, read
// by the calls of both deliverables twice: as the calls read it (its normal
// form) and handed to the runtime as it came. Both give the same result: the
// same code, the same records and texts (written out by the runtime as a
// tree), the same fault and header.
//
// Where they differ, the difference is judged from outside the form: by what
// the runtime alone made of the reply (its error, whether it ended within its
// allowance of processor time, what it made written out) and by readers of
// our own that know nothing of the form (an HTTP reader and Qt's XML reader).
// Each difference allowed names the runtime's result that allows it and what
// the form may give there; any other difference fails.
//
// The readings run in a child process, so that the runtime alone can be
// given an allowance of processor time (it pays the square of some shapes'
// size) and a reading that dies is a result, not the end of the test.
//
// The test replies come from TAVRO_SOAP_REPLY_LOG, where the reply servers
// of tests/soap and tests/usercenter keep what they serve (CTest runs those
// tests first); the seeds from TAVRO_FUZZ_CORPUS. TAVRO_DIFF_REPLIES chooses
// the replies read: "small" (up to 1 MiB of body), "large" (the others) or
// "all" (the default); TAVRO_DIFF_ALLOWANCE the base of the runtime's
// allowance of processor time for each reading (allowance()), in seconds.

#include "fdtransfer.h"
#include "memoryreply.h"
#include "soapreplybounds.h"
#include "soapreplybudget.h"
#include "tavrosoap.h"
#include "usercentersoap.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <QtTest>

#include <zlib.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <streambuf>
#include <type_traits>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------------------
// One reading of a reply by one call.

struct Outcome
{
    int error = 0;
    QByteArray record; // the response as the runtime writes it, or the fault; the header
    QByteArray literal; // the first child of the result that no member takes
    // What the response made, written out as a tree, went past half the
    // reply's budget: with a caller's copy of it, past the budget.
    bool pastBudget = false;
    // ... past twice the budget, where the writing stopped.
    bool unbounded = false;
    // The runtime read a fault the server sent (not one it set itself).
    bool serverFault = false;
    bool operator==(const Outcome &o) const
    {
        return error == o.error && record == o.record && literal == o.literal && pastBudget == o.pastBudget;
    }
};

QByteArray text(const char *const *t)
{
    return t && *t ? QByteArray(*t) : QByteArray("<null>");
}

// The first child of the result that no member takes, kept as literal XML
// (TavroDiag's records keep it; the runtime does not write it out).
template <typename Response, typename = void>
struct Literal
{
    static QByteArray of(const Response &) { return QByteArray(); }
};

template <typename Response>
struct Literal<Response, std::void_t<decltype(std::declval<Response>().return_->__item)>>
{
    static QByteArray of(const Response &r)
    {
        return r.return_ ? text(const_cast<const char *const *>(&r.return_->__item)) : QByteArray();
    }
};

// What the runtime writes: its first KeptBytes as they are, all of it by its
// digest, up to a cap; past the cap the stream fails and the writer stops.
class WrittenRecord : public std::streambuf
{
public:
    static constexpr qint64 KeptBytes = 1 << 20;
    explicit WrittenRecord(qint64 cap)
        : m_cap(cap)
        , m_digest(QCryptographicHash::Sha1)
    {
    }
    qint64 size = 0;
    bool over = false;
    // The bytes, or their start and digest past KeptBytes.
    QByteArray record() const
    {
        return size <= KeptBytes ? m_bytes
                                 : m_bytes.left(1000) + "... sha1 " + m_digest.result().toHex() + ", "
                                       + QByteArray::number(size) + " bytes";
    }

protected:
    std::streamsize xsputn(const char *s, std::streamsize n) override
    {
        if (over || size + qint64(n) > m_cap) {
            over = true;
            return 0;
        }
        if (size < KeptBytes)
            m_bytes.append(s, int(std::min<qint64>(n, KeptBytes - size)));
        m_digest.addData(s, int(n));
        size += n;
        return n;
    }
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

private:
    qint64 m_cap;
    QByteArray m_bytes;
    QCryptographicHash m_digest;
};

// What a reply of this body may make in all.
qint64 budgetOf(qint64 bodyBytes)
{
    return qint64(SoapReplyBudget::Factor) * bodyBytes + qint64(SoapReplyBudget::BaseBytes);
}

// The caps of the normal form, as the README gives them (written here, not
// taken from the form's header, so that a form that refuses below them
// fails): more distinct namespaces than this, or more attributes on one
// element (declarations among them), are refused as too much; of the names
// of attributes the runtime only carries along, the first OtherNameCap are
// kept.
constexpr int NamespaceCap = 32;
constexpr int AttributeCap = 1024;
constexpr int OtherNameCap = 64;

thread_local qint64 currentBudget = 0;

// One call of a stub on the reply; what it read, written out.
template <typename Request, typename Response>
Outcome call(int (*stub)(struct soap *, const char *, const char *, Request *, Response *),
             int (*write)(struct soap *, const Response *), const struct Namespace *table)
{
    struct soap soap;
    soap_init(&soap);
    soap_set_mode(&soap, SOAP_C_UTFSTRING);
    SoapReplyBounds::setTimeouts(&soap, 600, 600, 600);
    Request request;
    Response response;
    Outcome out;
    out.error = stub(&soap, "http://127.0.0.1:9/s", nullptr, &request, &response);
    if (out.error == SOAP_OK) {
        // Written out up to twice the budget: past half of it the reply
        // made too much; past the whole of it twice no reading of ours
        // could have made it.
        WrittenRecord buffer(2 * currentBudget);
        std::ostream written(&buffer);
        struct soap writer;
        soap_init(&writer);
        soap_set_namespaces(&writer, table);
        soap_set_omode(&writer, SOAP_XML_TREE | SOAP_C_UTFSTRING);
        writer.os = &written;
        write(&writer, &response);
        out.pastBudget = buffer.over || buffer.size > currentBudget / 2;
        out.unbounded = buffer.over;
        out.record = buffer.over ? QByteArray("(past twice the budget)") : buffer.record();
        out.literal = Literal<Response>::of(response);
        soap_destroy(&writer);
        soap_end(&writer);
        soap_done(&writer);
    } else if (soap.fault) {
        // A fault read from the reply ends the call with the fault's own
        // code; one the runtime sets itself (an HTTP status in its place,
        // for a body it could not read) does not.
        out.serverFault = *soap_faultcode(&soap) != nullptr
                          && (out.error == SOAP_CLI_FAULT || out.error == SOAP_SVR_FAULT || out.error == SOAP_FAULT
                              || out.error == SOAP_MUSTUNDERSTAND || out.error == SOAP_VERSIONMISMATCH);
        out.record = "fault " + text(soap_faultcode(&soap)) + " subcode " + text(soap_faultsubcode(&soap)) + " "
                     + text(soap_faultstring(&soap)) + " detail " + text(soap_faultdetail(&soap));
    }
    if (soap.header)
        out.record += " header " + QByteArray::number(soap.header->code ? *soap.header->code : -1) + " "
                      + text(const_cast<const char *const *>(&soap.header->message)) + " cc "
                      + text(const_cast<const char *const *>(&soap.header->cc)) + " sign "
                      + text(const_cast<const char *const *>(&soap.header->sign));
    soap_destroy(&soap);
    soap_end(&soap);
    soap_done(&soap);
    return out;
}

struct Operation
{
    const char *response; // the response element's local name
    bool library;         // a call of the library's code sets (else TavroDiag's)
    std::function<Outcome()> run;
};

#define TAVRO_OPERATION(op)                                                                                         \
    Operation                                                                                                       \
    {                                                                                                               \
        #op "Response", false, [] {                                                                                 \
            return call<tavrows::ns1__##op, tavrows::ns1__##op##Response>(                                           \
                tavrows::soap_call___ns1__##op, tavrows::soap_write_ns1__##op##Response,                             \
                tavrows::tavrodiag_namespaces);                                                                     \
        }                                                                                                           \
    }
#define LIBRARY_OPERATION(ns, op)                                                                                   \
    Operation                                                                                                       \
    {                                                                                                               \
        #op "Response", true, [] {                                                                                  \
            return call<ns::tavro__##op, ns::tavro__##op##Response>(ns::soap_call___tavro__##op,                     \
                                                                     ns::soap_write_tavro__##op##Response,           \
                                                                     UserCenterSoap::namespaces);                   \
        }                                                                                                           \
    }

const std::vector<Operation> &operations()
{
    static const std::vector<Operation> all = {
        TAVRO_OPERATION(userLogin),
        TAVRO_OPERATION(registePermit),
        TAVRO_OPERATION(sendBindingEail),
        TAVRO_OPERATION(getUserFull),
        TAVRO_OPERATION(updateUserFull),
        TAVRO_OPERATION(getAllNationByLang),
        TAVRO_OPERATION(getProvinceByNidAndLang),
        TAVRO_OPERATION(getCityByPidAndLang),
        TAVRO_OPERATION(getRegisteredProductsForJox),
        TAVRO_OPERATION(queryLatestDiagSofts),
        TAVRO_OPERATION(queryHistoryDiagSofts),
        TAVRO_OPERATION(queryLatestPublicSofts),
        TAVRO_OPERATION(getMobileAppSoftMaxVersion),
        LIBRARY_OPERATION(login, userLogin),
        LIBRARY_OPERATION(product, getRegisteredProductsForJox),
        LIBRARY_OPERATION(mailbox, getVender),
        LIBRARY_OPERATION(mailbox, queryNewMessageCount),
    };
    return all;
}

// ---------------------------------------------------------------------------
// Readings in a child process: one reads reply after reply until a reading
// runs out of its allowance or dies, and the next reading starts another.

struct Reading
{
    enum Status { Ended, OutOfTime, Died };
    Status status = Ended;
    int signal = 0;
    QByteArray report; // what a reading that died wrote (a sanitizer's report)
    double seconds = 0; // processor time of the reading
    Outcome outcome;
};

using FdTransfer::readAll;
using FdTransfer::writeAll;

// A message on a pipe: its length, then its bytes.
bool send(int fd, const QByteArray &message)
{
    const qint64 size = message.size();
    return writeAll(fd, reinterpret_cast<const char *>(&size), sizeof size)
           && writeAll(fd, message.constData(), size);
}

bool receive(int fd, QByteArray &message)
{
    qint64 size = 0;
    if (!readAll(fd, reinterpret_cast<char *>(&size), sizeof size) || size < 0 || size > (qint64(1) << 31) - 1)
        return false;
    message.resize(int(size));
    return readAll(fd, message.data(), size);
}

double processorSeconds()
{
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void setProfilingTimer(int milliseconds)
{
    struct itimerval timer;
    std::memset(&timer, 0, sizeof timer);
    timer.it_value.tv_sec = milliseconds / 1000;
    timer.it_value.tv_usec = (milliseconds % 1000) * 1000;
    ::setitimer(ITIMER_PROF, &timer, nullptr);
}

class Reader
{
public:
    ~Reader() { stop(); }

    // Reads the reply by the call, handed as the calls hand it (its normal
    // form) or as it came (bare), with at most `allowance` milliseconds of
    // processor time (0: no allowance but the call's own ceiling).
    Reading read(int operation, const QByteArray &reply, qint64 budget, bool bare, int allowance)
    {
        Reading reading;
        if (m_pid < 0)
            start();
        QByteArray request;
        QDataStream out(&request, QIODevice::WriteOnly);
        out << qint32(operation) << bare << qint32(allowance) << budget << reply;
        QByteArray answer;
        if (send(m_requests, request) && receive(m_answers, answer)) {
            QDataStream in(answer);
            qint32 error = 0;
            in >> error >> reading.outcome.record >> reading.outcome.literal >> reading.outcome.pastBudget
                >> reading.outcome.unbounded >> reading.outcome.serverFault >> reading.seconds;
            reading.outcome.error = error;
            if (in.status() == QDataStream::Ok)
                return reading;
        }
        // The reader is gone: out of its allowance (the profiling timer's
        // signal), or dead.
        int status = 0;
        stop(&status);
        reading.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        reading.status = reading.signal == SIGPROF && allowance > 0 ? Reading::OutOfTime : Reading::Died;
        reading.seconds = allowance / 1000.0;
        QFile report(m_report.fileName());
        if (report.open(QIODevice::ReadOnly))
            reading.report = report.readAll().right(64 * 1024);
        return reading;
    }

private:
    void start()
    {
        int requests[2];
        int answers[2];
        if (::pipe(requests) != 0 || ::pipe(answers) != 0)
            qFatal("pipe: %s", strerror(errno));
        // What it writes to its standard error: the report of a reading that
        // dies.
        if (!m_report.isOpen() && !m_report.open())
            qFatal("no file for the reader's reports");
        m_report.resize(0);
        const QByteArray reportName = QFile::encodeName(m_report.fileName());
        const pid_t pid = ::fork();
        if (pid < 0)
            qFatal("fork: %s", strerror(errno));
        if (pid == 0) {
            ::close(requests[1]);
            ::close(answers[0]);
            const int report = ::open(reportName.constData(), O_WRONLY | O_APPEND);
            ::dup2(report, 1);
            ::dup2(report, 2);
            ::signal(SIGPROF, SIG_DFL);
            serve(requests[0], answers[1]);
            ::_exit(0);
        }
        ::close(requests[0]);
        ::close(answers[1]);
        m_pid = pid;
        m_requests = requests[1];
        m_answers = answers[0];
    }

    [[noreturn]] static void serve(int requests, int answers)
    {
        QByteArray request;
        while (receive(requests, request)) {
            QDataStream in(request);
            qint32 operation = 0;
            bool bare = false;
            qint32 allowance = 0;
            qint64 budget = 0;
            QByteArray reply;
            in >> operation >> bare >> allowance >> budget >> reply;
            MemoryReply::set(reply);
            MemoryReply::setBare(bare);
            currentBudget = budget;
            const double before = processorSeconds();
            // The profiling timer counts the process's processor time; its
            // signal ends the process.
            if (allowance > 0)
                setProfilingTimer(allowance);
            const Outcome o = operations().at(std::size_t(operation)).run();
            // What it read is handed over whole, however late.
            setProfilingTimer(0);
            QByteArray answer;
            QDataStream out(&answer, QIODevice::WriteOnly);
            out << qint32(o.error) << o.record << o.literal << o.pastBudget << o.unbounded << o.serverFault
                << processorSeconds() - before;
            if (!send(answers, answer))
                break;
        }
        ::_exit(0);
    }

    void stop(int *status = nullptr)
    {
        if (m_pid < 0)
            return;
        ::close(m_requests);
        ::close(m_answers);
        int s = 0;
        while (::waitpid(m_pid, &s, 0) < 0 && errno == EINTR) {
        }
        if (status)
            *status = s;
        m_pid = -1;
    }

    pid_t m_pid = -1;
    int m_requests = -1;
    int m_answers = -1;
    QTemporaryFile m_report;
};

// ---------------------------------------------------------------------------
// The reply as the runtime receives it, by a reader of our own: the HTTP
// head, and the body after its length, chunks and encoding.

struct Http
{
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

QByteArray inflated(const QByteArray &data, qint64 cap)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // gzip or zlib as the head says, then raw deflate as some servers send.
    for (const int bits : {15 + 32, -15}) {
        if (inflateInit2(&z, bits) != Z_OK)
            return QByteArray();
        QByteArray out;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        z.avail_in = uInt(data.size());
        int result = Z_OK;
        char chunk[65536];
        while (result == Z_OK && out.size() < cap) {
            z.next_out = reinterpret_cast<Bytef *>(chunk);
            z.avail_out = sizeof chunk;
            result = inflate(&z, Z_NO_FLUSH);
            out.append(chunk, int(sizeof chunk - z.avail_out));
            if (result == Z_BUF_ERROR && z.avail_in == 0)
                break;
        }
        inflateEnd(&z);
        if (result == Z_STREAM_END || (result == Z_OK && out.size() >= cap) || !out.isEmpty())
            return out;
    }
    return QByteArray();
}

Http httpOf(const QByteArray &reply)
{
    Http http;
    const int end = reply.indexOf("\r\n\r\n");
    if (!reply.startsWith("HTTP/") || end < 0) {
        http.body = reply;
        return http;
    }
    const QList<QByteArray> lines = reply.left(end).split('\n');
    http.status = lines.value(0).split(' ').value(1).toInt();
    qint64 length = -1;
    bool chunked = false;
    QByteArray encoding;
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = lines.at(i).left(colon).trimmed().toLower();
        const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
        if (key == "content-length")
            length = value.toLongLong();
        else if (key == "transfer-encoding")
            chunked = value.toLower().contains("chunked");
        else if (key == "content-type")
            http.contentType = value.toLower();
        else if (key == "content-encoding")
            encoding = value.toLower();
    }
    QByteArray body = reply.mid(end + 4);
    if (chunked) {
        QByteArray joined;
        int at = 0;
        for (;;) {
            const int line = body.indexOf("\r\n", at);
            if (line < 0)
                break;
            bool ok = false;
            const int size = body.mid(at, line - at).split(';').value(0).trimmed().toInt(&ok, 16);
            if (!ok || size <= 0)
                break;
            joined += body.mid(line + 2, size);
            at = line + 2 + size + 2;
        }
        body = joined;
    } else if (length >= 0 && length < body.size()) {
        body.truncate(int(length));
    }
    if (encoding.contains("gzip") || encoding.contains("deflate"))
        body = inflated(body, 64 * 1024 * 1024);
    http.body = body;
    return http;
}

// ---------------------------------------------------------------------------
// What Qt's XML reader makes of the body: whether it is XML at all, and the
// SOAP encoding's ids and references as the runtime's SOAP version reads
// them (1.1: id and href="#..."; 1.2: enc:id and enc:ref), their values
// decoded.

struct Independent
{
    // The HTTP head names a package with attachments (MIME multipart or
    // DIME), which the runtime reads as such.
    bool package = false;
    bool xml = false;
    QString fault;
    int ids = 0;
    int references = 0;
    bool everyReferenceHasId = false; // and there is at least one reference
    bool characterReference = false; // a character reference anywhere
    int longestName = 0; // the longest qualified name of an element or attribute, in bytes
    int namespaces = 0;      // distinct namespaces declared
    int mostAttributes = 0;  // on one element, declarations among them
    bool idGivenTwice = false;
    // Two ids that differ only past the length the runtime keeps of an id.
    bool idsAlikeAsCut = false;
    // Distinct names of attributes the runtime only carries along (outside
    // SOAP's envelope, encoding and instance namespaces, no declaration, id
    // or reference).
    int otherNames = 0;
    // A namespace declared under more than one prefix; each prefix for one
    // namespace only, and that namespace.
    bool namespaceUnderPrefixes = false;
    bool prefixesUnique = true;
    QHash<QString, QString> prefixes;
    // The references, each followed to its value wherever it stands (in
    // elements a call reads or not), loop, or write out more than half the
    // reply's budget.
    bool expandsPastBudget = false;
    // Where Qt's reader finds no XML: the most blank-separated words between
    // one '<' and the next, a bound on the attributes of one tag however a
    // reader splits them.
    int mostWords = 0;
};

// The most blank-separated words between one '<' and the next.
int mostWordsBetweenTags(const QByteArray &body)
{
    int most = 0;
    int words = 0;
    bool inWord = false;
    for (const char c : body) {
        if (c == '<') {
            most = std::max(most, words);
            words = 0;
            inWord = false;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return std::max(most, words);
}

// Whether the references, followed everywhere, loop or make more than limit
// bytes: each element with an id is its own bytes and what its references
// make; the body is its bytes and what the references outside ids make.
bool expandsPast(qint64 bodyBytes, const QHash<QString, qint64> &sizes,
                 const QHash<QString, QStringList> &inside, const QStringList &outside, qint64 limit)
{
    QHash<QString, qint64> made;
    QSet<QString> open;
    std::function<qint64(const QString &)> size = [&](const QString &id) -> qint64 {
        if (!sizes.contains(id))
            return 0;
        if (made.contains(id))
            return made.value(id);
        if (open.contains(id))
            return -1;
        open << id;
        qint64 total = sizes.value(id);
        for (const QString &r : inside.value(id)) {
            const qint64 s = size(r);
            if (s < 0)
                return -1;
            total = std::min(total + s, limit + 1);
        }
        open.remove(id);
        made.insert(id, total);
        return total;
    };
    qint64 total = bodyBytes;
    for (const QString &r : outside) {
        const qint64 s = size(r);
        if (s < 0)
            return true;
        total = std::min(total + s, limit + 1);
    }
    return total > limit;
}

const QByteArray Env11 = "http://schemas.xmlsoap.org/soap/envelope/";
const QByteArray Enc11 = "http://schemas.xmlsoap.org/soap/encoding/";
const QByteArray Env12 = "http://www.w3.org/2003/05/soap-envelope";
const QByteArray Enc12 = "http://www.w3.org/2003/05/soap-encoding";
const QString SoapEnc12 = QStringLiteral("http://www.w3.org/2003/05/soap-encoding");

Independent readIndependently(const Http &http, qint64 budget)
{
    Independent ind;
    ind.package = http.contentType.startsWith("multipart/") || http.contentType.startsWith("application/dime");
    const QByteArray &body = http.body;
    QXmlStreamReader reader(body);
    QSet<QString> ids;
    QStringList references;
    QSet<QString> namespaces;
    QSet<QString> otherNames;
    QHash<QString, QSet<QString>> prefixesOf;
    // Each open element's id, where it has one, and where it began; the
    // bytes of each element with an id, the references within each.
    struct Open
    {
        QString id;
        qint64 at;
    };
    QVector<Open> stack;
    QHash<QString, qint64> sizes;
    QHash<QString, QStringList> inside;
    QStringList outside;
    const auto within = [&stack]() -> QString {
        for (int i = stack.size() - 1; i >= 0; --i) {
            if (!stack[i].id.isNull())
                return stack[i].id;
        }
        return QString();
    };
    qint64 before = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement() && !stack.isEmpty()) {
            const Open o = stack.takeLast();
            if (!o.id.isNull() && !sizes.contains(o.id))
                sizes.insert(o.id, reader.characterOffset() - o.at);
        }
        const qint64 at = before;
        before = reader.characterOffset();
        if (!reader.isStartElement())
            continue;
        stack.append(Open{QString(), at});
        ind.longestName = std::max(ind.longestName, reader.qualifiedName().toUtf8().size());
        for (const QXmlStreamNamespaceDeclaration &d : reader.namespaceDeclarations()) {
            const QString uri = d.namespaceUri().toString();
            const QString prefix = d.prefix().toString();
            namespaces << uri;
            if (ind.prefixes.contains(prefix) && ind.prefixes.value(prefix) != uri)
                ind.prefixesUnique = false;
            ind.prefixes.insert(prefix, uri);
            prefixesOf[uri] << prefix;
        }
        ind.mostAttributes
            = std::max(ind.mostAttributes, reader.attributes().size() + reader.namespaceDeclarations().size());
        for (const QXmlStreamAttribute &a : reader.attributes()) {
            const QString name = a.name().toString();
            const QString ns = a.namespaceUri().toString();
            ind.longestName = std::max(ind.longestName, a.qualifiedName().toUtf8().size());
            const bool soap = ns.startsWith(QLatin1String("http://schemas.xmlsoap.org/soap/"))
                              || ns.startsWith(QLatin1String("http://www.w3.org/2003/05/soap-"))
                              || ns.endsWith(QLatin1String("/XMLSchema-instance"));
            if (!soap && !(ns.isEmpty() && (name == QLatin1String("id") || name == QLatin1String("href"))))
                otherNames << ns + QLatin1Char('}') + name;
            if (name == QLatin1String("id") && (ns.isEmpty() || ns == SoapEnc12)) {
                const QString id = a.value().toString();
                ind.idGivenTwice = ind.idGivenTwice || ids.contains(id);
                ids << id;
                stack.last().id = id;
            } else if (name == QLatin1String("href") && ns.isEmpty() && a.value().startsWith(QLatin1Char('#'))) {
                references << a.value().mid(1).toString();
            } else if (name == QLatin1String("ref") && ns == SoapEnc12) {
                const QStringRef v = a.value();
                references << (v.startsWith(QLatin1Char('#')) ? v.mid(1) : v).toString();
            }
        }
        // The element's own id does not hold its reference.
        if (references.size() > 0 && !reader.attributes().isEmpty()) {
            const QString &last = references.last();
            bool refers = false;
            for (const QXmlStreamAttribute &a : reader.attributes()) {
                const QString name = a.name().toString();
                const QString ns = a.namespaceUri().toString();
                refers = refers || (name == QLatin1String("href") && ns.isEmpty() && a.value().startsWith(QLatin1Char('#')))
                         || (name == QLatin1String("ref") && ns == SoapEnc12);
            }
            if (refers) {
                Open self = stack.takeLast();
                const QString id = within();
                stack.append(self);
                (id.isNull() ? outside : inside[id]) << last;
            }
        }
    }
    ind.xml = !reader.hasError();
    ind.namespaces = namespaces.size();
    ind.otherNames = otherNames.size();
    for (const QSet<QString> &p : qAsConst(prefixesOf))
        ind.namespaceUnderPrefixes = ind.namespaceUnderPrefixes || p.size() > 1;
    // The runtime keeps an id's first SOAP_TAGLEN - 1 bytes.
    QSet<QByteArray> cut;
    for (const QString &id : qAsConst(ids)) {
        const QByteArray bytes = id.toUtf8();
        if (bytes.size() >= SOAP_TAGLEN - 1) {
            const QByteArray kept = bytes.left(SOAP_TAGLEN - 1);
            ind.idsAlikeAsCut = ind.idsAlikeAsCut || cut.contains(kept);
            cut << kept;
        }
    }
    ind.fault = reader.errorString();
    ind.ids = ids.size();
    ind.references = references.size();
    ind.everyReferenceHasId = !references.isEmpty();
    for (const QString &r : references)
        ind.everyReferenceHasId = ind.everyReferenceHasId && ids.contains(r);
    ind.characterReference = body.contains("&#");
    if (ind.xml)
        ind.expandsPastBudget = expandsPast(body.size(), sizes, inside, outside, budget / 2);
    else
        ind.mostWords = mostWordsBetweenTags(body);
    return ind;
}

// The reply with each character reference of its texts and attribute values
// written as the runtime reads it whole: the character in UTF-8 (a named
// entity for XML's own, a short reference below a blank), CDATA sections,
// comments and instructions as they came; the head says the body's new
// length.
QByteArray withShortReferences(const QByteArray &reply, const Http &http)
{
    const QByteArray &body = http.body;
    QByteArray out;
    out.reserve(body.size());
    int i = 0;
    while (i < body.size()) {
        const char c = body.at(i);
        if (c == '<') {
            int to = i + 1;
            for (const auto &pass : {std::make_pair("<![CDATA[", "]]>"), std::make_pair("<!--", "-->"),
                                     std::make_pair("<?", "?>")}) {
                if (body.mid(i, int(std::strlen(pass.first))) == pass.first) {
                    const int end = body.indexOf(pass.second, i);
                    to = end < 0 ? body.size() : end + int(std::strlen(pass.second));
                    break;
                }
            }
            out += body.mid(i, to - i);
            i = to;
            continue;
        }
        if (c == '&' && body.mid(i, 2) == "&#") {
            const int end = body.indexOf(';', i);
            bool ok = false;
            const QByteArray digits = end < 0 ? QByteArray() : body.mid(i + 2, end - i - 2);
            const uint v = digits.startsWith('x') ? digits.mid(1).toUInt(&ok, 16) : digits.toUInt(&ok, 10);
            if (ok && v > 0 && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) {
                if (v == '<')
                    out += "&lt;";
                else if (v == '&')
                    out += "&amp;";
                else if (v == '>')
                    out += "&gt;";
                else if (v == '"')
                    out += "&quot;";
                else if (v == '\'')
                    out += "&apos;";
                else if (v < 0x20)
                    out += "&#" + QByteArray::number(v) + ';';
                else
                    out += QString::fromUcs4(&v, 1).toUtf8();
                i = end + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    const int headEnd = reply.indexOf("\r\n\r\n");
    QByteArray head = "HTTP/1.1 " + QByteArray::number(http.status ? http.status : 200) + " Status\r\n";
    if (reply.startsWith("HTTP/") && headEnd >= 0) {
        const QList<QByteArray> lines = reply.left(headEnd).split('\n');
        head = lines.value(0) + '\n';
        for (int l = 1; l < lines.size(); ++l) {
            const QByteArray key = lines.at(l).left(lines.at(l).indexOf(':')).trimmed().toLower();
            if (key != "content-length" && key != "transfer-encoding" && key != "content-encoding")
                head += lines.at(l) + '\n';
        }
    }
    return head + "Content-Length: " + QByteArray::number(out.size()) + "\r\n\r\n" + out;
}

// A literal with each prefix of its names replaced by the namespace the
// reply declares for it.
QByteArray namespacesOf(const QByteArray &literal, const Independent &ind)
{
    static const QRegularExpression prefixed(QStringLiteral("(</?|\\s)([A-Za-z_][-.\\w]*):"));
    QString out = QString::fromUtf8(literal);
    QRegularExpressionMatch m;
    int from = 0;
    while ((m = prefixed.match(out, from)).hasMatch()) {
        const QString uri = QLatin1Char('{') + ind.prefixes.value(m.captured(2), QStringLiteral("?")) + QLatin1Char('}');
        out.replace(m.capturedStart(2), m.capturedLength(2) + 1, uri);
        from = m.capturedStart(2) + uri.size();
    }
    return out.toUtf8();
}

// ---------------------------------------------------------------------------
// The judge.

// Where the two readings may part, each by the runtime's own result or an
// independent reader's verdict, and what the form may give there.
enum Excuse {
    Same,
    // The runtime alone was still reading at the end of its allowance (it
    // pays the square of some shapes): nothing to compare with.
    RuntimeOutOfTime,
    // The runtime alone ran out of the reply's budget (SOAP_EOM): the form
    // refuses it as too much too, or reads it within the budget (it makes
    // no object for an id or a reference).
    RuntimeTooMuch,
    // The runtime alone read it, but what it read, written out, is more than
    // half the reply's budget (values shared by reference, copied where they
    // are referred to): with a caller's copy of it, past the budget, so
    // every caller copying it out is refused; the form refuses it as too
    // much (SOAP_EOM).
    PastBudget,
    // The runtime alone misses a value the reply holds (SOAP_MISSING_ID while
    // every reference names an id of the reply: it looks a value up by its
    // id only for types it reads on their own, not TavroDiag's texts); the
    // form reads it.
    Missed,
    // The runtime alone finds a value of another type where a reference
    // leads (SOAP_HREF) while every reference names an id of the reply; the
    // form reads the value where it is referred to.
    OtherType,
    // Not XML to Qt's reader, and refused by the runtime alone: the form
    // refuses it too, with the fault the runtime meets in what it is handed
    // (the form up to the fault and a little of what follows).
    NotXml,
    // The head names a package with attachments (MIME or DIME), which the
    // runtime reads as such; the calls refuse those (SOAP_MIME_ERROR).
    Attachments,
    // The runtime alone misreads character references it cannot take whole
    // (a ';' left after a character above U+FFFF, the digits past its seven
    // bytes): reading the reply with each written as it reads it whole (the
    // character in UTF-8), it gives exactly the form's result.
    CharacterReferences,
    // The runtime alone fails on a name longer than its tag buffer (as Qt's
    // reader finds one: a long prefix in use); the form writes a short
    // prefix of its own and reads the reply.
    LongNames,
    // More namespaces or attributes than the form's caps, counted by Qt's
    // reader: the form refuses the reply as too much (SOAP_EOM), where the
    // runtime alone may read on.
    PastCaps,
    // The runtime alone reads a reply whose references, followed wherever
    // they stand (by Qt's reader), loop or write out more than half the
    // budget: it follows none in elements the call does not read. The form
    // follows every reference and refuses it as too much (SOAP_EOM).
    Expands,
    // Only the literal or the fault's detail differs: where the reply had an
    // id or a reference the runtime would not resolve, the form's element
    // carries its mark (MarkId, MarkReference) in place of it.
    Marks,
    // Only the literal (the first child no member takes) differs, and Qt's
    // reader counts more names of attributes the runtime only carries along
    // than the form keeps (64): the form leaves the others out.
    OtherNames,
    // Only the literal differs, by the prefix of a namespace the reply
    // declares under several (the form declares each namespace once, under
    // one prefix): the same names by their namespaces.
    Prefixes,
    // The runtime alone copies an id onto itself (strncpy in soap_id_enter,
    // with an id given twice or past the length it keeps), which
    // AddressSanitizer stops: nothing to compare with in that build (the
    // normal build compares them).
    RuntimeOverlap,
    Excuses
};

const char *const ExcuseNames[Excuses] = {
    "the same",
    "the runtime alone still reading at its allowance",
    "the runtime alone out of the budget (SOAP_EOM)",
    "read by the runtime alone, past the budget written out",
    "a value the runtime alone missed (SOAP_MISSING_ID)",
    "a value of another type where the runtime alone follows a reference (SOAP_HREF)",
    "not XML to Qt's reader, refused by the runtime alone",
    "a package with attachments, by its head",
    "character references the runtime alone misreads; with them in UTF-8 it reads the form's result",
    "a name past the runtime alone's tag buffer, by Qt's reader",
    "past the form's caps of namespaces or attributes, by Qt's reader",
    "references that, followed everywhere, loop or pass half the budget, by Qt's reader",
    "a literal or detail with the form's marks where the reply had ids or references",
    "a literal's attributes past the form's 64 names, by Qt's reader",
    "a literal's prefix of a namespace declared under several, by Qt's reader",
    "the runtime alone's copy of an id onto itself, stopped by AddressSanitizer",
};

// Whether an excuse still compares the whole of both readings (up to what it
// names), rather than leaving them apart.
bool compares(Excuse e)
{
    return e == Same || e == CharacterReferences || e == Prefixes || e == Marks;
}

// A record or literal without the form's marks, and without ids and
// references: the same where the marks stand in their places.
QByteArray withoutMarks(QByteArray text)
{
    static const QRegularExpression marks(QStringLiteral(" rx-reply-(?:ref|id)=\"[^\"]*\""));
    return QString::fromUtf8(text).remove(marks).toUtf8();
}

QByteArray withoutIdsAndReferences(QByteArray text)
{
    static const QRegularExpression attributes(QStringLiteral(" (?:[^ =\"<>]+:)?(?:id|href|ref)=\"[^\"]*\""));
    return QString::fromUtf8(text).remove(attributes).toUtf8();
}

bool marked(const QByteArray &text)
{
    return text.contains(" rx-reply-ref=\"") || text.contains(" rx-reply-id=\"");
}

struct Verdict
{
    bool pass = false;
    Excuse excuse = Same;
};

// The verdict on two readings. The independent readers' verdict, and the
// runtime alone's reading of the reply with its character references
// written in UTF-8, may cost as much as the reading itself: they are asked
// for only where the readings differ.
template <typename IndependentVerdict, typename ShortReferencesReading>
Verdict judge(const Reading &normal, const Reading &bare, IndependentVerdict &&independent,
              ShortReferencesReading &&bareOfShortReferences)
{
    const auto allow = [](bool ok, Excuse excuse) { return Verdict{ok, excuse}; };
    if (normal.status != Reading::Ended)
        return allow(false, Same);
    if (bare.status == Reading::OutOfTime)
        return allow(true, RuntimeOutOfTime);
    if (bare.status == Reading::Died && bare.report.contains("AddressSanitizer: strncpy-param-overlap")
        && bare.report.contains("in soap_id_enter"))
        return allow(true, RuntimeOverlap);
    if (bare.status != Reading::Ended)
        return allow(false, Same);
    const Outcome &n = normal.outcome;
    const Outcome &b = bare.outcome;
    // What the form hands the runtime is within the budget: its tree can
    // never be twice as large.
    if (n.error == SOAP_OK && n.unbounded)
        return allow(false, Same);
    if (n == b)
        return allow(true, Same);
    if (b.error == SOAP_EOM)
        return allow(n.error == SOAP_EOM || n.error == SOAP_OK, RuntimeTooMuch);
    if (b.error == SOAP_OK && b.pastBudget)
        return allow(n.error == SOAP_EOM, PastBudget);
    const Independent &ind = independent();
    if (b.error == SOAP_OK && ind.xml && ind.expandsPastBudget)
        return allow(n.error == SOAP_EOM, Expands);
    if (ind.package)
        return allow(n.error == SOAP_MIME_ERROR, Attachments);
    if ((ind.xml && (ind.namespaces > NamespaceCap || ind.mostAttributes > AttributeCap))
        || (!ind.xml && ind.mostWords > AttributeCap))
        return allow(n.error == SOAP_EOM, PastCaps);
    // Ids alike up to what the runtime keeps of them are one id to the form
    // as to the runtime (SOAP_DUPLICATE_ID where it reads them).
    if (b.error == SOAP_MISSING_ID && ind.xml && ind.everyReferenceHasId)
        return allow(n.error == SOAP_OK || (n.error == SOAP_DUPLICATE_ID && ind.idsAlikeAsCut), Missed);
    if (b.error == SOAP_HREF && ind.xml && ind.everyReferenceHasId)
        return allow(n.error == SOAP_OK, OtherType);
    if (!ind.xml && b.error != SOAP_OK && !b.serverFault)
        return allow(n.error != SOAP_OK, NotXml);
    if (ind.characterReference) {
        const Reading shortReferences = bareOfShortReferences();
        if (shortReferences.status == Reading::Ended && shortReferences.outcome == n)
            return allow(true, CharacterReferences);
    }
    if (b.error != SOAP_OK && !b.serverFault && ind.xml && ind.longestName > SOAP_TAGLEN - 1)
        return allow(n.error == SOAP_OK, LongNames);
    if (n.error == b.error && ind.xml && (marked(n.record) || marked(n.literal))
        && withoutMarks(n.record) == withoutIdsAndReferences(b.record)
        && withoutMarks(n.literal) == withoutIdsAndReferences(b.literal) && n.pastBudget == b.pastBudget)
        return allow(true, Marks);
    if (n.error == b.error && n.record == b.record && n.literal != b.literal && ind.xml) {
        if (ind.otherNames > OtherNameCap)
            return allow(true, OtherNames);
        if (ind.namespaceUnderPrefixes && ind.prefixesUnique)
            return allow(namespacesOf(n.literal, ind) == namespacesOf(b.literal, ind), Prefixes);
    }
    return allow(false, Same);
}

struct JudgeCase
{
    Reading normal;
    Reading bare;
    Independent ind;
    Reading shortReferences; // of the reply with its character references in UTF-8
};

// ---------------------------------------------------------------------------
// The replies.

struct Source
{
    QString name;
    QString path;
    bool kindByte = false;
    int part = 0;
};

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The parts of a file of replies, between "#NEXT#" lines, past a first byte
// that chooses the call where the fuzz target has one.
QList<QByteArray> partsOf(const QByteArray &data)
{
    QList<QByteArray> parts;
    int from = 0;
    for (;;) {
        const int at = data.indexOf("#NEXT#", from);
        parts << data.mid(from, at < 0 ? -1 : at - from);
        if (at < 0)
            return parts;
        from = at + 6;
    }
}

void sources(const QString &folder, bool kindByte, QList<Source> &out)
{
    QStringList paths;
    QDirIterator files(folder, QDir::Files);
    while (files.hasNext())
        paths << files.next();
    paths.sort();
    for (const QString &path : paths) {
        QByteArray data = fileBytes(path);
        if (kindByte)
            data = data.mid(1);
        const int parts = partsOf(data).size();
        for (int part = 0; part < parts; ++part)
            out << Source{QDir(folder).dirName() + "/" + QFileInfo(path).fileName() + ":" + QString::number(part),
                          path, kindByte, part};
    }
}

QByteArray replyOf(const Source &s)
{
    QByteArray data = fileBytes(s.path);
    if (s.kindByte)
        data = data.mid(1);
    return partsOf(data).value(s.part);
}

// The families of replies written in the ways XML and SOAP allow that a
// reader of our own may meet differently from the runtime (the seeds named
// same-<family>-...-<11|12>, fuzz/makeseeds.py): each in both SOAP versions,
// for TavroDiag's calls and the library's.
const char *const Families[] = {
    "long-ids",     // long ids referred to from many places, ids alike but for their last bytes
    "default-envelope", // the envelope's namespace as the default namespace
    "hash-reference",   // '#' written as a character reference
    "nothing-read", // references to nothing, ids given twice, where the runtime reads no value
    "fault-code",   // fault codes in CDATA, with character references, comments
    "long-prefix",  // a long first prefix
    "nil-reference", // nil referred to
    "root-prefix",  // an attribute of the root under a prefix nothing declares
    "forgiven",     // what the runtime forgives (or '&gt;'), then more than 4 KB
    "astral",       // character references above U+FFFF
    "texts",        // a first Body child with an id, blank and CDATA texts
};
constexpr int FamilyCount = int(sizeof Families / sizeof *Families);

int familyOf(const QString &name)
{
    for (int f = 0; f < FamilyCount; ++f) {
        if (name.contains(QLatin1String("/same-") + QLatin1String(Families[f]) + QLatin1Char('-')))
            return f;
    }
    return -1;
}

// Whether a family has seeds of SOAP version v for TavroDiag's calls (the
// SOAP replies' target) and for the library's.
bool familyCovered(const QList<Source> &all, int f, int v)
{
    bool tavro = false;
    bool library = false;
    const QString suffix = QLatin1Char('-') + QString::number(v) + QLatin1String(":0");
    for (const Source &s : all) {
        if (familyOf(s.name) != f || !s.name.endsWith(suffix))
            continue;
        (s.name.startsWith(QLatin1String("fuzz_soapreplies/")) ? tavro : library) = true;
    }
    return tavro && library;
}

enum class Chosen { Small, Large, All };

Chosen chosenReplies()
{
    const QByteArray v = qgetenv("TAVRO_DIFF_REPLIES");
    return v == "small" ? Chosen::Small : v == "large" ? Chosen::Large : Chosen::All;
}

constexpr qint64 LargeBody = 1024 * 1024;

// The runtime alone's allowance of processor time for one reading of a body
// of this size, in milliseconds: a base (TAVRO_DIFF_ALLOWANCE, default 1 s)
// and half a second for each MiB. It reads the largest real replies (8 MB
// multi-reference lists) in about 1.4 s on a development machine, a third
// of their allowance; what it has not read by the end of its allowance is a
// shape it pays the square of.
int allowance(qint64 bodyBytes)
{
    bool ok = false;
    const int base = qEnvironmentVariableIntValue("TAVRO_DIFF_ALLOWANCE", &ok);
    return (ok && base > 0 ? base : 1) * 1000 + int(bodyBytes * 500 / (1 << 20));
}

} // namespace

Q_DECLARE_METATYPE(JudgeCase)

class TestSoapDifferential : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void judgeNamesItsExcuses_data();
    void judgeNamesItsExcuses();
    void independentVerdicts_data();
    void independentVerdicts();
    void shortReferences_data();
    void shortReferences();
    void sameResults_data();
    void sameResults();
    void cleanupTestCase();

private:
    int m_readings = 0;
    int m_excused[Excuses] = {};
    std::map<QByteArray, int> m_pairs; // normal and bare codes where apart
    struct Tally
    {
        int readings = 0;
        int compared = 0;
        int excused = 0;
        int failed = 0;
    };
    Tally m_families[FamilyCount][2]; // by SOAP version
    int m_rows = 0;
    int m_rowsRead = 0;
    Reader m_reader;
    double m_bareSeconds = 0;
    double m_normalSeconds = 0;
    double m_slowestBare = 0;
    QString m_slowestBareName;
};

void TestSoapDifferential::initTestCase()
{
    MemoryReply::install();
}

// The judge allows a difference only for the runtime result its excuse
// names, and only what the excuse lets the form give there.
void TestSoapDifferential::judgeNamesItsExcuses_data()
{
    QTest::addColumn<JudgeCase>("c");
    QTest::addColumn<bool>("pass");
    QTest::addColumn<int>("excuse");

    // A reading of the given code: a record when it read the reply.
    const auto read = [](int error, const QByteArray &record = "<r>1</r>") {
        Reading r;
        r.outcome.error = error;
        r.outcome.record = error ? QByteArray() : record;
        return r;
    };
    const auto at = [](Reading r, Reading::Status status) {
        r.status = status;
        return r;
    };
    const auto fault = [](Reading r) {
        r.outcome.serverFault = true;
        r.outcome.record = "fault SOAP-ENV:Client";
        return r;
    };
    const auto literal = [](Reading r, const QByteArray &l) {
        r.outcome.literal = l;
        return r;
    };
    const auto pastBudget = [](Reading r) {
        r.outcome.pastBudget = true;
        return r;
    };
    Independent xml;
    xml.xml = true;
    Independent notXml;
    Independent referred = xml;
    referred.everyReferenceHasId = true;
    Independent references = xml;
    references.characterReference = true;
    Independent longName = xml;
    longName.longestName = SOAP_TAGLEN;
    Independent manyNamespaces = xml;
    manyNamespaces.namespaces = 33;
    Independent manyAttributes = xml;
    manyAttributes.mostAttributes = 1025;
    Independent caps = xml;
    caps.namespaces = 32;
    caps.mostAttributes = 1024;
    Independent cut = xml;
    cut.idsAlikeAsCut = true;
    Independent twice = cut;
    twice.idGivenTwice = true;
    Independent package;
    package.package = true;
    Independent otherNames = xml;
    otherNames.otherNames = 65;
    Independent prefixes = xml;
    prefixes.namespaceUnderPrefixes = true;
    prefixes.prefixes = {{"p0", "urn:x"}, {"p1", "urn:x"}, {"q", "urn:y"}};

    Reading none;
    none.status = Reading::Died;
    const auto row = [&none](const char *name, Reading normal, Reading bare, const Independent &ind, bool pass,
                             Excuse excuse = Same) {
        QTest::newRow(name) << JudgeCase{normal, bare, ind, none} << pass << int(excuse);
    };
    const auto rowWithShortReferences = [](const char *name, Reading normal, Reading bare, const Independent &ind,
                                           Reading shortReferences, bool pass, Excuse excuse = Same) {
        QTest::newRow(name) << JudgeCase{normal, bare, ind, shortReferences} << pass << int(excuse);
    };
    row("the same", read(0), read(0), xml, true);
    row("records differ", read(0, "<r>1</r>"), read(0, "<r>2</r>"), xml, false);
    row("missed, every reference has its id", read(0), read(SOAP_MISSING_ID), referred, true, Missed);
    row("missing id, a reference to nothing", read(0), read(SOAP_MISSING_ID), xml, false);
    row("missed, but the form fails", read(SOAP_EOM), read(SOAP_MISSING_ID), referred, false);
    row("another type where a reference leads", read(0), read(SOAP_HREF), referred, true, OtherType);
    row("SOAP_HREF, a reference to nothing", read(0), read(SOAP_HREF), xml, false);
    row("a missing id is no other type", read(0), read(SOAP_DUPLICATE_ID), referred, false);
    row("ids the runtime cuts to one, read by the form", read(0), read(SOAP_DUPLICATE_ID), cut, false);
    row("ids the runtime cuts to one, missed by the runtime alone", read(SOAP_DUPLICATE_ID), read(SOAP_MISSING_ID),
        [&] { Independent i = cut; i.everyReferenceHasId = true; return i; }(), true, Missed);
    row("an id given twice, missed by the runtime alone", read(SOAP_DUPLICATE_ID), read(SOAP_MISSING_ID), referred,
        false);
    row("an id given twice", read(0), read(SOAP_DUPLICATE_ID), twice, false);
    Independent expands = xml;
    expands.expandsPastBudget = true;
    row("references that loop or pass the budget", read(SOAP_EOM), read(0), expands, true, Expands);
    row("references that loop or pass the budget, the form reads", read(0, "<r>2</r>"), read(0), expands, false);
    row("references within the budget, the form refuses", read(SOAP_EOM), read(0), xml, false);
    row("the form's marks in a literal", literal(read(0), "<x rx-reply-ref=\"missing\"/>"),
        literal(read(0), "<x href=\"#top\"/>"), xml, true, Marks);
    row("the form's marks in a fault's detail", read(0, "fault c <x rx-reply-id=\"1\"/>"),
        read(0, "fault c <x id=\"a\"/>"), xml, true, Marks);
    row("marks, and the record differs", literal(read(0, "<r>2</r>"), "<x rx-reply-ref=\"missing\"/>"),
        literal(read(0), "<x href=\"#top\"/>"), xml, false);
    row("no marks, the literal differs by an id", literal(read(0), "<x/>"), literal(read(0), "<x id=\"a\"/>"), xml,
        false);
    Independent manyWords;
    manyWords.mostWords = 1025;
    row("not XML, more words in a tag than the attributes' cap", read(SOAP_EOM), read(0), manyWords, true, PastCaps);
    row("not XML, more words in a tag, the form fails otherwise", read(SOAP_EOF), read(0), manyWords, false);
    row("not XML, both refuse", read(SOAP_EOF), read(SOAP_SYNTAX_ERROR), notXml, true, NotXml);
    row("not XML, the runtime alone reads it", read(SOAP_EOF), read(0), notXml, false);
    row("not XML, the runtime alone reads the server's fault", read(SOAP_TAG_MISMATCH),
        fault(read(SOAP_CLI_FAULT)), notXml, false);
    row("not XML, only the form reads it", read(0), read(SOAP_SYNTAX_ERROR), notXml, false);
    row("XML the form calls a fault", read(SOAP_SYNTAX_ERROR), read(0), xml, false);
    row("XML, both refuse otherwise", read(SOAP_SYNTAX_ERROR), read(SOAP_TAG_MISMATCH), xml, false);
    row("the runtime alone out of the budget", read(SOAP_EOM), read(SOAP_EOM), xml, true);
    row("the runtime alone out of the budget, the form reads", read(0), read(SOAP_EOM), xml, true, RuntimeTooMuch);
    row("the form too much, the runtime alone reads", read(SOAP_EOM), read(0), xml, false);
    row("past the budget written out", read(SOAP_EOM), pastBudget(read(0)), xml, true, PastBudget);
    row("past the budget written out, the form reads", read(0), pastBudget(read(0)), xml, false);
    const auto unbounded = [](Reading r) {
        r.outcome.pastBudget = r.outcome.unbounded = true;
        r.outcome.record = "(past twice the budget)";
        return r;
    };
    row("the form read past twice the budget, as the runtime alone", unbounded(read(0)), unbounded(read(0)), xml,
        false);
    row("more namespaces than the form's cap", read(SOAP_EOM), read(0), manyNamespaces, true, PastCaps);
    row("more attributes than the form's cap", read(SOAP_EOM), read(0), manyAttributes, true, PastCaps);
    row("as many namespaces and attributes as the caps", read(SOAP_EOM), read(0), caps, false);
    row("past the caps, the form fails otherwise", read(SOAP_SYNTAX_ERROR), read(0), manyNamespaces, false);
    row("attachments", read(SOAP_MIME_ERROR), read(0), package, true, Attachments);
    row("no attachments", read(SOAP_MIME_ERROR), read(0), xml, false);
    const QByteArray smile = "<m>\xF0\x9F\x98\x80x</m>";
    rowWithShortReferences("a stray ';' after U+1F600", read(0, smile), read(0, "<m>\xF0\x9F\x98\x80;x</m>"),
                           references, read(0, smile), true, CharacterReferences);
    rowWithShortReferences("a stray ';', no character reference", read(0, smile),
                           read(0, "<m>\xF0\x9F\x98\x80;x</m>"), xml, read(0, smile), false);
    rowWithShortReferences("with the references in UTF-8, another result", read(0, smile),
                           read(0, "<m>\xF0\x9F\x98\x80;x</m>"), references, read(0, "<m>\xF0\x9F\x98\x80y</m>"),
                           false);
    rowWithShortReferences("a fault's text misread", fault(read(SOAP_CLI_FAULT)),
                           [&] { Reading r = fault(read(SOAP_CLI_FAULT)); r.outcome.record += ";"; return r; }(),
                           references, fault(read(SOAP_CLI_FAULT)), true, CharacterReferences);
    row("a name past the tag buffer", read(0), read(SOAP_TAG_MISMATCH), longName, true, LongNames);
    row("a name past the tag buffer, the form fails otherwise", read(SOAP_SYNTAX_ERROR), read(SOAP_TAG_MISMATCH),
        longName, false);
    row("a name within the tag buffer", read(0), read(SOAP_TAG_MISMATCH), xml, false);
    row("a name past the tag buffer, the server's fault", read(0), fault(read(SOAP_CLI_FAULT)), longName, false);
    row("a literal's attributes past 64 names", literal(read(0), "<x a=\"\"/>"),
        literal(read(0), "<x a=\"\" b=\"\"/>"), otherNames, true, OtherNames);
    row("a literal's attributes, 64 names", literal(read(0), "<x a=\"\"/>"), literal(read(0), "<x a=\"\" b=\"\"/>"),
        xml, false);
    row("a literal past 64 names, the record differs too", literal(read(0, "<r>2</r>"), "<x/>"),
        literal(read(0), "<x b=\"\"/>"), otherNames, false);
    row("a literal's prefix of the same namespace", literal(read(0), "<p0:x/>"), literal(read(0), "<p1:x/>"), prefixes,
        true, Prefixes);
    row("a literal's prefix of another namespace", literal(read(0), "<q:x/>"), literal(read(0), "<p1:x/>"), prefixes,
        false);
    row("the runtime alone out of time", read(0), at(read(0), Reading::OutOfTime), xml, true, RuntimeOutOfTime);
    row("the runtime alone dies", read(0), at(read(0), Reading::Died), xml, false);
    const auto report = [](Reading r, const QByteArray &text) {
        r.report = text;
        return r;
    };
    row("the runtime alone's copy of an id onto itself, stopped", read(0),
        report(at(read(0), Reading::Died), "ERROR: AddressSanitizer: strncpy-param-overlap: ...\n"
                                           "    #1 0x7f1f20309545 in soap_id_enter (libgsoap++.so+0x15545)"),
        xml, true, RuntimeOverlap);
    row("another overlap the sanitizer stops", read(0),
        report(at(read(0), Reading::Died), "ERROR: AddressSanitizer: strncpy-param-overlap: ...\n"
                                           "    #1 0x7f1f20309545 in soap_s2QName (libgsoap++.so+0x15545)"),
        xml, false);
    row("the form out of time", at(read(0), Reading::OutOfTime), read(0), xml, false);
}

void TestSoapDifferential::judgeNamesItsExcuses()
{
    QFETCH(JudgeCase, c);
    QFETCH(bool, pass);
    QFETCH(int, excuse);
    const Verdict v = judge(
        c.normal, c.bare, [&c]() -> const Independent & { return c.ind; }, [&c] { return c.shortReferences; });
    QCOMPARE(v.pass, pass);
    if (pass)
        QCOMPARE(int(v.excuse), excuse);
}

// What the readers that know nothing of the form see: ids and references as
// the runtime's SOAP version has them, decoded, not their look-alikes in
// texts; namespaces, attributes and names counted; XML or not.
void TestSoapDifferential::independentVerdicts_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("verdict");

    const auto envelope = [](const QByteArray &body, const QByteArray &env = Env11) {
        return "<e:Envelope xmlns:e=\"" + env + "\" xmlns:enc=\"" + (env == Env11 ? Enc11 : Enc12)
               + "\"><e:Body>" + body + "</e:Body></e:Envelope>";
    };
    const auto repeated = [](int n, const char *pattern) {
        QByteArray out;
        for (int i = 0; i < n; ++i)
            out += QByteArray(pattern).replace("%", QByteArray::number(i));
        return out;
    };
    QTest::newRow("a reference and its id") << envelope("<a href=\"#x\"/><b id=\"x\">1</b>") << QByteArray("xml ids 1 refs 1 all");
    QTest::newRow("a reference to nothing") << envelope("<a href=\"#y\"/><b id=\"x\">1</b>") << QByteArray("xml ids 1 refs 1");
    QTest::newRow("'#' as a character reference") << envelope("<a href=\"&#35;x\"/><b id=\"&#120;\">1</b>")
                                                   << QByteArray("xml ids 1 refs 1 all chars");
    QTest::newRow("id and href in texts") << envelope("<a>id=\"x\" href=\"#x\"</a>") << QByteArray("xml ids 0 refs 0");
    QTest::newRow("1.2 references") << envelope("<a enc:ref=\"x\"/><b enc:id=\"x\">1</b><c enc:ref=\"#x\"/>", Env12)
                                    << QByteArray("xml ids 1 refs 2 all");
    QTest::newRow("1.2's encoding attributes in 1.1's namespace")
        << envelope("<a enc:ref=\"x\"/><b enc:id=\"x\">1</b>") << QByteArray("xml ids 0 refs 0");
    QTest::newRow("an id given twice") << envelope("<a id=\"x\"/><b id=\"x\"/>") << QByteArray("xml ids 1 refs 0 twice");
    QTest::newRow("ids alike past 1 023 bytes")
        << envelope("<a id=\"" + QByteArray(1100, 'i') + "1\"/><b id=\"" + QByteArray(1100, 'i') + "2\"/>")
        << QByteArray("xml ids 2 refs 0 cut");
    QTest::newRow("ids alike within 1 023 bytes")
        << envelope("<a id=\"" + QByteArray(1000, 'i') + "1\"/><b id=\"" + QByteArray(1000, 'i') + "2\"/>")
        << QByteArray("xml ids 2 refs 0");
    QTest::newRow("33 namespaces") << envelope(repeated(31, "<x xmlns:p=\"urn:%\"/>")) << QByteArray("xml ids 0 refs 0 ns 33");
    QTest::newRow("1 025 attributes, a declaration among them")
        << envelope("<x xmlns:p=\"urn:p\" " + repeated(1024, "a%=\"\" ") + "/>") << QByteArray("xml ids 0 refs 0 ns 3 most 1025 names 1024");
    QTest::newRow("a character above U+FFFF") << envelope("<a>&#x1F600;</a>") << QByteArray("xml ids 0 refs 0 chars");
    QTest::newRow("a long name") << envelope("<p:a xmlns:p=\"urn:p\" p:" + QByteArray(1100, 'b') + "=\"\"/>")
                                 << QByteArray("xml ids 0 refs 0 ns 3 names 1 long 1102");
    QTest::newRow("an undeclared prefix") << envelope("<a q:x=\"1\"/>") << QByteArray("not xml");
    QTest::newRow("an entity XML does not define") << envelope("<a>&nbsp;</a>") << QByteArray("not xml");
    QTest::newRow("an escaped '>'") << envelope("<a>&gt;</a>") << QByteArray("xml ids 0 refs 0");
    QTest::newRow("a reference within the value it refers to")
        << envelope("<a href=\"#x\"/><b id=\"x\"><c><d href=\"#x\"/></c></b>") << QByteArray("xml ids 1 refs 2 all expands");
    QByteArray doubling = "<a href=\"#c0\"/>";
    for (int i = 0; i < 40; ++i) {
        const QByteArray next = "<x href=\"#c" + QByteArray::number(i + 1) + "\"/>";
        doubling += "<m id=\"c" + QByteArray::number(i) + "\">" + next + next + "</m>";
    }
    QTest::newRow("references that double forty times")
        << envelope(doubling + "<m id=\"c40\"/>") << QByteArray("xml ids 41 refs 81 all expands");
    QTest::newRow("a value referred to from many places, within the budget")
        << envelope(repeated(1000, "<a href=\"#v\"/>") + "<v id=\"v\">" + QByteArray(1000, 'v') + "</v>")
        << QByteArray("xml ids 1 refs 1000 all");
    QTest::newRow("not XML, 1 100 words in one tag")
        << envelope("<x=\" " + repeated(1100, "a% ") + "\"/>") << QByteArray("not xml words 1102");
}

void TestSoapDifferential::independentVerdicts()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, verdict);
    Http http;
    http.body = reply;
    const Independent ind = readIndependently(http, budgetOf(http.body.size()));
    QByteArray seen = ind.xml ? "xml ids " + QByteArray::number(ind.ids) + " refs " + QByteArray::number(ind.references)
                              : QByteArray("not xml");
    if (!ind.xml && ind.mostWords > 100)
        seen += " words " + QByteArray::number(ind.mostWords);
    if (ind.xml) {
        if (ind.everyReferenceHasId)
            seen += " all";
        if (ind.idGivenTwice)
            seen += " twice";
        if (ind.idsAlikeAsCut)
            seen += " cut";
        if (ind.namespaces > 2)
            seen += " ns " + QByteArray::number(ind.namespaces);
        if (ind.mostAttributes > 2)
            seen += " most " + QByteArray::number(ind.mostAttributes);
        if (ind.otherNames)
            seen += " names " + QByteArray::number(ind.otherNames);
        if (ind.characterReference)
            seen += " chars";
        if (ind.longestName > 100)
            seen += " long " + QByteArray::number(ind.longestName);
        if (ind.expandsPastBudget)
            seen += " expands";
    }
    QCOMPARE(seen, verdict);
}

// The reply the runtime alone reads again where it misreads character
// references: each written as it reads it whole, nothing else changed.
void TestSoapDifferential::shortReferences_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("rewritten");
    QTest::newRow("above U+FFFF") << QByteArray("<a>&#x1F600;&#128512;</a>")
                                  << QByteArray("<a>\xF0\x9F\x98\x80\xF0\x9F\x98\x80</a>");
    QTest::newRow("past seven bytes") << QByteArray("<a>&#x10FFFF;&#0000035;</a>") << QByteArray("<a>\xF4\x8F\xBF\xBF#</a>");
    QTest::newRow("XML's own") << QByteArray("<a>&#60;&#38;&#62;&#x22;&#39;</a>")
                               << QByteArray("<a>&lt;&amp;&gt;&quot;&apos;</a>");
    QTest::newRow("below a blank") << QByteArray("<a>&#x0D;&#9;</a>") << QByteArray("<a>&#13;&#9;</a>");
    QTest::newRow("in an attribute") << QByteArray("<a href=\"&#35;x\"/>") << QByteArray("<a href=\"#x\"/>");
    QTest::newRow("CDATA, comments, instructions")
        << QByteArray("<a><![CDATA[&#35;]]><!-- &#35; --><?p &#35;?>&#35;</a>")
        << QByteArray("<a><![CDATA[&#35;]]><!-- &#35; --><?p &#35;?>#</a>");
    QTest::newRow("not a character") << QByteArray("<a>&#xD800;&#0;&#x110000;&#x;&#35</a>")
                                     << QByteArray("<a>&#xD800;&#0;&#x110000;&#x;&#35</a>");
}

void TestSoapDifferential::shortReferences()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, rewritten);
    const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n"
                             + QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
    const QByteArray expected = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: "
                                + QByteArray::number(rewritten.size()) + "\r\n\r\n" + rewritten;
    QCOMPARE(withShortReferences(reply, httpOf(reply)), expected);
}

void TestSoapDifferential::sameResults_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("kindByte");
    QTest::addColumn<int>("part");
    QList<Source> all;
    const QString corpus = qEnvironmentVariable("TAVRO_FUZZ_CORPUS");
    QVERIFY2(QDir(corpus).exists(), "TAVRO_FUZZ_CORPUS names no folder");
    // The SOAP replies' and the message targets' seeds begin with a byte
    // that chooses the call.
    sources(corpus + "/fuzz_soapreplies", true, all);
    sources(corpus + "/fuzz_usermailbox", true, all);
    for (const char *target : {"fuzz_userlogin", "fuzz_userproducts"})
        sources(corpus + "/" + target, false, all);
    const int seedCount = all.size();
    QVERIFY(seedCount > 50);
    const QString log = qEnvironmentVariable("TAVRO_SOAP_REPLY_LOG");
    QVERIFY2(!log.isEmpty() && QDir(log).exists(), "TAVRO_SOAP_REPLY_LOG names no folder: run the SOAP tests first");
    sources(log, false, all);
    // The tests of both deliverables' calls serve hundreds.
    QVERIFY2(all.size() - seedCount > 200, qPrintable(QString::number(all.size() - seedCount)));
    const Chosen chosen = chosenReplies();
    for (int f = 0; f < FamilyCount && chosen != Chosen::Large; ++f) {
        for (const int v : {11, 12})
            QVERIFY2(familyCovered(all, f, v), qPrintable(QStringLiteral("no seeds of the family %1 in SOAP %2 for "
                                                                         "both deliverables")
                                                              .arg(QLatin1String(Families[f]))
                                                              .arg(v)));
    }
    m_rows = 0;
    for (const Source &s : all) {
        if (chosen != Chosen::All) {
            const bool large = httpOf(replyOf(s)).body.size() > LargeBody;
            if (large != (chosen == Chosen::Large))
                continue;
        }
        QTest::newRow(qPrintable(s.name)) << s.path << s.kindByte << s.part;
        ++m_rows;
    }
}

void TestSoapDifferential::sameResults()
{
    QFETCH(QString, path);
    QFETCH(bool, kindByte);
    QFETCH(int, part);
    const QByteArray reply = replyOf(Source{QString(), path, kindByte, part});
    const Http http = httpOf(reply);
    std::optional<Independent> independent;
    const auto ind = [&]() -> const Independent & {
        if (!independent)
            independent = readIndependently(http, budgetOf(http.body.size()));
        return *independent;
    };
    const qint64 budget = budgetOf(http.body.size());
    // The calls whose response the reply holds; where it holds none, a
    // login of each deliverable meets what it does hold.
    std::vector<const Operation *> chosen;
    for (const Operation &op : operations()) {
        if (http.body.contains(QByteArray(op.response)))
            chosen.push_back(&op);
    }
    if (chosen.empty()) {
        chosen.push_back(&operations().front());
        chosen.push_back(&operations()[13]);
    }
    const bool dump = qEnvironmentVariableIsSet("TAVRO_DIFF_DUMP");
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const int family = familyOf(tag);
    Tally *tally = family < 0 ? nullptr : &m_families[family][tag.endsWith(QLatin1String("-12:0")) ? 1 : 0];
    ++m_rowsRead;
    QByteArray failures;
    for (const Operation *op : chosen) {
        const int index = int(op - operations().data());
        const Reading normal = m_reader.read(index, reply, budget, false, 0);
        const Reading bare = m_reader.read(index, reply, budget, true, allowance(http.body.size()));
        ++m_readings;
        m_normalSeconds += normal.seconds;
        m_bareSeconds += bare.seconds;
        if (bare.seconds > m_slowestBare) {
            m_slowestBare = bare.seconds;
            m_slowestBareName = QString::fromLatin1(QTest::currentDataTag());
        }
        const Verdict verdict = judge(normal, bare, ind, [&] {
            return m_reader.read(index, withShortReferences(reply, http), budget, true, allowance(http.body.size()));
        });
        if (dump)
            fprintf(stderr, "DUMP %s|%s|%d|%d/%d|%d/%d|%.2f|%.2f|%d|%s\n", QTest::currentDataTag(), op->response,
                    int(http.body.size()), int(normal.status), normal.outcome.error, int(bare.status),
                    bare.outcome.error, normal.seconds, bare.seconds, int(verdict.pass),
                    ExcuseNames[verdict.excuse]);
        if (tally) {
            ++tally->readings;
            ++(!verdict.pass ? tally->failed : compares(verdict.excuse) ? tally->compared : tally->excused);
        }
        if (verdict.pass) {
            ++m_excused[verdict.excuse];
            if (verdict.excuse != Same)
                ++m_pairs[QByteArray(ExcuseNames[verdict.excuse]) + ": form " + QByteArray::number(normal.outcome.error)
                          + ", runtime alone " + QByteArray::number(bare.outcome.error)];
            continue;
        }
        const auto describe = [](const Reading &r) {
            if (r.status == Reading::OutOfTime)
                return QByteArray("still reading after ") + QByteArray::number(r.seconds, 'f', 1) + " s";
            if (r.status == Reading::Died)
                return QByteArray("died (signal ") + QByteArray::number(r.signal) + ")\n" + r.report.left(3000);
            return QByteArray::number(r.outcome.error) + " " + r.outcome.record.left(qEnvironmentVariableIntValue("TAVRO_DIFF_SHOW") ? 100000 : 600)
                   + (r.outcome.literal.isEmpty() ? QByteArray() : " literal " + r.outcome.literal.left(qEnvironmentVariableIntValue("TAVRO_DIFF_SHOW") ? 100000 : 200));
        };
        const QByteArray why = QByteArray(op->response) + (op->library ? " (library)" : " (TavroDiag)")
                               + ": normal form " + describe(normal) + "\n   runtime alone " + describe(bare)
                               + "\n   Qt's reader: " + (ind().xml ? "XML" : "not XML: " + ind().fault.toUtf8())
                               + (verdict.excuse != Same ? QByteArray("\n   the runtime's result names: ")
                                                               + ExcuseNames[verdict.excuse]
                                                         : QByteArray());
        failures += why + "\n";
    }
    if (!failures.isEmpty())
        QFAIL(failures.constData());
}

void TestSoapDifferential::cleanupTestCase()
{
    qInfo("%d readings (%.1f s of processor time as the calls read them, %.1f s by the runtime alone; slowest %.1f s: "
          "%s)",
          m_readings, m_normalSeconds, m_bareSeconds, m_slowestBare, qPrintable(m_slowestBareName));
    for (int e = 0; e < Excuses; ++e)
        qInfo("  %5d %s", m_excused[e], ExcuseNames[e]);
    for (const auto &pair : m_pairs)
        qInfo("        %5d %s", pair.second, pair.first.constData());
    for (int f = 0; f < FamilyCount; ++f) {
        for (int v = 0; v < 2; ++v) {
            const Tally &t = m_families[f][v];
            if (t.readings)
                qInfo("  %-17s SOAP 1.%d: %3d readings, %3d compared, %3d apart by an excuse, %3d failed", Families[f],
                      v + 1, t.readings, t.compared, t.excused, t.failed);
        }
    }
    // With every row read, each family of each version was compared, not
    // only excused, somewhere.
    if (m_rows > 0 && m_rowsRead == m_rows && chosenReplies() != Chosen::Large) {
        for (int f = 0; f < FamilyCount; ++f) {
            for (int v = 0; v < 2; ++v)
                QVERIFY2(m_families[f][v].compared > 0,
                         qPrintable(QStringLiteral("no reading of the family %1 in SOAP 1.%2 compared")
                                        .arg(QLatin1String(Families[f]))
                                        .arg(v + 1)));
        }
    }
}

QTEST_GUILESS_MAIN(TestSoapDifferential)
#include "tst_soapdifferential.moc"
