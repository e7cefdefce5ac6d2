// What SOAP replies cost the calls that read them: hostile shapes made to be
// slow or large to read, at 1, 2 and 8 MB, and real replies of the largest
// sizes, through the deliverables' calls (TavroDiag's software and products
// calls, the library's products call). Replies come from memory through the
// calls' transport hooks, so the figures are the reading alone.
//
//     bench_replies                       every hostile family at 1, 2 and 8 MB
//     bench_replies <family> [MB]         one of them
//     bench_replies form                  the shapes that cost the normal form
//                                         itself more than its size, at 1, 2
//                                         and 8 MB, through every reader
//     bench_replies runtime               the shapes that cost the runtime's
//                                         reading of the form more than its
//                                         size, at 0.1, 1 and 8 MB, through
//                                         every call (both logins too)
//     bench_replies <family> [size] [reader]
//                                         one of them at one size (in MB, or
//                                         in KB with a k after it: 8, 1,
//                                         100k) through one reader
//                                         (BENCH_REFERENCES sets how many
//                                         elements refer to the value of the
//                                         elements-referred and html-referred
//                                         shapes)
//     bench_replies real                  the real replies
//     bench_replies slow                  shapes the runtime alone took minutes for
//     bench_replies <real reply> [--bare] one of them; --bare hands the runtime
//                                         the reply as it came (no normal form)
//     bench_replies list                  the names
//
// Prints the reply's size, the call's result (0, or the SOAP error: 20 is the
// "too much data" refusal), what it read, the processor time of the call
// with its time per MB, the work the normal form took (bytes looked at,
// hashed, compared and copied, whether it read the reply or refused it; 0
// with --bare) and the call's work in all (the form's, and its readings of
// the contents kept as they came). bench/replies-vs-runtime.sh counts
// the instructions of the real replies both ways under callgrind
// (measuredCall is the function it counts).

#include "accountservice.h"
#include "memoryreply.h"
#include "servicenamespace.h"
#include "soapreplybudget.h"
#include "soapreplybounds.h"
#include "softquery.h"
#include "stdhashcollisions.h"
#include "tavrosoap.h"
#include "usercentersoap.h"

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

const QByteArray Ns = TavroSoap::ServiceNamespace;
const QByteArray Enc = "http://schemas.xmlsoap.org/soap/encoding/";
constexpr int MB = 1024 * 1024;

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

QByteArray response(const QByteArray &operation, const QByteArray &content, const QByteArray &after = QByteArray())
{
    return envelope("<ns1:" + operation + "Response xmlns:ns1=\"" + Ns + "\">" + content + "</ns1:" + operation
                    + "Response>" + after);
}

QByteArray softList(const QByteArray &records, const QByteArray &after = QByteArray())
{
    return response("queryLatestPublicSofts",
                    "<return><code>0</code><tavroJoxSoftList>" + records + "</tavroJoxSoftList></return>", after);
}

QByteArray productList(const QByteArray &entries, const QByteArray &after = QByteArray())
{
    return response("getRegisteredProductsForJox", "<return><code>0</code>" + entries + "</return>", after);
}

// Pieces made by make(i) until the reply would pass bytes.
QByteArray fill(int bytes, const std::function<QByteArray(int)> &make, int *count = nullptr)
{
    QByteArray out;
    out.reserve(bytes);
    int i = 0;
    for (;; ++i) {
        const QByteArray piece = make(i);
        if (out.size() + piece.size() > bytes)
            break;
        out += piece;
    }
    if (count)
        *count = i;
    return out;
}

// The reply fills this many bytes of the size cap, less room for its head.
int room(int megabytes)
{
    return std::min(megabytes * MB, int(SoapReplyBounds::MaxReplyBytes) - 64 * 1024) - 1024;
}

QByteArray n(int i) { return QByteArray::number(i); }

// References to count ids, and the values of those ids opened one in another.
void nestedIds(int count, int bytes, QByteArray &refs, QByteArray &nested)
{
    refs.reserve(bytes / 2);
    nested.reserve(bytes / 2);
    for (int i = 0; i < count; ++i) {
        refs += "<b href=\"#n" + n(i) + "\"/>";
        nested += "<a id=\"n" + n(i) + "\">";
    }
}

// ---- Hostile families ------------------------------------------------------

// The records of the shapes below, the i-th of each: a software record with
// an id, a products entry with an id, a record with ids on its numbers, and
// one referring to those.
QByteArray idRecord(int i) { return "<tavroJoxSoft id=\"r" + n(i) + "\">   </tavroJoxSoft>"; }
QByteArray productIdRecord(int i) { return "<productDTOs id=\"r" + n(i) + "\"><serialNo>S</serialNo></productDTOs>"; }
QByteArray numbersWithIds(int i)
{
    return "<tavroJoxSoft><lanId id=\"l" + n(i) + "\">1</lanId><softId id=\"s" + n(i) + "\">2</softId><versionDetailId id=\"v"
           + n(i) + "\">3</versionDetailId></tavroJoxSoft>";
}
QByteArray numbersByReference(int i)
{
    return "<tavroJoxSoft><lanId href=\"#l" + n(i) + "\"/><softId href=\"#s" + n(i) + "\"/><versionDetailId href=\"#v" + n(i)
           + "\"/></tavroJoxSoft>";
}

// The first count records of a maker.
QByteArray records(int count, QByteArray (*record)(int))
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += record(i);
    return out;
}

// Records with ids on their numbers and as many referring to them, the
// references first or last, filling bytes.
QByteArray numbersAndReferences(int bytes, bool referencesFirst)
{
    int count = 0;
    const QByteArray ids = fill(bytes / 2, numbersWithIds, &count);
    const QByteArray refs = records(count, numbersByReference);
    return softList(referencesFirst ? refs + ids : ids + refs);
}

struct Family
{
    const char *name;
    const char *what;
    bool products; // read by the products call, else by the software call
    std::function<QByteArray(int bytes)> make;
};

std::vector<Family> families()
{
    return {
        {"ids", "software records, each with an id none refers to", false,
         [](int bytes) { return softList(fill(bytes, idRecord)); }},
        {"product-ids", "products entries, each with an id", true,
         [](int bytes) { return productList(fill(bytes, productIdRecord)); }},
        {"back-references", "records with ids on their numbers, then as many referring to them", false,
         [](int bytes) { return numbersAndReferences(bytes, false); }},
        {"forward-references", "records referring to numbers that come after them", false,
         [](int bytes) { return numbersAndReferences(bytes, true); }},
        {"multiref", "products as multiRef values, a prefix each", true,
         [](int bytes) {
             int count = 0;
             const QByteArray values = fill(bytes * 3 / 4, [](int i) {
                 const QByteArray p = "ns" + n(i + 3);
                 return "<multiRef id=\"id" + n(i + 1) + "\" soapenc:root=\"0\" xsi:type=\"" + p
                        + ":ProductDTO\" xmlns:soapenc=\"" + Enc + "\" xmlns:" + p + "=\"" + Ns
                        + "\"><serialNo xsi:type=\"xsd:string\">" + n(i) + "</serialNo></multiRef>";
             }, &count);
             QByteArray refs;
             for (int i = 0; i < count; ++i)
                 refs += "<productDTOs href=\"#id" + n(i + 1) + "\"/>";
             return productList(refs, values);
         }},
        {"chain", "each value refers to the next", false,
         [](int bytes) {
             int count = 0;
             const QByteArray values = fill(bytes, [](int i) {
                 return "<multiRef id=\"c" + n(i) + "\"><x href=\"#c" + n(i + 1) + "\"/></multiRef>";
             }, &count);
             return softList("<tavroJoxSoft><x href=\"#c0\"/></tavroJoxSoft>",
                             values + "<multiRef id=\"c" + n(count) + "\"/>");
         }},
        {"doubling", "each value refers to the next twice", false,
         [](int bytes) {
             int count = 0;
             const QByteArray values = fill(bytes, [](int i) {
                 return "<multiRef id=\"c" + n(i) + "\"><x href=\"#c" + n(i + 1) + "\"/><x href=\"#c" + n(i + 1)
                        + "\"/></multiRef>";
             }, &count);
             return softList("<tavroJoxSoft><x href=\"#c0\"/></tavroJoxSoft>",
                             values + "<multiRef id=\"c" + n(count) + "\"/>");
         }},
        {"shared-text", "every record refers to one text of half the reply", false,
         [](int bytes) {
             const QByteArray text = QByteArray(bytes / 2, 'D');
             return softList("<tavroJoxSoft><softExplain id=\"d\">" + text + "</softExplain></tavroJoxSoft>"
                             + fill(bytes / 2, [](int) {
                                   return QByteArray("<tavroJoxSoft><softExplain href=\"#d\"/></tavroJoxSoft>");
                               }));
         }},
        {"attribute-names", "a new attribute name on every element", false,
         [](int bytes) { return softList(fill(bytes, [](int i) { return "<x a" + n(i) + "=\"\"/>"; })); }},
        {"attributes-on-one", "every attribute on one element", false,
         [](int bytes) {
             return softList("<x " + fill(bytes, [](int i) { return "a" + n(i) + "=\"\" "; }) + "/>");
         }},
        {"declarations", "a new prefix on every element", false,
         [](int bytes) {
             return softList(fill(bytes, [](int i) { return "<p" + n(i) + ":x xmlns:p" + n(i) + "=\"urn:x\"/>"; }));
         }},
        {"nested-declarations", "2 000 nested prefixes, then elements of the outermost", false,
         [](int bytes) {
             QByteArray open, close;
             for (int i = 0; i < 2000; ++i) {
                 open += "<a xmlns:p" + n(i) + "=\"urn:x" + n(i % 20) + "\">";
                 close += "</a>";
             }
             return softList(open + fill(bytes - 2 * open.size(), [](int) { return QByteArray("<p0:x/>"); }) + close);
         }},
        {"namespaces", "as many namespaces as a reply may declare, each used all over", false,
         [](int bytes) {
             QByteArray declarations;
             for (int i = 0; i < 28; ++i)
                 declarations += " xmlns:q" + n(i) + "=\"urn:q" + n(i) + "\"";
             return softList("<y" + declarations + ">"
                             + fill(bytes, [](int i) { return "<q" + n(i % 28) + ":x/>"; }) + "</y>");
         }},
        {"nesting", "elements in one another, as deep as the reply allows", false,
         [](int bytes) {
             const int levels = bytes / 7;
             return softList(QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels));
         }},
        {"mix", "ids, references, prefixes and attribute names together", false,
         [](int bytes) {
             int count = 0;
             const QByteArray values = fill(bytes * 3 / 5, [](int i) {
                 return "<multiRef id=\"m" + n(i) + "\" b" + n(i) + "=\"\" xmlns:k" + n(i) + "=\"urn:k\"><k" + n(i)
                        + ":softName href=\"#m" + n(i + 1) + "\"/></multiRef>";
             }, &count);
             QByteArray refs;
             for (int i = 0; i < count; ++i)
                 refs += "<tavroJoxSoft><softName href=\"#m" + n(i) + "\"/></tavroJoxSoft>";
             return softList(refs, values + "<multiRef id=\"m" + n(count) + "\">end</multiRef>");
         }},
        {"long-id-copies", "entries referring to a value of 40 references to an id of 100 000 bytes", true,
         [](int bytes) {
             // The 40 references to the long id take 4 MB: at a smaller room,
             // as many as half the room holds.
             const QByteArray id(100000, 'L');
             const QByteArray reference = "<serialNo href=\"#" + id + "\"/>";
             const int references = std::max(1, std::min(40, bytes / 2 / int(reference.size())));
             const QByteArray values = "<multiRef id=\"v\">" + reference.repeated(references) + "</multiRef><multiRef id=\""
                                       + id + "\">98761234</multiRef>";
             return productList(fill(bytes - values.size(), [](int) { return QByteArray("<productDTOs href=\"#v\"/>"); }),
                                values);
         }},
        {"alike-ids", "entries referring to a value of references to 20 ids of 20 000 bytes alike but for their last bytes",
         true,
         [](int bytes) {
             QByteArray ids, refs;
             for (int i = 0; i < 20; ++i) {
                 const QByteArray id = QByteArray(20000 - 2, 'k') + QByteArray::number(i).rightJustified(2, '0');
                 ids += "<multiRef id=\"" + id + "\">9876" + n(i) + "</multiRef>";
                 refs += "<serialNo href=\"#" + id + "\"/>";
             }
             const QByteArray values = "<multiRef id=\"v\">" + refs + "</multiRef>" + ids;
             return productList(fill(bytes - values.size(), [](int) { return QByteArray("<productDTOs href=\"#v\"/>"); }),
                                values);
         }},
        {"long-prefix", "a first prefix of 1 100 characters for the service's namespace, on every element", false,
         [](int bytes) {
             const QByteArray prefix(1100, 'p');
             const QByteArray declaration = " xmlns:" + prefix + "=\"" + Ns + "\"";
             const QByteArray element = "<" + prefix + ":x/>";
             return softList(fill(bytes - declaration.size(), [&element](int) { return element; }))
                 .replace("<soapenv:Envelope", "<soapenv:Envelope" + declaration);
         }},
    };
}

// ---- Shapes that cost the normal form itself -------------------------------

// TavroDiag's software and products calls (the products call the sign-in's,
// AccountService::registeredProducts) and its login (AccountService::
// userLogin); the library's products call and login.
enum class Reader { Software, Products, LibraryProducts, Login, LibraryLogin };

const char *readerName(Reader r)
{
    switch (r) {
    case Reader::Software: return "software";
    case Reader::Products: return "products";
    case Reader::LibraryProducts: return "library";
    case Reader::Login: return "login";
    case Reader::LibraryLogin: return "library-login";
    }
    return "";
}

QByteArray library(QByteArray reply)
{
    return reply.replace("ns1:", "tavro:").replace("xmlns:ns1", "xmlns:tavro");
}

// A list for the reader: its records, and values after the response (for a
// login, its result with the records after its members).
QByteArray listFor(Reader reader, const QByteArray &records, const QByteArray &after = QByteArray())
{
    switch (reader) {
    case Reader::Software: return softList(records, after);
    case Reader::Products: return productList(records, after);
    case Reader::LibraryProducts: return library(productList(records, after));
    case Reader::Login:
        return response("userLogin", "<return><code>0</code><cc>1</cc><token>tok</token>" + records + "</return>", after);
    case Reader::LibraryLogin:
        return library(response("userLogin", "<return><code>0</code><cc>1</cc><token>tok</token>" + records
                                                 + "</return>", after));
    }
    return QByteArray();
}

// A record of the reader's list, with attributes and content of its own (for
// a login, an element its result does not know).
QByteArray recordFor(Reader reader, const QByteArray &attributes, const QByteArray &content = QByteArray())
{
    if (reader == Reader::Software)
        return "<tavroJoxSoft" + attributes + ">" + content + "</tavroJoxSoft>";
    if (reader == Reader::Login || reader == Reader::LibraryLogin)
        return "<x" + attributes + ">" + content + "</x>";
    return "<productDTOs" + attributes + "><serialNo>98651234</serialNo>" + content + "</productDTOs>";
}

// A text member the reader takes, with this content: a software record's
// name, a product's serial number, a login's token (in place of its own).
QByteArray textMemberFor(Reader reader, const QByteArray &content)
{
    switch (reader) {
    case Reader::Software: return "<tavroJoxSoft><softName>" + content + "</softName></tavroJoxSoft>";
    case Reader::Products:
    case Reader::LibraryProducts: return "<productDTOs><serialNo>" + content + "</serialNo></productDTOs>";
    case Reader::Login:
    case Reader::LibraryLogin: break;
    }
    return "<token>" + content + "</token>";
}

QByteArray textListFor(Reader reader, const QByteArray &content, const QByteArray &after = QByteArray())
{
    const QByteArray member = textMemberFor(reader, content);
    if (reader != Reader::Login && reader != Reader::LibraryLogin)
        return listFor(reader, member, after);
    const QByteArray reply = response("userLogin", "<return><code>0</code><cc>1</cc>" + member + "</return>", after);
    return reader == Reader::Login ? reply : library(reply);
}

// 2^15 keys of 240 bytes that libstdc++'s std::hash sends to one value.
const std::vector<std::string> &collidingKeys()
{
    static const std::vector<std::string> keys = StdHashCollisions::keys(15, StdHashCollisions::markup());
    return keys;
}

// Texts referring each to one of values nested in one another, with a long
// attribute innermost: each value's content, as it came, holds all those
// inside it and the attribute, where the form writes each copy in a few
// bytes. lead opens each value's text.
QByteArray nestedKeptTexts(int bytes, Reader reader, const QByteArray &lead)
{
    const int count = std::max(1, bytes / 1000);
    const int junk = std::max(0, bytes - count * (110 + lead.size()) - 4096);
    QByteArray refs, open, close;
    for (int i = 0; i < count; ++i) {
        const QByteArray ref = "href=\"#d" + n(i) + "\"";
        refs += reader == Reader::Software ? recordFor(reader, QByteArray(), "<softName " + ref + "/>")
                                           : recordFor(reader, QByteArray())
                                                 .replace("<serialNo>98651234</serialNo>", "<serialNo " + ref + "/>");
        open += "<v id=\"d" + n(i) + "\">" + lead + "t<a href=\"#none\">";
        close += "</a></v>";
    }
    return listFor(reader, refs,
                   "<multiRef>" + open + "<j z=\"" + QByteArray(junk, 'j') + "\"/>" + close + "</multiRef>");
}

struct FormFamily
{
    const char *name;
    const char *what;
    std::function<QByteArray(int bytes, Reader reader)> make;
};

std::vector<FormFamily> formFamilies()
{
    return {
        {"value-of-amp", "a record with one attribute value of &amp; filling the reply (well formed: read)",
         [](int bytes, Reader reader) {
             const QByteArray shell = listFor(reader, recordFor(reader, " note=\"\""));
             return listFor(reader, recordFor(reader, " note=\"" + QByteArray("&amp;").repeated((bytes - shell.size()) / 5)
                                                          + "\""));
         }},
        {"value-of-empty-refs", "a record with one attribute value of &; filling the reply",
         [](int bytes, Reader reader) {
             const QByteArray shell = listFor(reader, recordFor(reader, " note=\"\""));
             return listFor(reader,
                            recordFor(reader, " note=\"" + QByteArray("&;").repeated((bytes - shell.size()) / 2) + "\""));
         }},
        {"value-of-unknown-names", "a record with one attribute value of &q; filling the reply",
         [](int bytes, Reader reader) {
             const QByteArray shell = listFor(reader, recordFor(reader, " note=\"\""));
             return listFor(reader,
                            recordFor(reader, " note=\"" + QByteArray("&q;").repeated((bytes - shell.size()) / 3) + "\""));
         }},
        {"value-of-last-names", "a record with one attribute value of &yuml; (the runtime's last name) filling the reply",
         [](int bytes, Reader reader) {
             const QByteArray shell = listFor(reader, recordFor(reader, " note=\"\""));
             return listFor(reader, recordFor(reader, " note=\"" + QByteArray("&yuml;").repeated((bytes - shell.size()) / 6)
                                                          + "\""));
         }},
        {"nested-ids-referred", "ids nested in one value, each referred to once from an element the call does not read",
         [](int bytes, Reader reader) {
             const int count = bytes / 40;
             QByteArray refs, nested;
             nestedIds(count, bytes, refs, nested);
             nested += QByteArray("</a>").repeated(count);
             return listFor(reader, recordFor(reader, QByteArray(), "<note>" + refs + "</note>"),
                            "<multiRef id=\"v\">" + nested + "</multiRef>");
         }},
        {"nested-kept-texts", "texts referring each to one of values nested in one another, a long attribute innermost",
         [](int bytes, Reader reader) { return nestedKeptTexts(bytes, reader, QByteArray()); }},
        {"nested-kept-cut", "the same, each value's text cut at once by a reference to 0",
         [](int bytes, Reader reader) { return nestedKeptTexts(bytes, reader, "&#0;"); }},
        {"many-kept-texts", "records whose text is markup the form writes otherwise, each read as it came",
         [](int bytes, Reader reader) {
             const QByteArray text = "t<a id=\"q\"/>";
             const QByteArray record = reader == Reader::Software
                                           ? recordFor(reader, QByteArray(), "<softName>" + text + "</softName>")
                                           : recordFor(reader, QByteArray())
                                                 .replace("98651234", text);
             return listFor(reader, fill(bytes - 1024, [&record](int) { return record; }));
         }},
        {"deep-kept-texts", "a record's text of markup nested as deep as the reply allows, each level written otherwise",
         [](int bytes, Reader reader) {
             const QByteArray open = "t<a xmlns:z=\"urn:z\">";
             const int levels = (bytes - 2048) / (open.size() + 4);
             const QByteArray text = open.repeated(levels) + QByteArray("</a>").repeated(levels);
             return listFor(reader, reader == Reader::Software
                                        ? recordFor(reader, QByteArray(), "<softName>" + text + "</softName>")
                                        : recordFor(reader, QByteArray()).replace("98651234", text));
         }},
        {"deep-record", "a record holding elements nested in one another, as deep as the reply allows",
         [](int bytes, Reader reader) {
             const int levels = (bytes - 2048) / 7;
             return listFor(reader, recordFor(reader, QByteArray(),
                                              QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels)));
         }},
        {"nested-ids-empties", "ids nested in one value, each referred to once, empty elements filling the innermost",
         [](int bytes, Reader reader) {
             const int count = bytes * 127 / 8400 / 1000 * 1000;
             QByteArray refs, nested;
             nestedIds(count, bytes, refs, nested);
             const QByteArray shell = listFor(reader, recordFor(reader, QByteArray(), "<note>" + refs + "</note>"),
                                              "<multiRef id=\"v\">" + nested + QByteArray("</a>").repeated(count)
                                                  + "</multiRef>");
             const int empties = std::max(0, (bytes - 1024 - shell.size()) / 4);
             nested += QByteArray("<e/>").repeated(empties) + QByteArray("</a>").repeated(count);
             return listFor(reader, recordFor(reader, QByteArray(), "<note>" + refs + "</note>"),
                            "<multiRef id=\"v\">" + nested + "</multiRef>");
         }},
        {"near-equal-ids", "references to ids alike but for their last bytes, each value referred to many times",
         [](int bytes, Reader reader) {
             const QByteArray stem(12, 'k');
             QByteArray values;
             for (int i = 0; i < 100; ++i)
                 values += "<multiRef id=\"" + stem + n(100 + i) + "\">" + QByteArray(40, 'v') + "</multiRef>";
             const QByteArray refs = fill(bytes - values.size() - 2048, [&stem](int i) {
                 return "<b href=\"#" + stem + n(100 + i % 100) + "\"/>";
             });
             return listFor(reader, recordFor(reader, QByteArray(), "<note>" + refs + "</note>"), values);
         }},
        {"colliding-ids", "records with ids of one std::hash value",
         [](int bytes, Reader reader) {
             const auto &keys = collidingKeys();
             QByteArray records;
             for (std::size_t i = 0; i < keys.size(); ++i) {
                 const QByteArray record = recordFor(reader, " id=\"" + QByteArray::fromStdString(keys[i]) + "\"");
                 if (records.size() + record.size() > bytes)
                     break;
                 records += record;
             }
             return listFor(reader, records);
         }},
        {"colliding-prefixes", "prefixes of one std::hash value, 1 024 declared on each of nested elements",
         [](int bytes, Reader reader) {
             const auto &keys = collidingKeys();
             QByteArray open;
             int levels = 0;
             for (std::size_t i = 0; i < keys.size();) {
                 QByteArray tag = "<a";
                 for (int j = 0; j < 1024 && i < keys.size(); ++j, ++i)
                     tag += " xmlns:" + QByteArray::fromStdString(keys[i]) + "=\"urn:x\"";
                 tag += ">";
                 if (open.size() + tag.size() + 4 * (levels + 1) > bytes)
                     break;
                 open += tag;
                 ++levels;
             }
             return listFor(reader, recordFor(reader, QByteArray(), "<note>" + open + QByteArray("</a>").repeated(levels)
                                                                        + "</note>"));
         }},
    };
}

// ---- Shapes that cost the runtime's reading of the form -------------------

// A value of piece repeated after the response, as an attribute's value or
// as its text, and elements referring to it in a record of the reader's,
// their copies some four fifths of what the reply may make (8 times it and
// 16 MiB): the form copies the value to each, and the runtime reads each
// copy, where the runtime alone reads it once.
QByteArray valueReferred(int bytes, Reader reader, const QByteArray &piece, bool attribute)
{
    const QByteArray reference = "<x href=\"#v\"/>";
    const double budget = 8.0 * bytes + 16.0 * MB;
    const int references = std::max(1, int(0.8 * budget / bytes));
    const QByteArray shell = listFor(reader, recordFor(reader, QByteArray(), reference.repeated(references)),
                                     "<multiRef id=\"v\" note=\"\">t</multiRef>");
    const int count = std::max(1, (bytes - shell.size()) / int(piece.size()));
    const QByteArray value = attribute ? "<multiRef id=\"v\" note=\"" + piece.repeated(count) + "\">t</multiRef>"
                                       : "<multiRef id=\"v\">" + piece.repeated(count) + "</multiRef>";
    return listFor(reader, recordFor(reader, QByteArray(), reference.repeated(references)), value);
}

// A value of empty elements no member takes, referred to by the reader's
// own records (a login: its result, then elements it does not know): the
// runtime reads each copy's elements through the record's members, where
// the runtime alone reads the value once. The value a quarter of the reply,
// referred to by 16 records (a few places); or, with most, a 64th of it,
// referred to by as many as the form's allowance of work pays for at its
// prices. BENCH_REFERENCES sets their number.
QByteArray recordsReferred(int bytes, Reader reader, const QByteArray &piece, bool most)
{
    const bool login = reader == Reader::Login || reader == Reader::LibraryLogin;
    const QByteArray entry = reader == Reader::Software ? "tavroJoxSoft" : login ? "x" : "productDTOs";
    const int count = std::max(1, bytes / (most ? 64 : 4) / int(piece.size()));
    const double allowance = double(SoapReplyForm::WorkFactor) * bytes + double(SoapReplyForm::WorkBase);
    const double copy = double(count) * double(SoapReplyForm::elementPrice(16) + piece.size() + 1);
    const char *fixed = std::getenv("BENCH_REFERENCES");
    const int references = fixed ? std::atoi(fixed) : most ? std::max(1, int(0.9 * (allowance - 5.0 * bytes) / copy)) : 16;
    const QByteArray refs = QByteArray("<" + entry + " href=\"#v\"/>").repeated(references);
    const auto make = [&](const QByteArray &value) {
        const QByteArray multiRef = "<multiRef id=\"v\">" + value + "</multiRef>";
        if (!login)
            return listFor(reader, refs, multiRef);
        const QByteArray reply = response("userLogin", "<return href=\"#v\"/>" + refs, multiRef);
        return reader == Reader::Login ? reply : library(reply);
    };
    QByteArray reply = make(piece.repeated(count));
    if (reply.size() < bytes)
        reply.replace("</multiRef>", "</multiRef><p>" + QByteArray(bytes - reply.size() - 7, 'p') + "</p>");
    return reply;
}

// HTML as a message carries it: markup the form writes otherwise (<br />)
// and HTML's named references, some of them past the runtime's table.
// BENCH_HTML gives another paragraph.
QByteArray html(int bytes)
{
    const char *other = std::getenv("BENCH_HTML");
    const QByteArray paragraph = other ? QByteArray(other)
                                       : "Bienvenue&nbsp;chez Tavro &mdash; votre compte a &eacute;t&eacute; <b>activ"
                                         "&eacute;</b>.<br />Merci&nbsp;! Les mises &agrave; jour sont pr&ecirc;tes."
                                         "<br />\n";
    return paragraph.repeated(std::max(1, bytes / int(paragraph.size())));
}

// The text member the reader takes (a login: its message), written by
// member(name): its record around it.
QByteArray textMemberAs(Reader reader, const std::function<QByteArray(const QByteArray &)> &member,
                        const QByteArray &after = QByteArray())
{
    switch (reader) {
    case Reader::Software: return listFor(reader, "<tavroJoxSoft>" + member("softName") + "</tavroJoxSoft>", after);
    case Reader::Products:
    case Reader::LibraryProducts:
        return listFor(reader, "<productDTOs>" + member("serialNo") + "</productDTOs>", after);
    case Reader::Login:
    case Reader::LibraryLogin: break;
    }
    const QByteArray reply = response("userLogin", "<return><code>0</code>" + member("message") + "<cc>1</cc><token>tok"
                                                       "</token></return>", after);
    return reader == Reader::Login ? reply : library(reply);
}

// An HTML text the reader takes, as a value referred to by the member
// (BENCH_REFERENCES times, default once), or inline with an id that more
// elements after it refer to (inline), filling the reply.
QByteArray htmlReferred(int bytes, Reader reader, bool inline_)
{
    const char *fixed = std::getenv("BENCH_REFERENCES");
    const int references = fixed ? std::max(1, std::atoi(fixed)) : inline_ ? 2 : 1;
    const auto make = [&](const QByteArray &text) {
        if (inline_)
            return textMemberAs(reader, [&](const QByteArray &name) {
                return "<" + name + " id=\"m\">" + text + "</" + name + ">"
                       + QByteArray("<x href=\"#m\"/>").repeated(references);
            });
        return textMemberAs(
            reader,
            [&](const QByteArray &name) { return QByteArray("<" + name + " href=\"#m\"/>").repeated(references); },
            "<multiRef id=\"m\">" + text + "</multiRef>");
    };
    return make(html(bytes - make(QByteArray()).size()));
}

// A reply that makes the runtime's list of attribute names long and carries
// a mark (one element with an id), then a first record of the reader's of
// empty elements placed before its members (a login: its result), each
// offered to every member not yet taken; with copies, records (a login:
// elements) referring to a value of empty elements an eighth of the reply
// (1 000 KB at 8 MB), BENCH_REFERENCES of them, 5 by default; with most, a
// 64th of the reply referred to by as many as the form's allowance of work
// pays for at its prices.
QByteArray markedLongList(int bytes, Reader reader, bool copies, bool most = false)
{
    const bool login = reader == Reader::Login || reader == Reader::LibraryLogin;
    const QByteArray entry = reader == Reader::Software ? "tavroJoxSoft" : login ? "x" : "productDTOs";
    QByteArray names, declarations;
    for (int i = 0; i < 64; ++i)
        names += " n" + n(i) + "=\"\"";
    for (int i = 0; i < 28; ++i)
        declarations += " xmlns:q" + n(i) + "=\"urn:q" + n(i) + "\"";
    const QByteArray marked = "<q0:m id=\"i\"" + names + "/>";
    const char *fixed = std::getenv("BENCH_REFERENCES");
    const int valueBytes = copies ? bytes / (most ? 64 : 8) : 0;
    // The names the form gives the runtime's list here: 32 declarations, 64
    // names, those it reads and the marks; each element of the reply pays
    // for them too.
    const std::size_t listNames = 32 + 64 + 19;
    const double allowance = double(SoapReplyForm::WorkFactor) * bytes + double(SoapReplyForm::WorkBase);
    const double own = double(bytes / 4) * double(SoapReplyForm::listPrice(listNames));
    const double copy = double(valueBytes / 4) * double(SoapReplyForm::elementPrice(listNames) + 5);
    const int references = !copies ? 0
                           : fixed ? std::atoi(fixed)
                           : most  ? std::max(1, int(0.9 * (allowance - own - 5.0 * bytes) / copy))
                                   : 5;
    const QByteArray refs = QByteArray("<" + entry + " href=\"#v\"/>").repeated(references);
    const QByteArray value = copies ? "<multiRef id=\"v\">" + QByteArray("<a/>").repeated(valueBytes / 4) + "</multiRef>"
                                    : QByteArray();
    const auto make = [&](const QByteArray &empties) {
        const QByteArray first = login ? empties + "<code>0</code><cc>1</cc><token>tok</token>"
                                 : reader == Reader::Software ? "<tavroJoxSoft>" + empties + "<softName>s</softName></tavroJoxSoft>"
                                                              : "<productDTOs>" + empties + "<serialNo>98651234</serialNo></productDTOs>";
        QByteArray reply = login ? response("userLogin", "<return>" + first + "</return>" + refs + marked, value)
                                 : listFor(reader, first + refs + marked, value);
        if (reader == Reader::LibraryProducts || reader == Reader::LibraryLogin)
            reply = library(reply);
        return reply.replace("<soapenv:Body>", "<soapenv:Body" + declarations + ">");
    };
    return make(QByteArray("<a/>").repeated(std::max(0, (bytes - make(QByteArray()).size()) / 4)));
}

// One prefix of the reply's bound anew to each of 26 namespaces the
// runtime takes for the encoding's (its pattern), with the names it reads
// there and three more: the runtime alone's list of attributes stays short
// (xmlns:e, e:arrayType, ...), the form's holds each name under each
// namespace's prefix. Then a mark, and a first record of empty elements
// before its members; with copies, records (a login: elements) referring to
// a value of empty elements, as many as the allowance pays for
// (BENCH_REFERENCES sets their number).
QByteArray reboundPrefix(int bytes, Reader reader, bool copies)
{
    const bool login = reader == Reader::Login || reader == Reader::LibraryLogin;
    const int uris = 26;
    QByteArray prelude = "<m id=\"i\"/>";
    for (int k = 0; k < uris; ++k)
        prelude += "<a xmlns:e=\"http://www.w3.org/" + n(k) + "/soap-encoding\" e:arrayType=\"x\" e:itemType=\"x\""
                   " e:offset=\"\" e:position=\"\" e:arraySize=\"\" e:z0=\"\" e:z1=\"\" e:z2=\"\"/>";
    const QByteArray lastUri = "http://www.w3.org/" + n(uris - 1) + "/soap-encoding";
    const int valueBytes = copies ? bytes / 32 : 0;
    const int listNames = 3 + 4 * 9 + uris * 9; // at most: declarations, names read and others, marks
    const double allowance = double(SoapReplyForm::WorkFactor) * bytes + double(SoapReplyForm::WorkBase);
    const double own = double(bytes / 4) * double(SoapReplyForm::listPrice(listNames) + 5);
    const double copy = double(valueBytes / 4) * double(SoapReplyForm::elementPrice(listNames) + 5);
    const char *fixed = std::getenv("BENCH_REFERENCES");
    const int references = !copies ? 0 : fixed ? std::atoi(fixed) : std::max(1, int(0.9 * (allowance - own) / copy));
    const QByteArray entry = reader == Reader::Software ? "tavroJoxSoft" : login ? "x" : "productDTOs";
    const QByteArray refs = QByteArray("<" + entry + " href=\"#v\"/>").repeated(references);
    const QByteArray value = copies ? "<multiRef id=\"v\">" + QByteArray("<a/>").repeated(valueBytes / 4) + "</multiRef>"
                                    : QByteArray();
    const auto make = [&](const QByteArray &empties) {
        const QByteArray body = prelude + empties;
        const QByteArray first =
            login ? body + "<code>0</code><cc>1</cc><token>tok</token>"
            : reader == Reader::Software
                ? "<tavroJoxSoft xmlns:f=\"" + lastUri + "\">" + body + "<softName>s</softName></tavroJoxSoft>"
                : "<productDTOs xmlns:f=\"" + lastUri + "\">" + body + "<serialNo>98651234</serialNo></productDTOs>";
        QByteArray reply = login ? response("userLogin", "<return xmlns:f=\"" + lastUri + "\">" + first + "</return>" + refs,
                                            value)
                                 : listFor(reader, first + refs, value);
        if (reader == Reader::LibraryProducts || reader == Reader::LibraryLogin)
            reply = library(reply);
        return reply;
    };
    return make(QByteArray("<a/>").repeated(std::max(0, (bytes - make(QByteArray()).size()) / 4)));
}

std::vector<FormFamily> runtimeFamilies()
{
    return {
        {"rebound-prefix", "one prefix bound anew to 26 namespaces of the encoding's pattern, a mark, then a first"
                           " record of empty elements",
         [](int bytes, Reader reader) { return reboundPrefix(bytes, reader, false); }},
        {"rebound-prefix-most", "the same, and records referring to a value of empty elements, as many as the"
                                " allowance pays for",
         [](int bytes, Reader reader) { return reboundPrefix(bytes, reader, true); }},
        {"marked-long-list", "a mark, 64 attribute names and 28 namespaces, a first record of empty elements before its"
                             " members",
         [](int bytes, Reader reader) { return markedLongList(bytes, reader, false); }},
        {"marked-long-list-referred", "the same, and 5 records referring to a value of empty elements an eighth of the"
                                      " reply",
         [](int bytes, Reader reader) { return markedLongList(bytes, reader, true); }},
        {"marked-long-list-most", "the same, a value a 64th of the reply referred to by as many as the allowance pays"
                                  " for",
         [](int bytes, Reader reader) { return markedLongList(bytes, reader, true, true); }},
        {"attribute-of-names-referred", "a value whose attribute is &q; repeated, referred to by half the reply",
         [](int bytes, Reader reader) { return valueReferred(bytes, reader, "&q;", true); }},
        {"text-of-names-referred", "a value whose text is &q; repeated, referred to by half the reply",
         [](int bytes, Reader reader) { return valueReferred(bytes, reader, "&q;", false); }},
        {"kept-text-of-empty-refs", "a text member the call reads, its markup written otherwise by the form, then &;"
                                    " filling the reply",
         [](int bytes, Reader reader) {
             const QByteArray shell = textListFor(reader, "x<b id=\"i\"/>");
             return textListFor(reader, "x<b id=\"i\"/>" + QByteArray("&;").repeated((bytes - shell.size()) / 2));
         }},
        {"kept-text-of-names", "a text member the call reads, its markup written otherwise by the form, then &q;"
                               " filling the reply",
         [](int bytes, Reader reader) {
             const QByteArray shell = textListFor(reader, "x<b id=\"i\"/>");
             return textListFor(reader, "x<b id=\"i\"/>" + QByteArray("&q;").repeated((bytes - shell.size()) / 3));
         }},
        {"elements-referred", "a value of empty elements no member takes, referred to by 16 of the reader's records",
         [](int bytes, Reader reader) { return recordsReferred(bytes, reader, "<a/>", false); }},
        {"elements-referred-most", "the same, referred to by as many records as the form's allowance pays for",
         [](int bytes, Reader reader) { return recordsReferred(bytes, reader, "<a/>", true); }},
        {"elements-in-a-record", "a record of empty elements no member takes (a login: its result)",
         [](int bytes, Reader reader) {
             const auto make = [reader](const QByteArray &content) {
                 if (reader != Reader::Login && reader != Reader::LibraryLogin)
                     return listFor(reader, recordFor(reader, QByteArray(), content));
                 const QByteArray reply = response("userLogin", "<return><code>0</code>" + content + "</return>");
                 return reader == Reader::Login ? reply : library(reply);
             };
             return make(QByteArray("<a/>").repeated((bytes - make(QByteArray()).size()) / 4));
         }},
        {"text-in-a-record", "a record's text member of plain bytes (a login: its token)",
         [](int bytes, Reader reader) {
             const QByteArray shell = textListFor(reader, QByteArray());
             return textListFor(reader, QByteArray(bytes - shell.size(), 't'));
         }},
        {"html-referred", "an HTML text the call takes, a value the member refers to (BENCH_REFERENCES times)",
         [](int bytes, Reader reader) { return htmlReferred(bytes, reader, false); }},
        {"html-inline-referred", "an HTML text the call takes, inline with an id two more elements refer to",
         [](int bytes, Reader reader) { return htmlReferred(bytes, reader, true); }},
        {"attribute-of-empty-refs", "an attribute value of &; filling the reply, on a record (a login: its own element)",
         [](int bytes, Reader reader) {
             const QByteArray shell = listFor(reader, recordFor(reader, " note=\"\""));
             return listFor(reader,
                            recordFor(reader, " note=\"" + QByteArray("&;").repeated((bytes - shell.size()) / 2) + "\""));
         }},
    };
}

// ---- Real replies ----------------------------------------------------------

QByteArray product(int i)
{
    return "<pdtState xsi:type=\"xsd:int\">1</pdtState><productConfigName xsi:type=\"xsd:string\">Standard"
           "</productConfigName><serialNo xsi:type=\"xsd:string\">98651234" + n(100000 + i)
           + "</serialNo><venderName xsi:type=\"xsd:string\">Tavro</venderName>";
}

// A software record of full size: about 5.9 KB, most of it release notes.
QByteArray software(int i)
{
    return "<diagVehicleType xsi:type=\"xsd:string\">Car</diagVehicleType><fileSize xsi:type=\"xsd:int\">123456"
           "</fileSize><freeUseEndTime xsi:type=\"xsd:string\">2030-01-01 00:00:00</freeUseEndTime>"
           "<lanId xsi:type=\"xsd:int\">1001</lanId><purchased xsi:type=\"xsd:int\">1</purchased>"
           "<serverCurrentTime xsi:type=\"xsd:string\">2026-12-15 09:00:00</serverCurrentTime>"
           "<softApplicableArea xsi:type=\"xsd:string\">Europe</softApplicableArea>"
           "<softExplain xsi:type=\"xsd:string\">" + QByteArray("Fixes and new vehicles. ").repeated(209)
           + "</softExplain><softId xsi:type=\"xsd:int\">" + n(i) + "</softId><softName xsi:type=\"xsd:string\">Soft "
           + n(i) + "</softName><softPackageID xsi:type=\"xsd:string\">PKG_" + n(i)
           + "</softPackageID><softUpdateTime xsi:type=\"xsd:string\">2026-12-01 10:00:00</softUpdateTime>"
           "<versionDetailId xsi:type=\"xsd:int\">" + n(i) + "</versionDetailId><versionNo xsi:type=\"xsd:string\">"
           "V1.00</versionNo>";
}

// Entries inline, each declaring a prefix of its own for its type.
QByteArray inlineList(const QByteArray &op, const QByteArray &result, const QByteArray &holder,
                      const QByteArray &entry, const QByteArray &type, int count, QByteArray (*fields)(int))
{
    QByteArray list;
    for (int i = 0; i < count; ++i) {
        const QByteArray p = "ns" + n(i + 3);
        list += "<" + entry + " xsi:type=\"" + p + ":" + type + "\" xmlns:" + p + "=\"" + Ns + "\">" + fields(i)
                + "</" + entry + ">";
    }
    if (!holder.isEmpty())
        list = "<" + holder + ">" + list + "</" + holder + ">";
    return response(op, "<return xsi:type=\"ns2:" + result + "\" xmlns:ns2=\"" + Ns
                            + "\"><code xsi:type=\"xsd:string\">0</code>" + list + "</return>");
}

// The same as multi-reference values after the response, referred to by
// href, as SOAP 1.1 servers write them.
QByteArray multiRefList(const QByteArray &op, const QByteArray &result, const QByteArray &holder,
                        const QByteArray &entry, const QByteArray &type, int count, QByteArray (*fields)(int))
{
    QByteArray refs, values;
    for (int i = 0; i < count; ++i) {
        const QByteArray id = "id" + n(i + 1);
        const QByteArray p = "ns" + n(i + 3);
        refs += "<" + entry + " href=\"#" + id + "\"/>";
        values += "<multiRef id=\"" + id + "\" soapenc:root=\"0\" soapenv:encodingStyle=\"" + Enc + "\" xsi:type=\""
                  + p + ":" + type + "\" xmlns:soapenc=\"" + Enc + "\" xmlns:" + p + "=\"" + Ns + "\">" + fields(i)
                  + "</multiRef>";
    }
    if (!holder.isEmpty())
        refs = "<" + holder + ">" + refs + "</" + holder + ">";
    return response(op, "<return href=\"#id0\"/>",
                    "<multiRef id=\"id0\" soapenc:root=\"0\" soapenv:encodingStyle=\"" + Enc + "\" xsi:type=\"ns2:"
                        + result + "\" xmlns:soapenc=\"" + Enc + "\" xmlns:ns2=\"" + Ns
                        + "\"><code xsi:type=\"xsd:string\">0</code>" + refs + "</multiRef>" + values);
}

struct Real
{
    const char *name;
    Reader reader;
    int entries;
    std::function<QByteArray()> make;
};

std::vector<Real> reals()
{
    return {
        {"software-prefixed", Reader::Software, 1400,
         [] { return inlineList("queryLatestPublicSofts", "TavroJoxSoftListResult", "tavroJoxSoftList", "tavroJoxSoft",
                                "TavroJoxSoft", 1400, software); }},
        {"software-multiref", Reader::Software, 1370,
         [] { return multiRefList("queryLatestPublicSofts", "TavroJoxSoftListResult", "tavroJoxSoftList",
                                  "tavroJoxSoft", "TavroJoxSoft", 1370, software); }},
        {"products-prefixed-300", Reader::Products, 300,
         [] { return inlineList("getRegisteredProductsForJox", "ProductDTOResult", "", "productDTOs", "ProductDTO", 300,
                                product); }},
        {"products-multiref-4000", Reader::Products, 4000,
         [] { return multiRefList("getRegisteredProductsForJox", "ProductDTOResult", "", "productDTOs", "ProductDTO",
                                  4000, product); }},
        {"serials-135000", Reader::Products, 135000,
         [] {
             QByteArray list;
             for (int i = 0; i < 135000; ++i)
                 list += "<productDTOs><serialNo>" + n(100000000 + i) + "</serialNo></productDTOs>";
             return productList(list);
         }},
        {"shared-serial-20000", Reader::Products, 20000,
         [] {
             QByteArray list = "<productDTOs><serialNo id=\"s\">986512340000</serialNo></productDTOs>";
             for (int i = 1; i < 20000; ++i)
                 list += "<productDTOs><serialNo href=\"#s\"/></productDTOs>";
             return productList(list);
         }},
        {"library-99999", Reader::LibraryProducts, 100000,
         [] {
             QByteArray list;
             for (int i = 0; i < 99999; ++i)
                 list += "<productDTOs><serialNo>9865" + n(10000000 + i) + "</serialNo></productDTOs>";
             list += "<productDTOs><serialNo>A1</serialNo></productDTOs>";
             return response("getRegisteredProductsForJox", "<return><code>0</code>" + list + "</return>")
                 .replace("ns1:", "tavro:")
                 .replace("xmlns:ns1", "xmlns:tavro");
         }},
    };
}

// The shapes and sizes the runtime alone took minutes for (or longer than a
// call may last).
std::vector<Real> slowForTheRuntime()
{
    const auto ids = [](int count) { return [count] { return softList(records(count, idRecord)); }; };
    const auto productIds = [](int count) { return [count] { return productList(records(count, productIdRecord)); }; };
    const auto numbers = [](int withIds, int referring) {
        return [withIds, referring] {
            return softList(records(withIds, numbersWithIds) + records(referring, numbersByReference));
        };
    };
    return {
        {"ids-20000", Reader::Software, 20000, ids(20000)},
        {"ids-40000", Reader::Software, 40000, ids(40000)},
        {"ids-180000", Reader::Software, 180000, ids(180000)},
        {"product-ids-40000", Reader::Products, 40000, productIds(40000)},
        {"product-ids-100000", Reader::Products, 100000, productIds(100000)},
        {"references-10000+10000", Reader::Software, 20000, numbers(10000, 10000)},
        {"references-40000+15000", Reader::Software, 55000, numbers(40000, 15000)},
    };
}

// ---- Calls -----------------------------------------------------------------

// Plain data: measuredCall returns it with C linkage.
struct Outcome
{
    int error;
    long long read;
};

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The one function bench/replies-vs-runtime.sh counts.
// A context of the library's code sets, as its calls make one.
struct LibraryContext
{
    struct soap soap;
    LibraryContext()
    {
        soap_init(&soap);
        soap_set_mode(&soap, SOAP_C_UTFSTRING);
        SoapReplyBounds::setTimeouts(&soap, 600, 600, 600);
    }
    ~LibraryContext()
    {
        soap_destroy(&soap);
        soap_end(&soap);
        soap_done(&soap);
    }
};

extern "C" __attribute__((noinline)) Outcome measuredCall(Reader reader)
{
    Outcome out{};
    const QString site = QStringLiteral("http://127.0.0.1");
    switch (reader) {
    case Reader::Software: {
        SoftQuery query("1", "t", "SN", site, 80, 1001);
        const SoftQuery::Result result = query.latestPublic();
        out.error = result.error;
        out.read = result.items.size();
        break;
    }
    case Reader::Products: {
        const AccountService::Products products = AccountService::registeredProducts("1", "t", "Tavro Jox", site, 80, 600);
        out.error = products.error;
        out.read = products.serials.size();
        break;
    }
    case Reader::Login: {
        const AccountService::Login login = AccountService::userLogin("u", "p", site, 80, 600);
        out.error = login.result;
        out.read = login.token.size();
        break;
    }
    case Reader::LibraryLogin: {
        LibraryContext c;
        login::tavro__userLogin request;
        login::tavro__userLoginResponse response;
        out.error = login::soap_call___tavro__userLogin(&c.soap, "http://127.0.0.1/s", nullptr, &request, &response);
        out.read = response.return_ && response.return_->token ? long(std::strlen(response.return_->token)) : 0;
        break;
    }
    case Reader::LibraryProducts: {
        LibraryContext c;
        product::tavro__getRegisteredProductsForJox request;
        product::tavro__getRegisteredProductsForJoxResponse response;
        out.error = product::soap_call___tavro__getRegisteredProductsForJox(&c.soap, "http://127.0.0.1/s", nullptr,
                                                                           &request, &response);
        out.read = response.return_ ? response.return_->__sizeproductDTOs : 0;
        break;
    }
    }
    return out;
}

// The work the normal form of the last call took, read from the call's
// bounds as its reply is closed:
// the call's context is met only through the transport hooks.
ULONG64 lastWork = 0;
ULONG64 lastWorked = 0; // the form's and the kept contents' readings'

int closeAndCount(struct soap *soap, SOAP_SOCKET socket)
{
    lastWork = SoapReplyBounds::formWork(soap);
    lastWorked = SoapReplyBudget::worked(soap);
    return MemoryReply::Detail::close(soap, socket);
}

void hookAndCount(struct soap *soap)
{
    MemoryReply::Detail::hook(soap);
    soap->fclosesocket = closeAndCount;
}

void run(const char *name, const QByteArray &body, Reader reader, const char *what)
{
    if (const char *dump = std::getenv("BENCH_REPLIES_SAVE")) {
        // Keeps the reply for a look at it: BENCH_REPLIES_SAVE=<folder>.
        const std::string path = std::string(dump) + "/" + name + "-" + std::to_string(body.size()) + ".xml";
        if (FILE *f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(body.constData(), 1, size_t(body.size()), f);
            std::fclose(f);
        }
    }
    MemoryReply::set(http(body));
    lastWork = lastWorked = 0;
    const double before = cpuSeconds();
    const Outcome out = measuredCall(reader);
    const double seconds = cpuSeconds() - before;
    const double megabytes = double(body.size()) / MB;
    std::printf("%-22s %7.2f MB  error %2d  read %7lld  cpu %7.3f s  %7.3f s/MB  work %12llu  in all %12llu%s%s\n",
                name, megabytes, out.error, out.read, seconds, seconds / megabytes, (unsigned long long)lastWork,
                (unsigned long long)lastWorked, what ? "  " : "", what ? what : "");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MemoryReply::install();
    tavrows::setCallHook(hookAndCount);
    UserCenterSoap::setCallHook(hookAndCount);
    SoftQuery::setTimeoutOverride(600);
    std::vector<std::string> args(argv + 1, argv + argc);
    auto flag = std::find(args.begin(), args.end(), "--bare");
    if (flag != args.end()) {
        MemoryReply::setBare(true);
        args.erase(flag);
    }
    const std::string what = args.empty() ? "" : args[0];
    // A size in MB, or in KB with a 'k' after it.
    const std::string sizeArg = args.size() > 1 ? args[1] : std::string();
    const int megabytes = sizeArg.empty() || sizeArg.back() == 'k' ? 0 : std::atoi(sizeArg.c_str());
    const int kilobytes = !sizeArg.empty() && sizeArg.back() == 'k' ? std::atoi(sizeArg.c_str()) : 0;
    const std::string readerArg = args.size() > 2 ? args[2] : std::string();
    if (what == "list") {
        for (const Family &f : families())
            std::printf("%-22s %s\n", f.name, f.what);
        for (const FormFamily &f : formFamilies())
            std::printf("%-22s %s (every reader)\n", f.name, f.what);
        for (const FormFamily &f : runtimeFamilies())
            std::printf("%-22s %s (every call)\n", f.name, f.what);
        for (const Real &r : reals())
            std::printf("%-22s real, %d entries\n", r.name, r.entries);
        for (const Real &r : slowForTheRuntime())
            std::printf("%-22s slow for the runtime alone, %d entries\n", r.name, r.entries);
        return 0;
    }
    bool found = false;
    for (const Family &f : families()) {
        if (!what.empty() && what != f.name)
            continue;
        found = true;
        for (const int size : {1, 2, 8}) {
            if (megabytes && size != megabytes)
                continue;
            run(f.name, f.make(room(size)), f.products ? Reader::Products : Reader::Software, nullptr);
        }
    }
    for (const FormFamily &f : formFamilies()) {
        if (what != "form" && what != f.name)
            continue;
        found = true;
        for (const int size : {1, 2, 8}) {
            if (megabytes && size != megabytes)
                continue;
            for (const Reader reader : {Reader::Software, Reader::Products, Reader::LibraryProducts})
                run(f.name, f.make(room(size), reader), reader, readerName(reader));
        }
    }
    // The runtime's families at 100 KB, 1 MB and 8 MB, through every call
    // (one of them: its name, a size, a reader).
    for (const FormFamily &f : runtimeFamilies()) {
        if (what != "runtime" && what != f.name)
            continue;
        found = true;
        // (A size given: that one.)
        std::vector<int> sizes{100 * 1024, MB, 8 * MB};
        if (megabytes || kilobytes)
            sizes = {megabytes ? megabytes * MB : kilobytes * 1024};
        for (const int size : sizes) {
            for (const Reader reader :
                 {Reader::Software, Reader::Products, Reader::LibraryProducts, Reader::Login, Reader::LibraryLogin}) {
                if (!readerArg.empty() && readerArg != readerName(reader))
                    continue;
                run(f.name, f.make(std::min(size, room(8)), reader), reader, readerName(reader));
            }
        }
    }
    for (const Real &r : reals()) {
        if (what != "real" && what != r.name)
            continue;
        found = true;
        run(r.name, r.make(), r.reader, MemoryReply::state().bare ? "(bare runtime)" : nullptr);
    }
    for (const Real &r : slowForTheRuntime()) {
        if (what != "slow" && what != r.name)
            continue;
        found = true;
        run(r.name, r.make(), r.reader, MemoryReply::state().bare ? "(bare runtime)" : nullptr);
    }
    if (!found) {
        std::fprintf(stderr, "bench_replies: no such reply: %s (bench_replies list)\n", what.c_str());
        return 2;
    }
    return 0;
}
