/*
 * Runs one SOAP operation's client stub on a reply, then writes the decoded response back out as
 * XML through a capped, hashing stream buffer, and gathers the result into an Outcome. call() uses
 * two gSOAP contexts: one reads the reply, the other writes what was decoded. Output is capped at
 * twice the budget, so a reply that decodes into something huge cannot use up memory. operations()
 * builds a fixed table of TavroDiag and library calls through two macros, each lambda holding its
 * own request and response types, stub, writer and namespace table.
 */
#include "calls.h"

#include "soapreplybounds.h"
#include "soapreplybudget.h"
#include "tavrosoap.h"
#include "usercentersoap.h"

#include <QCryptographicHash>

#include <ostream>
#include <streambuf>
#include <type_traits>
#include <utility>

namespace Differential {

namespace {

// Turns a gSOAP string slot into bytes; a null slot and a null string both give "<null>", so a
// record cannot tell them apart.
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

// Chosen by SFINAE only for response types whose return_ has an __item member; every other type
// falls back to the empty primary template.
template <typename Response>
struct Literal<Response, std::void_t<decltype(std::declval<Response>().return_->__item)>>
{
    static QByteArray of(const Response &r)
    {
        // A null return_ gives an empty literal, while a null __item gives "<null>".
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
        // Example: at size 2,000,000 the record is the first 1000 kept bytes, then the SHA-1 of
        // all 2,000,000 bytes and the count; at exactly KeptBytes the whole buffer is returned.
        return size <= KeptBytes ? m_bytes
                                 : m_bytes.left(1000) + "... sha1 " + m_digest.result().toHex() + ", "
                                       + QByteArray::number(size) + " bytes";
    }

protected:
    std::streamsize xsputn(const char *s, std::streamsize n) override
    {
        // A write that would cross the cap is refused whole, with nothing kept or hashed, and once
        // over is set every later write fails too, however small.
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
        // A flush with eof is not a failure, so not_eof reports success.
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        // Single characters go through the same cap and digest path as block writes.
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

private:
    qint64 m_cap;
    QByteArray m_bytes;
    QCryptographicHash m_digest;
};

template <typename Request, typename Response>
Outcome call(int (*stub)(struct soap *, const char *, const char *, Request *, Response *),
             int (*write)(struct soap *, const Response *), const struct Namespace *table, qint64 budget)
{
    struct soap soap;
    soap_init(&soap);
    soap_set_mode(&soap, SOAP_C_UTFSTRING);
    SoapReplyBounds::setTimeouts(&soap, 600, 600, 600);
    Request request;
    Response response;
    Outcome out;
    // The request is sent default-constructed, and the stub's result code becomes the outcome's
    // error.
    out.error = stub(&soap, "http://127.0.0.1:9/s", nullptr, &request, &response);
    if (out.error == SOAP_OK) {
        // Written out up to twice the budget: past half of it the reply
        // made too much; past the whole of it twice no reading of ours
        // could have made it.
        WrittenRecord buffer(2 * budget);
        std::ostream written(&buffer);
        struct soap writer;
        soap_init(&writer);
        soap_set_namespaces(&writer, table);
        // SOAP_XML_TREE writes shared data again at each use instead of by reference, so the size
        // counts what a caller's full copy would hold.
        soap_set_omode(&writer, SOAP_XML_TREE | SOAP_C_UTFSTRING);
        writer.os = &written;
        write(&writer, &response);
        // Example: budget 1000 gives a cap of 2000; 600 written bytes set only pastBudget, while a
        // write crossing 2000 sets both flags and replaces the record.
        out.pastBudget = buffer.over || buffer.size > budget / 2;
        out.unbounded = buffer.over;
        out.record = buffer.over ? QByteArray("(past twice the budget)") : buffer.record();
        // Taken from the response read by the first context, which is still alive here.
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
        // Each missing part of the fault shows as "<null>".
        out.record = "fault " + text(soap_faultcode(&soap)) + " subcode " + text(soap_faultsubcode(&soap)) + " "
                     + text(soap_faultstring(&soap)) + " detail " + text(soap_faultdetail(&soap));
    }
    // Header fields are added after a success, a fault or any other error; an error with no fault
    // and no header leaves the record empty.
    if (soap.header)
        out.record += " header " + QByteArray::number(soap.header->code ? *soap.header->code : -1) + " "
                      + text(const_cast<const char *const *>(&soap.header->message)) + " cc "
                      + text(const_cast<const char *const *>(&soap.header->cc)) + " sign "
                      + text(const_cast<const char *const *>(&soap.header->sign));
    // Releases the decoded objects, then temporary memory, then the context, so response must not
    // be touched after this.
    soap_destroy(&soap);
    soap_end(&soap);
    soap_done(&soap);
    return out;
}

// Example: userLogin gives the name "userLoginResponse", library false, and the ns1__ types and
// functions from tavrows.
#define TAVRO_OPERATION(op)                                                                                         \
    Operation                                                                                                       \
    {                                                                                                               \
        #op "Response", false, [](qint64 budget) {                                                                  \
            return call<tavrows::ns1__##op, tavrows::ns1__##op##Response>(                                           \
                tavrows::soap_call___ns1__##op, tavrows::soap_write_ns1__##op##Response,                             \
                tavrows::tavrodiag_namespaces, budget);                                                             \
        }                                                                                                           \
    }
// The namespace token picks the generated code, while every library call shares UserCenterSoap's
// namespace table.
#define LIBRARY_OPERATION(ns, op)                                                                                   \
    Operation                                                                                                       \
    {                                                                                                               \
        #op "Response", true, [](qint64 budget) {                                                                   \
            return call<ns::tavro__##op, ns::tavro__##op##Response>(ns::soap_call___tavro__##op,                     \
                                                                     ns::soap_write_tavro__##op##Response,           \
                                                                     UserCenterSoap::namespaces, budget);           \
        }                                                                                                           \
    }

} // namespace

qint64 budgetOf(qint64 bodyBytes)
{
    // Linear in body size: an empty body still gets BaseBytes, and each body byte adds Factor
    // bytes.
    return qint64(SoapReplyBudget::Factor) * bodyBytes + qint64(SoapReplyBudget::BaseBytes);
}

const std::vector<Operation> &operations()
{
    // Order is significant: the thirteen TavroDiag entries come first, so the first library entry,
    // login's userLogin, sits at index 13, which calls.h names LibraryLogin, and operation numbers
    // index this table.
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

} // namespace Differential
