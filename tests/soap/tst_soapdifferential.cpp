// Every reply the tests serve and every seed of the SOAP fuzz targets, read
// by the calls of both deliverables twice: as the calls read it (its normal
// form) and handed to the runtime as it came. Wherever the runtime alone
// reads it quickly, both give the same result: the same code, the same
// records and texts (written out by the runtime as a tree), the same fault.
//
// The test replies come from TAVRO_SOAP_REPLY_LOG, where the reply servers
// of tests/soap and tests/usercenter keep what they serve (CTest runs those
// tests first); the seeds from TAVRO_FUZZ_CORPUS.

#include "memoryreply.h"
#include "servicenamespace.h"
#include "soapreplybounds.h"
#include "tavrosoap.h"
#include "usercentersoap.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>
#include <type_traits>
#include <utility>

namespace {

struct Outcome
{
    int error = 0;
    QByteArray record; // the response as the runtime writes it, or the fault
    bool operator==(const Outcome &o) const { return error == o.error && record == o.record; }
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
        return r.return_ ? " literal " + text(const_cast<const char *const *>(&r.return_->__item)) : QByteArray();
    }
};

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
        std::stringstream written;
        struct soap writer;
        soap_init(&writer);
        soap_set_namespaces(&writer, table);
        soap_set_omode(&writer, SOAP_XML_TREE | SOAP_C_UTFSTRING);
        writer.os = &written;
        write(&writer, &response);
        out.record = QByteArray::fromStdString(written.str()) + Literal<Response>::of(response);
        soap_destroy(&writer);
        soap_end(&writer);
        soap_done(&writer);
    } else if (soap.fault) {
        out.record = "fault " + text(soap_faultcode(&soap)) + " " + text(soap_faultstring(&soap));
    }
    if (soap.header)
        out.record += " header " + QByteArray::number(soap.header->code ? *soap.header->code : -1) + " "
                      + text(const_cast<const char *const *>(&soap.header->message));
    soap_destroy(&soap);
    soap_end(&soap);
    soap_done(&soap);
    return out;
}

struct Operation
{
    const char *response; // the response element's local name
    std::function<Outcome()> run;
};

#define TAVRO_OPERATION(op)                                                                                         \
    Operation                                                                                                       \
    {                                                                                                               \
        #op "Response", [] {                                                                                        \
            return call<tavrows::ns1__##op, tavrows::ns1__##op##Response>(                                           \
                tavrows::soap_call___ns1__##op, tavrows::soap_write_ns1__##op##Response,                             \
                tavrows::tavrodiag_namespaces);                                                                     \
        }                                                                                                           \
    }
#define LIBRARY_OPERATION(ns, op)                                                                                   \
    Operation                                                                                                       \
    {                                                                                                               \
        #op "Response", [] {                                                                                        \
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

struct Reply
{
    QString name;
    QByteArray bytes;
};

// The replies of a folder of seeds: each file's parts between "#NEXT#"
// lines, past a first byte that chooses the call where the target has one.
void seeds(const QString &folder, bool kindByte, QList<Reply> &out)
{
    QDirIterator files(folder, QDir::Files);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray data = file.readAll();
        if (kindByte)
            data = data.mid(1);
        int part = 0;
        int from = 0;
        for (;;) {
            const int at = data.indexOf("#NEXT#", from);
            out << Reply{QDir(folder).dirName() + "/" + QFileInfo(path).fileName() + ":" + QString::number(part++),
                         data.mid(from, at < 0 ? -1 : at - from)};
            if (at < 0)
                break;
            from = at + 6;
        }
    }
}

// The runtime alone reads a reply quickly and safely: not too large, with
// few ids and references (it pays for them super-linearly), and no id given
// twice (it copies one onto itself).
bool runtimeAloneReadsIt(const QByteArray &reply)
{
    if (reply.size() > 1024 * 1024)
        return false;
    static const QRegularExpression ids("\\sid\\s*=\\s*[\"']([^\"']*)");
    QSet<QString> seen;
    int references = reply.count("href") + reply.count("ref=");
    for (QRegularExpressionMatchIterator i = ids.globalMatch(QString::fromLatin1(reply)); i.hasNext();) {
        const QString id = i.next().captured(1);
        if (seen.contains(id))
            return false;
        seen << id;
    }
    return seen.size() + references <= 5000;
}

// Where the two readings may part by design:
// - the normal form refuses as too much what has no end or passes the
//   budget once its references are resolved (values inside themselves, or
//   copied more often than the budget holds, the form and the runtime's
//   copy of its texts together: every caller copies them out and is refused
//   the same), or past its caps (namespaces, attributes of an element),
//   where the runtime alone may read on;
// - the runtime alone missed a value the reply holds (it looks a value up
//   by its id only for types it reads on their own, not TavroDiag's texts),
//   where the normal form, which refuses a reference to nothing, read them
//   all;
// - a reply that is not XML, of which the runtime is handed only the start
//   past the fault;
// - a package with attachments (MIME or DIME), which the calls refuse.
enum Apart { NotApart, TooMuch, Missed, NotXml, Attachments, ApartKinds };

Apart mayDiffer(const Outcome &normal, const Outcome &bare, const QByteArray &body)
{
    if (bare.error == SOAP_MISSING_ID && normal.error == SOAP_OK)
        return Missed;
    if (normal.error == SOAP_MIME_ERROR)
        return Attachments;
    SoapReplyForm::Limits limits;
    limits.maxBytes = std::size_t(SoapReplyBudget::Factor * ULONG64(body.size()) + SoapReplyBudget::BaseBytes);
    const SoapReplyForm::Form form = SoapReplyForm::normalize(
        body.constData(), std::size_t(body.size()), SoapReplyForm::Vocabulary::of(tavrows::tavrodiag_namespaces), limits);
    if (normal.error == SOAP_EOM
        && (form.error == SOAP_EOM || 2 * form.text.size() + form.workBytes > limits.maxBytes))
        return TooMuch;
    return form.faulted && std::size_t(body.size()) - form.faultAt > SoapReplyForm::TailBytes ? NotXml : NotApart;
}

QByteArray bodyOf(const QByteArray &reply)
{
    const int head = reply.indexOf("\r\n\r\n");
    return reply.startsWith("HTTP/") && head >= 0 ? reply.mid(head + 4) : reply;
}

} // namespace

class TestSoapDifferential : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sameResults_data();
    void sameResults();
    void cleanupTestCase();

private:
    int m_compared = 0;
    int m_apart[ApartKinds] = {};
    int m_notQuick = 0;
};

void TestSoapDifferential::initTestCase()
{
    MemoryReply::install();
}

void TestSoapDifferential::sameResults_data()
{
    QTest::addColumn<QByteArray>("reply");
    QList<Reply> replies;
    const QString corpus = qEnvironmentVariable("TAVRO_FUZZ_CORPUS");
    QVERIFY2(QDir(corpus).exists(), "TAVRO_FUZZ_CORPUS names no folder");
    seeds(corpus + "/fuzz_soapreplies", true, replies);
    for (const char *target : {"fuzz_userlogin", "fuzz_userproducts", "fuzz_usermailbox"})
        seeds(corpus + "/" + target, false, replies);
    const int seedCount = replies.size();
    QVERIFY(seedCount > 50);
    const QString log = qEnvironmentVariable("TAVRO_SOAP_REPLY_LOG");
    QVERIFY2(!log.isEmpty() && QDir(log).exists(), "TAVRO_SOAP_REPLY_LOG names no folder: run the SOAP tests first");
    seeds(log, false, replies);
    // The tests of both deliverables' calls serve hundreds.
    QVERIFY2(replies.size() - seedCount > 200, qPrintable(QString::number(replies.size() - seedCount)));
    for (const Reply &r : replies)
        QTest::newRow(qPrintable(r.name)) << r.bytes;
}

void TestSoapDifferential::sameResults()
{
    QFETCH(QByteArray, reply);
    const QByteArray body = bodyOf(reply);
    // The calls whose response the reply holds; where it holds none, a
    // login of each deliverable meets what it does hold.
    std::vector<const Operation *> chosen;
    for (const Operation &op : operations()) {
        if (body.contains(QByteArray(op.response)))
            chosen.push_back(&op);
    }
    if (chosen.empty()) {
        chosen.push_back(&operations().front());
        chosen.push_back(&operations()[13]);
    }
    const bool compare = runtimeAloneReadsIt(reply);
    for (const Operation *op : chosen) {
        MemoryReply::set(reply);
        MemoryReply::setBare(false);
        const Outcome normal = op->run();
        if (!compare) {
            ++m_notQuick;
            continue;
        }
        MemoryReply::setBare(true);
        const Outcome bare = op->run();
        MemoryReply::setBare(false);
        if (normal == bare) {
            ++m_compared;
            continue;
        }
        if (const Apart apart = mayDiffer(normal, bare, body)) {
            ++m_apart[apart];
            continue;
        }
        const QByteArray why = QByteArray(op->response) + ": normal form " + QByteArray::number(normal.error) + " "
                               + normal.record.left(600) + "\n   runtime alone " + QByteArray::number(bare.error)
                               + " " + bare.record.left(600);
        QFAIL(why.constData());
    }
}

void TestSoapDifferential::cleanupTestCase()
{
    qInfo("%d readings the same both ways; apart by design: %d too much, %d values the runtime alone missed, %d not "
          "XML past the part handed over, %d packages with attachments; %d not compared (large, many ids or an id "
          "given twice)",
          m_compared, m_apart[TooMuch], m_apart[Missed], m_apart[NotXml], m_apart[Attachments], m_notQuick);
    QVERIFY(m_compared > 300);
}

QTEST_GUILESS_MAIN(TestSoapDifferential)
#include "tst_soapdifferential.moc"
