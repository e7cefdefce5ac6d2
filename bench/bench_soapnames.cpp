// Reading times of SOAP replies with many distinct attribute names: real
// multi-reference lists (a new prefix for every entry, inline or as
// multiRef elements) beside replies made to be slow to read. The replies
// come from memory through the runtime's transport callbacks.
//
//     bench_soapnames [shape [count]]   (no shape: all of them)
// Prints the shape, the reply's size, the call's result and its time.

#include "servicenamespace.h"
#include "soapcall.h"
#include "tavrosoap.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using namespace tavrows;

namespace {

// The reply of the current call and how far `fakeRecv` has read into it. Each shape function sets
// `g_reply` before its call, and `hook` sets `g_offset` back to 0, so a call that runs the hook
// reads the reply from its first byte.
QByteArray g_reply;
int g_offset = 0;

// Returns a fixed socket value and opens nothing, so the endpoint's host is never looked up or
// reached.
SOAP_SOCKET fakeOpen(struct soap *, const char *, const char *, int) { return 3; }
int fakeClose(struct soap *, SOAP_SOCKET) { return SOAP_OK; }
// The request is thrown away, so what the call sends never matters to its result.
int fakeSend(struct soap *, const char *, size_t) { return SOAP_OK; }
// Hands out the reply in pieces of at most `length` bytes. Once `g_offset` reaches the end, `n` is
// 0, which the runtime reads as end of input. For example, a 10000-byte reply read with a
// 4096-byte buffer comes as 4096, 4096, 1808 and then 0.
size_t fakeRecv(struct soap *, char *buffer, size_t length)
{
    const size_t n = std::min(length, size_t(g_reply.size() - g_offset));
    std::memcpy(buffer, g_reply.constData() + g_offset, n);
    g_offset += int(n);
    return n;
}
// Replaces the context's four transport callbacks with the in-memory ones above.
void hook(struct soap *soap)
{
    soap->fopen = fakeOpen;
    soap->fclosesocket = fakeClose;
    soap->fsend = fakeSend;
    soap->frecv = fakeRecv;
    g_offset = 0;
}

// The namespace that every `nsN` prefix in the built replies is bound to, so the prefixes differ
// but all name the same namespace.
const QByteArray Ns = TavroSoap::ServiceNamespace;
const QByteArray Enc = "http://schemas.xmlsoap.org/soap/encoding/";

// `Content-Length` is taken from the body's size, so the runtime reads exactly the envelope and
// nothing past it.
QByteArray http(const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray envelope(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope"
           " xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soapenv:Body>"
           + body + "</soapenv:Body></soapenv:Envelope>";
}

// One `ProductDTO`'s fields. `serialNo` ends in 100000 + `i`, so each entry's serial differs; `i`
// = 7 gives a serial ending in 100007.
QByteArray product(int i)
{
    return "<pdtState xsi:type=\"xsd:int\">1</pdtState><productConfigName xsi:type=\"xsd:string\">Standard"
           "</productConfigName><serialNo xsi:type=\"xsd:string\">98651234" + QByteArray::number(100000 + i)
           + "</serialNo><venderName xsi:type=\"xsd:string\">Tavro</venderName>";
}

// A software record of full size: about 5.9 KB, most of it release notes.
QByteArray software(int i)
{
    // `n` goes into `softId`, `softName`, `softPackageID` and `versionDetailId`. The 4900-byte
    // `softExplain` makes up most of the record.
    const QByteArray n = QByteArray::number(i);
    return "<diagVehicleType xsi:type=\"xsd:string\">Car</diagVehicleType><fileSize xsi:type=\"xsd:int\">123456"
           "</fileSize><freeUseEndTime xsi:type=\"xsd:string\">2030-01-01 00:00:00</freeUseEndTime>"
           "<lanId xsi:type=\"xsd:int\">1001</lanId><purchased xsi:type=\"xsd:int\">1</purchased>"
           "<serverCurrentTime xsi:type=\"xsd:string\">2026-12-15 09:00:00</serverCurrentTime>"
           "<softApplicableArea xsi:type=\"xsd:string\">Europe</softApplicableArea>"
           "<softExplain xsi:type=\"xsd:string\">" + QByteArray(4900, 'n')
           + "</softExplain><softId xsi:type=\"xsd:int\">" + n + "</softId><softName xsi:type=\"xsd:string\">Soft "
           + n + "</softName><softPackageID xsi:type=\"xsd:string\">PKG_" + n
           + "</softPackageID><softUpdateTime xsi:type=\"xsd:string\">2026-12-01 10:00:00</softUpdateTime>"
           "<versionDetailId xsi:type=\"xsd:int\">" + n + "</versionDetailId><versionNo xsi:type=\"xsd:string\">"
           "V1.00</versionNo>";
}

// Entries inline, each declaring a prefix of its own for its type.
QByteArray inlineList(const QByteArray &op, const QByteArray &result, const QByteArray &holderOpen,
                      const QByteArray &holderClose, const QByteArray &entry, const QByteArray &type, int n,
                      QByteArray (*fields)(int))
{
    // `ns1` and `ns2` are taken by the response and its return element, so entries start at `ns3`.
    QByteArray out = "<ns1:" + op + "Response xmlns:ns1=\"" + Ns + "\"><return xsi:type=\"ns2:" + result
                     + "\" xmlns:ns2=\"" + Ns + "\"><code xsi:type=\"xsd:string\">0</code>" + holderOpen;
    for (int i = 0; i < n; ++i) {
        // Entry `i` declares prefix ns(`i`+3) on its own element; with `n` = 300 that is `ns3`
        // through `ns302`, each used once.
        const QByteArray p = "ns" + QByteArray::number(i + 3);
        out += "<" + entry + " xsi:type=\"" + p + ":" + type + "\" xmlns:" + p + "=\"" + Ns + "\">" + fields(i)
               + "</" + entry + ">";
    }
    return envelope(out + holderClose + "</return></ns1:" + op + "Response>");
}

// The same as multi-reference values: each entry a multiRef element of its
// own after the response, referred to by href.
QByteArray multiRefList(const QByteArray &op, const QByteArray &result, const QByteArray &holderOpen,
                        const QByteArray &holderClose, const QByteArray &entry, const QByteArray &type, int n,
                        QByteArray (*fields)(int))
{
    // The response element only points at `id0`, the `multiRef` that holds the result. Entries are
    // numbered from `id1`, because `id0` is already the result's.
    QByteArray out = "<ns1:" + op + "Response soapenv:encodingStyle=\"" + Enc + "\" xmlns:ns1=\"" + Ns
                     + "\"><return href=\"#id0\"/></ns1:" + op + "Response>"
                     + "<multiRef id=\"id0\" soapenc:root=\"0\" soapenv:encodingStyle=\"" + Enc
                     + "\" xsi:type=\"ns2:" + result + "\" xmlns:soapenc=\"" + Enc + "\" xmlns:ns2=\"" + Ns
                     + "\"><code xsi:type=\"xsd:string\">0</code>" + holderOpen;
    QByteArray refs;
    for (int i = 0; i < n; ++i) {
        const QByteArray id = QByteArray::number(i + 1);
        const QByteArray p = "ns" + QByteArray::number(i + 3);
        // The result holds only an href per entry, while the entry's fields and its own prefix go
        // into `refs`.
        out += "<" + entry + " href=\"#id" + id + "\"/>";
        refs += "<multiRef id=\"id" + id + "\" soapenc:root=\"0\" soapenv:encodingStyle=\"" + Enc
                + "\" xsi:type=\"" + p + ":" + type + "\" xmlns:soapenc=\"" + Enc + "\" xmlns:" + p + "=\"" + Ns
                + "\">" + fields(i) + "</multiRef>";
    }
    // `refs` follows the closed `id0` element, so all entries stand after the result as siblings
    // inside the Body.
    return envelope(out + holderClose + "</multiRef>" + refs);
}

// Every `%` in `pattern` becomes the index. For example, `n` = 3 with `a%=""` gives `a0="" a1=""
// a2=""`, three distinct names. `replace` works on a fresh copy each round, so the pattern itself
// stays unchanged.
QByteArray repeated(int n, const char *pattern)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += QByteArray(pattern).replace("%", QByteArray::number(i));
    return out;
}

// `attributes` go into the start tag of `userLoginResponse` and `content` inside `return` after
// `code`, so a shape can load either the element's own names or its children.
QByteArray onResponse(const QByteArray &attributes, const QByteArray &content = QByteArray())
{
    return envelope("<ns1:userLoginResponse " + attributes + " xmlns:ns1=\"" + Ns + "\"><return><code>0</code>"
                    + content + "</return></ns1:userLoginResponse>");
}

// Returns -1 when the call succeeds but did not read back all `n` entries; otherwise it returns
// the runtime's result, 0 on success.
int products(int n, bool multiRef)
{
    g_reply = http(multiRef ? multiRefList("getRegisteredProductsForJox", "ProductDTOResult", "", "", "productDTOs",
                                           "ProductDTO", n, product)
                            : inlineList("getRegisteredProductsForJox", "ProductDTOResult", "", "", "productDTOs",
                                         "ProductDTO", n, product));
    SoapCall call(600);
    ns1__getRegisteredProductsForJox rq;
    ns1__getRegisteredProductsForJoxResponse rs;
    const int error = soap_call___ns1__getRegisteredProductsForJox(call.context(), call.endpoint("http://h/s"),
                                                                   nullptr, &rq, &rs);
    if (!error && (!rs.return_ || rs.return_->__sizeproductDTOs != n))
        return -1;
    return error;
}

// Returns -1 like `products` does, but also when the list's holder element was not read at all.
int softwareList(int n, bool multiRef)
{
    g_reply = http(multiRef ? multiRefList("queryLatestPublicSofts", "TavroJoxSoftListResult", "<tavroJoxSoftList>",
                                           "</tavroJoxSoftList>", "tavroJoxSoft", "TavroJoxSoft", n, software)
                            : inlineList("queryLatestPublicSofts", "TavroJoxSoftListResult", "<tavroJoxSoftList>",
                                         "</tavroJoxSoftList>", "tavroJoxSoft", "TavroJoxSoft", n, software));
    SoapCall call(600);
    ns1__queryLatestPublicSofts rq;
    ns1__queryLatestPublicSoftsResponse rs;
    const int error = soap_call___ns1__queryLatestPublicSofts(call.context(), call.endpoint("http://h/s"), nullptr,
                                                              &rq, &rs);
    if (!error
        && (!rs.return_ || !rs.return_->tavroJoxSoftList || rs.return_->tavroJoxSoftList->__sizetavroJoxSoft != n))
        return -1;
    return error;
}

// Returns the runtime's result alone; the reply's content is not checked.
int login(const QByteArray &body)
{
    g_reply = http(body);
    SoapCall call(600);
    ns1__userLogin rq;
    ns1__userLoginResponse rs;
    return soap_call___ns1__userLogin(call.context(), call.endpoint("http://h/s"), nullptr, &rq, &rs);
}

} // namespace

int main(int argc, char **argv)
{
    // Installed before any call, so every call gets its reply from `g_reply` instead of a
    // connection.
    setCallHook(hook);
    // With no shape argument `only` is empty and every shape runs. A missing or non-numeric count
    // makes `atoi` give 0, which selects each shape's `defaultCount`.
    const std::string only = argc > 1 ? argv[1] : "";
    const int count = argc > 2 ? std::atoi(argv[2]) : 0;
    struct Shape
    {
        const char *name;
        int defaultCount;
        int (*run)(int);
    };
    // The shapes ending in "then-..." put `n` names on the response element and follow them with a
    // fixed, large number of children. The time then shows whether each child's reading grows with
    // the names declared above it.
    const Shape shapes[] = {
        {"products-prefixed", 300, [](int n) { return products(n, false); }},
        {"products-multiref", 300, [](int n) { return products(n, true); }},
        {"software-prefixed", 1400, [](int n) { return softwareList(n, false); }},
        {"software-multiref", 1400, [](int n) { return softwareList(n, true); }},
        {"attributes-on-one", 160000, [](int n) { return login(onResponse(repeated(n, "a%=\"\""))); }},
        {"declarations-on-one", 160000,
         [](int n) { return login(onResponse(repeated(n, "xmlns:p%=\"urn:x\""))); }},
        {"bare-names-on-one", 160000, [](int n) { return login(onResponse(repeated(n, "a% "))); }},
        {"new-attribute-per-element", 160000,
         [](int n) { return login(onResponse("", repeated(n, "<x a%=\"\"/>"))); }},
        {"new-declaration-per-element", 160000,
         [](int n) { return login(onResponse("", repeated(n, "<x xmlns:p%=\"urn:x\"/>"))); }},
        {"names-then-elements", 2000,
         [](int n) { return login(onResponse(repeated(n, "a%=\"\""), repeated(1500000, "<x/>"))); }},
        {"declarations-then-elements", 2000,
         [](int n) {
             return login(onResponse(repeated(n, "xmlns:p%=\"urn:x\""), repeated(1000000, "<p1:x/>")));
         }},
        {"declarations-then-records", 2000,
         [](int n) {
             return login(onResponse(repeated(n, "xmlns:p%=\"urn:x\""),
                                     repeated(150000, "<ns1:cc xsi:type=\"xsd:string\">%</ns1:cc>")));
         }},
        {"names-then-attributes", 2000,
         [](int n) { return login(onResponse(repeated(n, "a%=\"\""), repeated(500000, "<x a0=\"\" b=\"\"/>"))); }},
    };
    for (const Shape &shape : shapes) {
        if (!only.empty() && only != shape.name)
            continue;
        const int n = count ? count : shape.defaultCount;
        QElapsedTimer clock;
        clock.start();
        // The timed span includes building `g_reply` inside `run`, not the reading alone.
        const int result = shape.run(n);
        // The size printed includes the HTTP header lines as well as the envelope.
        std::printf("%-28s %7d  %9d bytes  result %3d  %7lld ms\n", shape.name, n, int(g_reply.size()), result,
                    clock.elapsed());
        std::fflush(stdout);
    }
    return 0;
}
