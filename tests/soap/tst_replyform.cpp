// The normal form of a SOAP reply, as the runtime is handed it: the same
// document with its references resolved, no id or reference left, each
// namespace declared once on the root under one prefix (QNames in values
// following), the texts as they came, and what cannot be read handed over
// as it came from the last whole tag on, a little of it.

#include "formcheck.h"
#include "repeated.h"
#include "replyformcheck.h"
#include "replymeter.h"
#include "replypool.h"
#include "servicenamespace.h"
#include "siphash.h"
#include "soapreplycursor.h"
#include "soapreplyform.h"
#include "stdhashcollisions.h"
#include "tavrosoap.h"

#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <type_traits>

namespace {

using SoapReplyForm::Form;

const QByteArray Env = "http://schemas.xmlsoap.org/soap/envelope/";
const QByteArray Enc = "http://schemas.xmlsoap.org/soap/encoding/";
const QByteArray Xsi = "http://www.w3.org/2001/XMLSchema-instance";
const QByteArray Xsd = "http://www.w3.org/2001/XMLSchema";
const QByteArray Decl = " xmlns:s=\"" + Env + "\" xmlns:xsi=\"" + Xsi + "\" xmlns:xsd=\"" + Xsd + "\"";
const QByteArray Env12 = "http://www.w3.org/2003/05/soap-envelope";
const QByteArray Enc12 = "http://www.w3.org/2003/05/soap-encoding";
// The marks of the form (soapreplyform.h).
const QByteArray IdMark = " rx-reply-id=\"\"";
QByteArray idMark(int group)
{
    return " rx-reply-id=\"" + QByteArray::number(group) + "\"";
}
QByteArray refMark(const char *why)
{
    return " rx-reply-ref=\"" + QByteArray(why) + "\"";
}

// An envelope as the platform writes it, with the body's content given.
QByteArray envelope(const QByteArray &body)
{
    return "<s:Envelope" + Decl + "><s:Body>" + body + "</s:Body></s:Envelope>";
}

// The form's envelope: the declarations above, then any more, on the root.
QByteArray formEnvelope(const QByteArray &body, const QByteArray &moreDeclarations = QByteArray())
{
    return "<s:Envelope" + Decl + moreDeclarations + "><s:Body>" + body + "</s:Body></s:Envelope>";
}

// The work a form may take for a reply: WorkFactor times the reply, and
// WorkBase, whatever the form.
std::size_t workBound(const QByteArray &reply)
{
    return SoapReplyForm::WorkFactor * std::size_t(reply.size()) + SoapReplyForm::WorkBase;
}

// The work limit the form has in these tests unless one says otherwise: the
// bound, as in a call, so that a path that is not linear ends there at once
// (SOAP_EOM, and a row that fails) rather than running the test out of time.
constexpr std::size_t AtTheBound = std::size_t(-2);
// Copies of a value of 6 000 empty elements in a reply of 100 KB that its
// allowance of work would pay for at ElementPrice alone, not at the price of
// a long list of attributes besides.
constexpr int LongListCopies = 10;

Form normalize(const QByteArray &reply, std::size_t maxBytes = 64 * 1024 * 1024, std::size_t maxWork = AtTheBound)
{
    SoapReplyForm::Limits limits;
    limits.maxBytes = maxBytes;
    limits.maxWork = maxWork == AtTheBound ? workBound(reply) : maxWork;
    return SoapReplyForm::normalize(reply.constData(), std::size_t(reply.size()),
                                    SoapReplyForm::Vocabulary::of(tavrows::tavrodiag_namespaces), limits);
}

// The same, its maps under a key of the test's (00..0f): the slots a key
// probes, and so the work, are the same in every run.
Form normalizeKeyed(const QByteArray &reply, std::size_t maxWork = std::size_t(-1))
{
    static const SipHash::Key key = [] {
        unsigned char bytes[16];
        for (int i = 0; i < 16; ++i)
            bytes[i] = static_cast<unsigned char>(i);
        return SipHash::keyOf(bytes);
    }();
    SoapReplyForm::Limits limits;
    limits.maxBytes = 64 * 1024 * 1024;
    limits.maxWork = maxWork;
    limits.mapKey = &key;
    return SoapReplyForm::normalize(reply.constData(), std::size_t(reply.size()),
                                    SoapReplyForm::Vocabulary::of(tavrows::tavrodiag_namespaces), limits);
}

// A clock that moves a second each time it is read.
int g_clockReads = 0;
std::chrono::steady_clock::time_point secondsAsRead()
{
    return std::chrono::steady_clock::time_point(std::chrono::seconds(++g_clockReads));
}

QByteArray text(const Form &form)
{
    return QByteArray(form.text.data(), int(form.text.size()));
}

// The element a content kept as it came belongs to, as the form names it
// in the start tag just before the content.
std::string keptElement(const Form &form, const SoapReplyForm::Text &text)
{
    const std::size_t open = form.text.rfind('<', text.at - 1);
    const std::string tag = form.text.substr(open + 1, text.at - 1 - open - 1);
    return tag.substr(0, tag.find(' '));
}

// What a form must be whatever the reply: no id or reference, declarations
// on the root only, each namespace there once (a default namespace where it
// changes). Read with Qt's own reader, up to where the reply's own text
// begins (a form of a faulty reply).
QString shapeFault(const QByteArray &form, int readableBytes)
{
    // From the root on: the prolog is the reply's own.
    int root = 0;
    while ((root = form.indexOf('<', root)) >= 0 && (form.mid(root, 2) == "<?" || form.mid(root, 2) == "<!"))
        ++root;
    QXmlStreamReader reader(form.mid(root, readableBytes - root));
    QSet<QString> declared;
    QStringList defaults{QString()};
    int elements = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            defaults.removeLast();
        if (token != QXmlStreamReader::StartElement)
            continue;
        QString byDefault = defaults.last();
        for (const QXmlStreamNamespaceDeclaration &d : reader.namespaceDeclarations()) {
            if (d.prefix().isEmpty()) {
                if (d.namespaceUri() == byDefault)
                    return "a default namespace declared where it holds already at " + reader.name().toString();
                byDefault = d.namespaceUri().toString();
                continue;
            }
            if (elements)
                return "a declaration below the root at " + reader.name().toString();
            const QString key = d.namespaceUri().toString();
            if (declared.contains(key))
                return "declared twice: " + key;
            declared << key;
        }
        ++elements;
        defaults << byDefault;
        for (const QXmlStreamAttribute &a : reader.attributes()) {
            const bool plain = a.namespaceUri().isEmpty();
            const QString name = a.name().toString();
            // (An href that names no id of the reply is a link's address.)
            const bool local = name != "href" || a.value().startsWith('#');
            if ((plain && local && (name == "id" || name == "href" || name == "ref"))
                || (a.namespaceUri() == QLatin1String(Enc) && (name == "id" || name == "ref")))
                return "an id or reference on " + reader.name().toString();
        }
    }
    if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return reader.errorString();
    return QString();
}

// The runtime alone reading <x a="value">value</x> in a mode: the
// attribute's value and the element's text, or the error.
struct RuntimeInput
{
    QByteArray data;
    int at = 0;
};

size_t fromRuntimeInput(struct soap *soap, char *buf, size_t len)
{
    RuntimeInput *in = static_cast<RuntimeInput *>(soap->user);
    const size_t n = std::min(len, size_t(in->data.size() - in->at));
    std::memcpy(buf, in->data.constData() + in->at, n);
    in->at += int(n);
    return n;
}

QByteArray runtimeReads(const QByteArray &value, char quote, soap_mode mode)
{
    RuntimeInput in;
    in.data = "<x a=" + QByteArray(1, quote) + value + QByteArray(1, quote) + ">" + value + "</x>";
    struct soap *x = soap_new1(mode | SOAP_ENC_XML);
    x->frecv = fromRuntimeInput;
    x->user = &in;
    QByteArray read;
    char *t = nullptr;
    if (soap_begin_recv(x) || soap_peek_element(x)) {
        read = "error " + QByteArray::number(x->error);
    } else {
        const char *a = soap_attr_value(x, "a", 0, 0);
        read = "a=[" + QByteArray(a ? a : "<none>") + "] ";
        if (!soap_instring(x, "x", &t, nullptr, 0, 1, 0, -1, nullptr))
            read += "error " + QByteArray::number(x->error);
        else
            read += "text=[" + QByteArray(t ? t : "<null>") + "]";
    }
    soap_destroy(x);
    soap_end(x);
    soap_free(x);
    return read;
}

} // namespace

class TestReplyForm : public QObject
{
    Q_OBJECT
private slots:
    void forms_data();
    void forms();
    void contentsAsTheyCame_data();
    void contentsAsTheyCame();
    void keptTextCredits_data();
    void keptTextCredits();
    void marks_data();
    void marks();
    void readOn_data();
    void readOn();
    void refusals_data();
    void refusals();
    void faults_data();
    void faults();
    void work_data();
    void work();
    void workFigures_data();
    void workFigures();
    void copiesPriced_data();
    void copiesPriced();
    void deepShapes_data();
    void deepShapes();
    void cursorCharges();
    void poolEdges_data();
    void poolEdges();
    void fuzzTargetChecks_data();
    void fuzzTargetChecks();
    void largestReferences();
    void keyedHash();
    void deadline();
    void deadlinePassesDuringTheWork();
    void vocabularyOfBothTables();
    void letsTheReplyGo();
    void namedReferences_data();
    void namedReferences();
};

void TestReplyForm::forms_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("form");

    QTest::newRow("plain reply: as it came")
        << envelope("<ns1:r xmlns:ns1=\"urn:t\"><return><code>0</code></return></ns1:r>")
        << formEnvelope("<ns1:r><return><code>0</code></return></ns1:r>", " xmlns:ns1=\"urn:t\"");
    QTest::newRow("multiRef values in place, prefixes of one namespace made one")
        << envelope("<ns1:r xmlns:ns1=\"urn:t\"><return href=\"#id0\"/></ns1:r>"
                    "<multiRef id=\"id0\" soapenc:root=\"0\" s:encodingStyle=\"" + Enc + "\" xsi:type=\"ns2:R\""
                    " xmlns:soapenc=\"" + Enc + "\" xmlns:ns2=\"urn:t\"><code xsi:type=\"xsd:string\">0</code>"
                    "<item href=\"#id1\"/><item href=\"#id1\"/></multiRef>"
                    "<multiRef id=\"id1\" xsi:type=\"ns3:I\" xmlns:ns3=\"urn:t\"><n>x</n></multiRef>")
        << formEnvelope("<ns1:r><return s:encodingStyle=\"" + Enc + "\" xsi:type=\"ns1:R\"><code xsi:type=\"xsd:string\">"
                        "0</code><item xsi:type=\"ns1:I\"><n>x</n></item><item xsi:type=\"ns1:I\"><n>x</n></item>"
                        "</return></ns1:r>",
                        " xmlns:ns1=\"urn:t\" xmlns:soapenc=\"" + Enc + "\"");
    // An element keeps the mark of its id in its place: the runtime takes
    // no element with an id for a literal member.
    QTest::newRow("a value referred to before and after it")
        << envelope("<r><a href=\"#v\"/><b id=\"v\">1</b><c href=\"#v\"/></r>")
        << formEnvelope("<r><a>1</a><b" + IdMark + ">1</b><c>1</c></r>");
    QTest::newRow("what the element that refers holds is passed over")
        << envelope("<r><a href=\"#v\"><junk/>text</a></r><multiRef id=\"v\">1</multiRef>")
        << formEnvelope("<r><a>1</a></r>");
    QTest::newRow("values after the first in the body with ids dropped, ids none refers to marked")
        << envelope("<r><a id=\"x\">1</a></r><multiRef id=\"y\">2</multiRef><other>3</other>")
        << formEnvelope("<r><a" + IdMark + ">1</a></r><other>3</other>");
    QTest::newRow("the first child of the body with an id kept")
        << envelope("<r id=\"x\"><a>1</a></r><multiRef id=\"y\">2</multiRef>")
        << formEnvelope("<r" + IdMark + "><a>1</a></r>");
    QTest::newRow("a value's ids within it marked where it is copied")
        << envelope("<r><a href=\"#v\"/></r><m id=\"v\"><b id=\"w\">1</b></m>")
        << formEnvelope("<r><a><b" + IdMark + ">1</b></a></r>");
    QTest::newRow("texts as they came")
        << envelope("<r><t>a&amp;b&lt;&#13;&#x41;\r\n <![CDATA[<x>&amp;&#x1F600;]]><!-- c --><?pi x?>\xe6\x96\x87</t></r>")
        << formEnvelope("<r><t>a&amp;b&lt;&#13;&#x41;\r\n <![CDATA[<x>&amp;&#x1F600;]]><!-- c --><?pi x?>\xe6\x96\x87</t></r>");
    QTest::newRow("a text of blanks as it came")
        << envelope("<r><t> \t\r\n </t><u>  </u></r>") << formEnvelope("<r><t> \t\r\n </t><u>  </u></r>");
    QTest::newRow("a referred text as it came")
        << envelope("<r><a href=\"#t\"/></r><multiRef id=\"t\"> &lt;x&gt;\r\n</multiRef>")
        << formEnvelope("<r><a> &lt;x&gt;\r\n</a></r>");
    // The runtime reads at most seven bytes after '&' for a reference: it
    // read these as the character and a stray ';'.
    QTest::newRow("characters past U+FFFF as UTF-8, long references short")
        << envelope("<r a=\"&#x1F600;\"><t>&#x1F600;&#128512;&#x10FFFF;&#x0000041;&#0000060;&#x41;</t></r>")
        << formEnvelope("<r a=\"\xF0\x9F\x98\x80\"><t>\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF&#x0041;&#x003C;"
                        "&#x41;</t></r>");
    // Each bit of a four-byte character in its place.
    QTest::newRow("characters from U+20000 up as UTF-8")
        << envelope("<r a=\"&#x20BB7;\"><t>&#x20BB7;&#131072;&#x2FFFF;</t></r>")
        << formEnvelope("<r a=\"\xF0\xA0\xAE\xB7\"><t>\xF0\xA0\xAE\xB7\xF0\xA0\x80\x80\xF0\xAF\xBF\xBF</t></r>");
    QTest::newRow("characters past U+FFFF as references in a document of another encoding")
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + envelope("<r><t>&#x1F600;&#x0000041;</t></r>")
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + formEnvelope("<r><t>&#x1F600;&#x0041;</t></r>");
    QTest::newRow("the prolog as it came, what follows the root left out")
        << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- x -->" + envelope("<r/>") + "\n<junk"
        << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- x -->" + formEnvelope("<r/>");
    QTest::newRow("a default namespace as a prefix, types too")
        << envelope("<r xmlns=\"urn:t\"><a xsi:type=\"R\">1</a><b xmlns=\"\" xsi:type=\"R\">2</b></r>")
        << formEnvelope("<ns1:r xmlns=\"urn:t\"><ns1:a xsi:type=\"ns1:R\">1</ns1:a><b xmlns=\"\" xsi:type=\"R\">2</b></ns1:r>",
                        " xmlns:ns1=\"urn:t\"");
    // The runtime takes the envelope's children by their names alone: with
    // the envelope's prefix they would be envelope elements to it.
    QTest::newRow("the envelope's namespace as the default namespace")
        << QByteArray("<Envelope xmlns=\"" + Env + "\"><Header><h><code>1</code></h></Header><Body>"
                      "<t:r xmlns:t=\"urn:t\"><return xsi:type=\"T\" xmlns:xsi=\"" + Xsi + "\">1</return></t:r>"
                      "<Fault><faultcode>Client</faultcode></Fault></Body></Envelope>")
        << QByteArray("<Envelope xmlns=\"" + Env + "\" xmlns:ns1=\"" + Env + "\" xmlns:t=\"urn:t\" xmlns:xsi=\""
                      + Xsi + "\"><Header><h><code>1</code></h></Header><Body><t:r><return xsi:type=\"T\">1</return>"
                      "</t:r><Fault><faultcode>Client</faultcode></Fault></Body></Envelope>");
    // Names without a prefix keep the namespace they had: where the form's
    // default is not theirs, the element says which is.
    QTest::newRow("names without a prefix under the envelope's default namespace")
        << QByteArray("<Envelope xmlns=\"" + Env + "\"><Header><h xmlns=\"urn:o\" mustUnderstand=\"1\"><c/></h>"
                      "</Header><Body><t:r xmlns:t=\"urn:t\"><a xmlns=\"\" x=\"1\"><Fault xmlns=\"" + Env + "\"/></a>"
                      "</t:r><Fault xmlns=\"\"><faultcode>Server</faultcode></Fault></Body></Envelope>")
        << QByteArray("<Envelope xmlns=\"" + Env + "\" xmlns:ns1=\"" + Env + "\" xmlns:ns2=\"urn:o\" xmlns:t=\"urn:t\">"
                      "<Header><ns2:h xmlns=\"urn:o\" mustUnderstand=\"1\"><ns2:c/></ns2:h></Header><Body><t:r>"
                      "<a xmlns=\"\" x=\"1\"><Fault xmlns=\"" + Env + "\"/></a></t:r><Fault xmlns=\"\">"
                      "<faultcode>Server</faultcode></Fault></Body></Envelope>");
    QTest::newRow("one prefix for two namespaces")
        << envelope("<p:a xmlns:p=\"urn:a\"><x xsi:type=\"p:T\"/></p:a><p:b xmlns:p=\"urn:b\" xsi:type=\"p:T\"/>")
        << formEnvelope("<p:a><x xsi:type=\"p:T\"/></p:a><ns1:b xsi:type=\"ns1:T\"/>",
                        " xmlns:p=\"urn:a\" xmlns:ns1=\"urn:b\"");
    QTest::newRow("a made prefix wanted later by the reply")
        << envelope("<a xmlns=\"urn:a\"/><ns1:b xmlns:ns1=\"urn:b\"/>")
        << formEnvelope("<ns1:a xmlns=\"urn:a\"/><ns2:b/>", " xmlns:ns1=\"urn:a\" xmlns:ns2=\"urn:b\"");
    // The runtime cuts names past 1 024 bytes: a prefix that long, declared
    // and never used, would cut every name of its namespace.
    QTest::newRow("a long prefix as a short one of the form's")
        << envelope("<r xmlns:" + QByteArray(1100, 'p') + "=\"urn:t\" xmlns:t=\"urn:t\"><t:a xsi:type=\"t:T\"/></r>")
        << formEnvelope("<r><ns1:a xsi:type=\"ns1:T\"/></r>", " xmlns:ns1=\"urn:t\"");
    QTest::newRow("a type of no declared prefix stays undeclared")
        << envelope("<r xmlns:q=\"urn:q\"/><a xsi:type=\"q:T\"/>")
        << formEnvelope("<r/><a xsi:type=\"-:T\"/>", " xmlns:q=\"urn:q\"");
    QTest::newRow("a type written with references")
        << envelope("<r xmlns:t=\"urn:t\"><a xsi:type=\"t&#58;T\"/><b xsi:type=' t:T\t'/></r>")
        << formEnvelope("<r><a xsi:type=\"t:T\"/><b xsi:type=' t:T&#9;'/></r>", " xmlns:t=\"urn:t\"");
    QTest::newRow("array types and their dimensions")
        << envelope("<r xmlns:e=\"" + Enc + "\" xmlns:t=\"urn:t\"><l e:arrayType=\"t:I[2]\" e:offset=\"[1]\"/></r>")
        << formEnvelope("<r><l e:arrayType=\"t:I[2]\" e:offset=\"[1]\"/></r>",
                        " xmlns:e=\"" + Enc + "\" xmlns:t=\"urn:t\"");
    QTest::newRow("a fault's code in the form's prefixes")
        << "<e:Envelope xmlns:e=\"" + Env + "\"><e:Body><x:y xmlns:x=\"urn:x\"/><e:Fault xmlns:f=\"" + Env
               + "\"><faultcode> f:Server </faultcode><faultstring>no</faultstring></e:Fault></e:Body></e:Envelope>"
        << "<e:Envelope xmlns:e=\"" + Env + "\" xmlns:x=\"urn:x\"><e:Body><x:y/><e:Fault><faultcode> e:Server "
               "</faultcode><faultstring>no</faultstring></e:Fault></e:Body></e:Envelope>";
    // The runtime reads the code whatever its form.
    for (const QByteArray &code : {QByteArray("<![CDATA[f:Client]]>"), QByteArray("f&#58;Client"),
                                   QByteArray("f:Client<!-- why -->"), QByteArray("<?x?>f:Cl<![CDATA[ient]]>")})
        QTest::addRow("a fault's code as %s", code.constData())
            << "<e:Envelope xmlns:e=\"" + Env + "\"><e:Body><e:Fault xmlns:f=\"" + Env + "\"><faultcode>" + code
                   + "</faultcode></e:Fault></e:Body></e:Envelope>"
            << "<e:Envelope xmlns:e=\"" + Env + "\"><e:Body><e:Fault><faultcode>e:Client</faultcode></e:Fault>"
                   "</e:Body></e:Envelope>";
    QTest::newRow("a SOAP 1.2 fault's code in any form")
        << "<e:Envelope xmlns:e=\"" + Env12 + "\"><e:Body><e:Fault><e:Code><e:Value xmlns:f=\"" + Env12
               + "\"><![CDATA[f:Sender]]></e:Value></e:Code></e:Fault></e:Body></e:Envelope>"
        << "<e:Envelope xmlns:e=\"" + Env12 + "\"><e:Body><e:Fault><e:Code><e:Value>e:Sender</e:Value></e:Code>"
               "</e:Fault></e:Body></e:Envelope>";
    QTest::newRow("attributes the runtime carries along, those it reads, none it would take for ids")
        << envelope("<r a=\"1\" b='x\"y' s:mustUnderstand=\"1\" href=\"x\" ref=\"z\" rx-reply-ref=\"missing\""
                    " rx-reply-id=\"1\"/>")
        << formEnvelope("<r a=\"1\" b='x\"y' s:mustUnderstand=\"1\" href=\"x\"/>");
    QTest::newRow("ids and references of other namespaces carried along, the encoding's not")
        << envelope("<r xmlns:c=\"" + Enc12 + "\" xmlns:e=\"" + Enc
                    + "\" xsi:ref=\"#v\" xsi:id=\"v\" xml:id=\"k\" c:ref=\"v\" e:id=\"w\" e:ref=\"w\"/>")
        << formEnvelope("<r xsi:ref=\"#v\" xsi:id=\"v\" xml:id=\"k\"/>",
                        " xmlns:c=\"" + Enc12 + "\" xmlns:e=\"" + Enc + "\"");
    QTest::newRow("a thousand prefixes of one namespace, declared once")
        << envelope(repeated(1000, "<p%:x xmlns:p%=\"urn:x\"/>"))
        << formEnvelope(QByteArray("<p0:x/>").repeated(1000), " xmlns:p0=\"urn:x\"");
    QTest::newRow("past 64 names of attributes the runtime only carries along, the rest is left out")
        << envelope("<r " + repeated(70, "a%=\"\" ") + "/>")
        << formEnvelope("<r " + repeated(64, "a%=\"\" ").trimmed() + "/>");
    QTest::newRow("of names that differ in their prefixes alone, the first")
        << envelope("<r xmlns:a=\"urn:a\" xmlns:b=\"urn:a\" a:x=\"1\" b:x=\"2\" b:y=\"3\"/>")
        << formEnvelope("<r a:x=\"1\" a:y=\"3\"/>", " xmlns:a=\"urn:a\"");
    QTest::newRow("of many names, two that differ in their prefixes alone, the first")
        << envelope("<r xmlns:a=\"urn:a\" xmlns:b=\"urn:a\" a:x=\"1\" a:c0=\"\" a:c1=\"\" a:c2=\"\" a:c3=\"\""
                    " a:c4=\"\" a:c5=\"\" a:c6=\"\" a:c7=\"\" b:x=\"2\" b:y=\"3\"/>")
        << formEnvelope("<r a:x=\"1\" a:c0=\"\" a:c1=\"\" a:c2=\"\" a:c3=\"\" a:c4=\"\" a:c5=\"\" a:c6=\"\" a:c7=\"\""
                        " a:y=\"3\"/>",
                        " xmlns:a=\"urn:a\"");
    QTest::newRow("SOAP 1.2: references by ref and the encoding's id")
        << QByteArray("<e:Envelope xmlns:e=\"" + Env12 + "\" xmlns:c=\"" + Enc12 + "\"><e:Body><r><a c:ref=\"v\"/>"
                      "<b ref=\"#v\"/><v c:id=\"v\">1</v></r></e:Body></e:Envelope>")
        << QByteArray("<e:Envelope xmlns:e=\"" + Env12 + "\" xmlns:c=\"" + Enc12 + "\"><e:Body><r><a>1</a><b>1</b>"
                      "<v" + IdMark + ">1</v></r></e:Body></e:Envelope>");
    // The runtime decodes an attribute before it judges it.
    QTest::newRow("references written with references")
        << envelope("<r><a href=\"&#35;v\"/><b href=\"&#x23;v\"/><c href='&#x23;&#118;'/></r>"
                    "<m id=\"&#118;\">1</m>")
        << formEnvelope("<r><a>1</a><b>1</b><c>1</c></r>");
    QTest::newRow("SOAP 1.2: a reference written with references")
        << QByteArray("<e:Envelope xmlns:e=\"" + Env12 + "\" xmlns:c=\"" + Enc12 + "\"><e:Body><r><a c:ref=\"&#35;r1\"/>"
                      "<v c:id=\"r1\">1</v></r></e:Body></e:Envelope>")
        << QByteArray("<e:Envelope xmlns:e=\"" + Env12 + "\" xmlns:c=\"" + Enc12 + "\"><e:Body><r><a>1</a>"
                      "<v" + IdMark + ">1</v></r></e:Body></e:Envelope>");
    // The runtime reads a '&' with no ';' after it within seven bytes as a
    // character of its own and goes on.
    QTest::newRow("an id with a '&' and no ';' after it, and a reference to it")
        << envelope("<r><a href=\"#x&abcdefghij\"/></r><m id=\"x&abcdefghij\">1</m>")
        << formEnvelope("<r><a>1</a></r>");
    QTest::newRow("an empty id, and a reference to it")
        << envelope("<r><a id=\"\">1</a><b href=\"#\"/></r>") << formEnvelope("<r><a" + IdMark + ">1</a><b>1</b></r>");
    QTest::newRow("not a SOAP envelope: ids and references mean nothing")
        << QByteArray("<html><a href=\"#x\" id=\"x\">1</a></html>") << QByteArray("<html><a>1</a></html>");
    // The runtime keeps each attribute name's last value: a declaration
    // without one binds what the same name declared last, not first.
    QTest::newRow("a prefix declared without a value: its name's last value")
        << envelope("<r><a xmlns:p=\"urn:a\"/><b xmlns:p=\"urn:b\"/><c xmlns:p><p:d/></c></r>")
        << formEnvelope("<r><a/><b/><c><ns1:d/></c></r>", " xmlns:p=\"urn:a\" xmlns:ns1=\"urn:b\"");
    // Declarations as lists repeat them: the same name with the same value
    // again, then another value, then the first again; a prefix bound
    // anew inside an element, and its outer binding back after it, for
    // names and types alike.
    QTest::newRow("a name declared again with each of two values, then without one")
        << envelope("<r><a xmlns:p=\"urn:a\"/><b xmlns:p=\"urn:a\"/><c xmlns:p=\"urn:b\"/>"
                    "<d xmlns:p=\"urn:a\"/><g xmlns:x=\"urn:c\"/><e xmlns:p><p:f/></e></r>")
        << formEnvelope("<r><a/><b/><c/><d/><g/><e><p:f/></e></r>",
                        " xmlns:p=\"urn:a\" xmlns:ns1=\"urn:b\" xmlns:x=\"urn:c\"");
    QTest::newRow("a prefix bound anew inside, then its outer binding again")
        << envelope("<r xmlns:p=\"urn:a\"><p:x xsi:type=\"p:T\"/><i xmlns:p=\"urn:b\"><p:y xsi:type=\"p:T\"/>"
                    "</i><p:z xsi:type=\"p:T\"/><j xmlns:p=\"urn:b\"/><p:w/></r>")
        << formEnvelope("<r><p:x xsi:type=\"p:T\"/><i><ns1:y xsi:type=\"ns1:T\"/></i><p:z xsi:type=\"p:T\"/><j/><p:w/></r>",
                        " xmlns:p=\"urn:a\" xmlns:ns1=\"urn:b\"");
    QTest::newRow("one namespace under a new prefix on each element")
        << envelope("<r><p1:a xmlns:p1=\"urn:a\" xsi:type=\"p1:T\"/><p2:a xmlns:p2=\"urn:a\" xsi:type=\"p2:T\"/>"
                    "<p3:a xmlns:p3=\"urn:b\"/><p4:a xmlns:p4=\"urn:a\"/></r>")
        << formEnvelope("<r><p1:a xsi:type=\"p1:T\"/><p1:a xsi:type=\"p1:T\"/><p3:a/><p1:a/></r>",
                        " xmlns:p1=\"urn:a\" xmlns:p3=\"urn:b\"");
    // A value larger than the chunks its copies are kept in (64 KiB): a
    // name longer than one, its attributes found past it; a text of a
    // chunk's third, then elements over several chunks.
    {
        const QByteArray name(70000, 'm');
        const QByteArray longText(20000, 't');
        QByteArray items;
        for (int i = 0; i < 6000; ++i)
            items += "<i>" + QByteArray::number(i) + "</i>";
        const QByteArray copy = "<t>" + longText + "</t>" + items;
        QTest::newRow("a value past the size of the chunks it is kept in, copied whole")
            << envelope("<r><a href=\"#v\"/><b href=\"#v\"/></r><" + name + " id=\"v\" k=\"1\">" + copy + "</" + name
                        + "><n" + name + " id=\"w\" k=\"2\"/>")
            << formEnvelope("<r><a k=\"1\">" + copy + "</a><b k=\"1\">" + copy + "</b></r>");
    }
}

void TestReplyForm::forms()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, form);

    const Form f = normalize(reply);
    QCOMPARE(f.error, 0);
    QVERIFY(!f.faulted);
    QCOMPARE(text(f), form);
    QCOMPARE(f.marked, form.contains("rx-reply-"));
    const QString fault = shapeFault(text(f), int(f.text.size()));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(f.work >= FormCheck::readingPrice(f, std::string_view(reply.constData(), std::size_t(reply.size()))));
    QVERIFY(f.work <= workBound(reply));
}

// A reference the runtime would not have found, or an id given more than
// once: whether the runtime would have looked depends on the readers, so the
// form marks the element for them (soapreplybounds.h).
void TestReplyForm::contentsAsTheyCame_data()
{
    QTest::addColumn<QByteArray>("reply");
    // The element each content kept belongs to, then the content, in the
    // form's order (none of the Body's children without an id: the runtime
    // takes none as a text).
    QTest::addColumn<QStringList>("contents");

    QTest::newRow("markup written as it came: none kept")
        << envelope("<r><t>a <b x=\"1\">c</b><!-- d --></t></r>") << QStringList();
    QTest::newRow("a reference and an id in a text")
        << envelope("<r><t>see <a href=\"#top\">here</a>, <b id=\"i\"/></t></r>")
        << QStringList{"t", "see <a href=\"#top\">here</a>, <b id=\"i\"/>"};
    QTest::newRow("declarations, a default namespace, an end tag of another name")
        << envelope("<r><t>x<b xmlns=\"urn:d\">y<c/></b></t><u>z<v>1</w></u></r>")
        << QStringList{"t", "x<b xmlns=\"urn:d\">y<c/></b>", "ns1:b", "y<c/>", "u", "z<v>1</w>"};
    // A record's content, elements alone, is no text the runtime keeps.
    QTest::newRow("elements alone") << envelope("<r><t><b id=\"i\">1</b> <c href=\"#x\"/></t></r>") << QStringList();
    // Copied where it is referred to, its content with it: the element that
    // refers takes the value's.
    QTest::newRow("a value referred to twice")
        << envelope("<r><t href=\"#v\"/><t href=\"#v\"/></r><m id=\"v\">x<a href=\"#none\"/></m>")
        << QStringList{"t", "x<a href=\"#none\"/>", "t", "x<a href=\"#none\"/>"};
    // What is written otherwise two levels down is within the text too.
    QTest::newRow("an element written otherwise two levels down")
        << envelope("<r><t>see <b><a href=\"#top\">here</a></b></t></r>")
        << QStringList{"t", "see <b><a href=\"#top\">here</a></b>"};
}

// Where the form writes markup within an element's content otherwise than
// the reply, it keeps the content as the reply had it, just past the
// element's start tag in the form.
void TestReplyForm::contentsAsTheyCame()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, contents);

    const Form f = normalize(reply);
    QCOMPARE(f.error, 0);
    QStringList kept;
    for (const SoapReplyForm::Text &t : f.texts) {
        QVERIFY(t.at > 0 && t.at <= f.text.size() && f.text[t.at - 1] == '>');
        const std::string name = keptElement(f, t);
        // Its content in the form ends at its own end tag.
        QVERIFY2(t.end >= t.at && f.text.compare(t.end, name.size() + 3, "</" + name + ">") == 0,
                 qPrintable(QString::fromStdString(name + " ends at: " + f.text.substr(t.end, 40))));
        kept << QString::fromStdString(name);
        const SoapReplyForm::Span &span = f.contents[t.content];
        kept << QString::fromStdString(f.raw.substr(span.at, span.length));
    }
    QCOMPARE(kept, contents);
}

// Each kept content carries the look-ups the form paid in its place (each
// NamePrice), which a call reading it as a text does not pay again: where
// it is written in the body, those paid there; in each copy of a value,
// those paid as the value was recorded (a value after the response is
// written nowhere but in its copies). The references at the content's
// first byte and at its last count.
void TestReplyForm::keptTextCredits_data()
{
    QTest::addColumn<QByteArray>("reply");
    // Each kept content's element and its look-ups paid, in the form's order.
    QTest::addColumn<QStringList>("credits");

    const QByteArray kept = "<message>&q;x<b id=\"i\"/>&q;</message>";
    QTest::newRow("in the body") << envelope("<r>" + kept + "</r>") << QStringList{"message 2"};
    QTest::newRow("a value in the body, copied where it is referred to")
        << envelope("<r><m id=\"v\">" + kept + "</m><a href=\"#v\"/></r>") << QStringList{"message 2", "message 2"};
    QTest::newRow("a value after the response, written only in its copies")
        << envelope("<r><a href=\"#v\"/><a href=\"#v\"/></r><m id=\"v\">" + kept + "</m>")
        << QStringList{"message 2", "message 2"};
    QTest::newRow("references in an attribute and a text, in the body and in a copy")
        << envelope("<r><m id=\"v\"><message>x<b id=\"i\" y=\"&q;\"/>&q;</message></m><a href=\"#v\"/></r>")
        << QStringList{"message 2", "message 2"};
    // The form pays no look-up for a reference in a name, nor in an
    // element that refers (its copy pays its own).
    QTest::newRow("references in names and in an element that refers")
        << envelope("<r><a href=\"#v\"/></r><m id=\"v\"><message>&q;<c&q;/><d href=\"#w\" y=\"&q;\"/>&q;</message></m>"
                    "<n id=\"w\">1</n>")
        << QStringList{"message 2"};
}

void TestReplyForm::keptTextCredits()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, credits);

    const Form f = normalize(reply);
    QCOMPARE(f.error, 0);
    QStringList found;
    for (const SoapReplyForm::Text &t : f.texts)
        found << QString::fromStdString(keptElement(f, t)) + ' ' + QString::number(t.names);
    QCOMPARE(found, credits);
}

void TestReplyForm::marks_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("form");

    QTest::newRow("a reference to nothing: the element with its own attributes")
        << envelope("<r><a xsi:type=\"xsd:string\" href=\"#nowhere\"><b/></a></r>")
        << formEnvelope("<r><a xsi:type=\"xsd:string\"" + refMark("missing") + "/></r>");
    QTest::newRow("a reference to nothing in a copied value")
        << envelope("<r><a href=\"#v\"/></r><m id=\"v\"><b href=\"#w\"/></m>")
        << formEnvelope("<r><a><b" + refMark("missing") + "/></a></r>");
    QTest::newRow("a reference to a '#' alone refers to the empty id")
        << envelope("<r><a href=\"#\"/></r>") << formEnvelope("<r><a" + refMark("missing") + "/></r>");
    QTest::newRow("SOAP 1.2: an empty reference refers to the empty id")
        << QByteArray("<e:Envelope xmlns:e=\"" + Env12 + "\" xmlns:c=\"" + Enc12 + "\"><e:Body><r><a c:ref=\"\"/>"
                      "<b ref=\"#\"/></r></e:Body></e:Envelope>")
        << QByteArray("<e:Envelope xmlns:e=\"" + Env12 + "\" xmlns:c=\"" + Enc12 + "\"><e:Body><r><a"
                      + refMark("missing") + "/><b" + refMark("missing") + "/></r></e:Body></e:Envelope>");
    // The runtime makes an empty record of a nil value, or finds no text.
    QTest::newRow("a nil value: its attributes but nil, its content")
        << envelope("<r><a href=\"#v\"/><b href=\"#v\"/></r><m id=\"v\" xsi:nil=\"true\" xsi:type=\"t\"><c>1</c></m>")
        << formEnvelope("<r><a xsi:type=\"t\"" + refMark("nil") + "><c>1</c></a><b xsi:type=\"t\"" + refMark("nil")
                        + "><c>1</c></b></r>");
    QTest::newRow("nil is true or 1 only")
        << envelope("<r><a href=\"#v\"/><b href=\"#w\"/></r><m id=\"v\" xsi:nil=\"1\"/><m id=\"w\" xsi:nil=\"TRUE\"/>")
        << formEnvelope("<r><a" + refMark("nil") + "/><b xsi:nil=\"TRUE\"/></r>");
    QTest::newRow("ids given twice: numbered in their places")
        << envelope("<r><a id=\"x\">1</a><b id=\"y\"/><c id=\"x\">2</c><d href=\"#x\"/></r>")
        << formEnvelope("<r><a" + idMark(1) + ">1</a><b" + IdMark + "/><c" + idMark(1) + ">2</c><d>1</d></r>");
    QTest::newRow("an id given twice in an entity")
        << envelope("<r><a id=\"x\">1</a><b id=\"&#120;\">2</b></r>")
        << formEnvelope("<r><a" + idMark(1) + ">1</a><b" + idMark(1) + ">2</b></r>");
    // The runtime reads the values after the response for a reference, and
    // refuses the second.
    QTest::newRow("a reference to an id given twice after the response")
        << envelope("<r><a href=\"#v\"/></r><m id=\"v\">1</m><m id=\"v\">2</m>")
        << formEnvelope("<r><a" + refMark("twice") + ">1</a></r>");
    QTest::newRow("a reference before a fault to a value past it")
        << envelope("<r><a href=\"#v\"/><b x=1/></r><m id=\"v\">1</m>")
        << formEnvelope("<r><a" + refMark("missing") + "/>").replace("</s:Body></s:Envelope>", "")
               + "<b x=1/></r><m id=\"v\">1</m></s:Body></s:Envelope>";
}

void TestReplyForm::marks()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, form);

    const Form f = normalize(reply);
    QCOMPARE(f.error, 0);
    QCOMPARE(text(f), form);
    QVERIFY(f.marked);
    const QString fault = shapeFault(text(f), int(f.text.size() - f.tailBytes));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// What the runtime reads although it is not XML, the form reads on through,
// as the runtime reads it: only what the runtime itself refuses ends it.
void TestReplyForm::readOn_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("form");

    // Attributes without a value (not XML, yet the runtime reads them): a
    // nil that is none, a type kept as it came, an id left out, an href
    // carried along as one that names no id.
    QTest::newRow("attributes without a value: nil, a type, an id, a reference")
        << envelope("<r><message xsi:nil/><a xsi:nil>1</a><b xsi:type id href/></r>")
        << formEnvelope("<r><message xsi:nil/><a xsi:nil>1</a><b xsi:type href/></r>");
    QTest::newRow("a value of nil without a value, referred to")
        << envelope("<r><a href=\"#v\"/></r><m id=\"v\" xsi:nil><c>1</c></m>")
        << formEnvelope("<r><a xsi:nil><c>1</c></a></r>");
    QTest::newRow("a prefix no declaration binds, of an element and an attribute")
        << envelope("<r><q:a q:x=\"1\">1</q:a></r>") << formEnvelope("<r><-:a -:x=\"1\">1</-:a></r>");
    // A prefix bound to no namespace (xmlns:p=""): the runtime matches names
    // under it by their local parts alone, never as names of a namespace
    // (the envelope's Body among them), and takes no id or reference
    // there. The form has one such prefix of its own, declared last.
    QTest::newRow("a prefix bound to no namespace, then a colon or nothing")
        << envelope("<r xmlns:s=\"\"><s:a:c/><b s:/><s:/><s:d>1</s:d></r>")
        << formEnvelope("<r><ns1:a:c/><b ns1:/><ns1:/><ns1:d>1</ns1:d></r>", " xmlns:ns1=\"\"");
    QTest::newRow("a prefix bound to no namespace, needed before a namespace is declared")
        << envelope("<r xmlns:p=\"\"><p:a/><b xmlns:q=\"urn:q\"><q:c/></b></r>")
        << formEnvelope("<r><p:a/><b><q:c/></b></r>", " xmlns:q=\"urn:q\" xmlns:p=\"\"");
    // The envelope declares three namespaces; the form's prefix of none,
    // made before the last of the reply's 32, is not one of them.
    {
        QByteArray declarations = " xmlns:p=\"urn:0\"";
        for (int i = 1; i < 32 - 3; ++i)
            declarations += " xmlns:ns" + QByteArray::number(i) + "=\"urn:" + QByteArray::number(i) + "\"";
        QTest::newRow("32 namespaces, a prefix bound to no namespace before the last")
            << envelope("<q:y xmlns:q=\"\"/>" + repeated(32 - 3, "<x xmlns:p=\"urn:%\"/>"))
            << formEnvelope("<q:y/>" + repeated(32 - 3, "<x/>"), declarations + " xmlns:q=\"\"");
    }
    QTest::newRow("a type, an id and a reference under a prefix bound to no namespace")
        << envelope("<r xmlns:p=\"\"><a xsi:type=\"p:T\" p:id=\"i\">1</a><b p:href=\"#i\"/></r>")
        << formEnvelope("<r><a xsi:type=\"p:T\" p:id=\"i\">1</a><b p:href=\"#i\"/></r>", " xmlns:p=\"\"");
    QTest::newRow("the envelope's names under a prefix bound to no namespace")
        << QByteArray("<Envelope xmlns=\"" + Env + "\" xmlns:s=\"\"><s:Body><r/></s:Body></Envelope>")
        << QByteArray("<Envelope xmlns=\"" + Env + "\" xmlns:ns1=\"" + Env + "\" xmlns:s=\"\"><s:Body><r/></s:Body></Envelope>");
    QTest::newRow("names as the runtime reads them")
        << envelope("<r><a:b:c/><:d/><e:/><xmlns:f/><1g/><-h/><i\"j/><k<l/></r>")
        << formEnvelope("<r><-:b:c/><-:d/><-:/><-:f/><1g/><-h/><i\"j/><k<l/></r>");
    // Names of characters, known to the runtime or not, in values and texts
    // as they came (a literal member keeps them so); one it reads past kept
    // as it came.
    QTest::newRow("entities no declaration makes, and a '&' the runtime reads past")
        << envelope("<r a=\"&nbsp;&foo;& b;\"><t>a&nbsp;b&copy;&foo;c & d;&#xZZ;&abcdefgh</t></r>")
        << formEnvelope("<r a=\"&nbsp;&foo;& b;\"><t>a&nbsp;b&copy;&foo;c & d;&#xZZ;&abcdefgh</t></r>");
    QTest::newRow("names of the runtime's table, in any case")
        << envelope("<r a=\"&iexcl;&Agrave;&agrave;&NBSP;&yuml;&;&q;&nbsp'x;\"><t>&divide;&eth;&LT;</t></r>")
        << formEnvelope("<r a=\"&iexcl;&Agrave;&agrave;&NBSP;&yuml;&;&q;&nbsp'x;\"><t>&divide;&eth;&LT;</t></r>");
    QTest::newRow("the five of XML and numeric references as they came")
        << envelope("<r a=\"&lt;&gt;&amp;&quot;&apos;&#161;\" b='&#xA1;'><t>&lt;&amp;&#xA1;</t></r>")
        << formEnvelope("<r a=\"&lt;&gt;&amp;&quot;&apos;&#161;\" b='&#xA1;'><t>&lt;&amp;&#xA1;</t></r>");
    // The runtime reads seven bytes after a '&' for a reference: a quote
    // among them is the reference's, and the value ends at the next.
    QTest::newRow("a reference that takes the closing quote")
        << envelope("<r><a x=\"&\">;\" y=\"&#x31;'\"/></r>") << formEnvelope("<r><a x=\"&\">;\" y=\"&#x31;'\"/></r>");
    QTest::newRow("an end tag of another name closes the element open")
        << envelope("<r><a>x</b><c>y</ ></r>") << formEnvelope("<r><a>x</a><c>y</c></r>");
    QTest::newRow("a document type, declarations among the texts")
        << "<!DOCTYPE x [<!ENTITY e \"v\">]>" + envelope("<r><!x <y> z>a<![CDAT[b]]>c</r>")
        << "<!DOCTYPE x [<!ENTITY e \"v\">]>" + formEnvelope("<r><!x <y> z>a<![CDAT[b]]>c</r>");
    QTest::newRow("attributes without values or blanks between them")
        << envelope("<r a b=\"1\"c='2' d = \"3\" e/>") << formEnvelope("<r a b=\"1\" c='2' d=\"3\" e/>");
    QTest::newRow("a '<' in an attribute's value, and a '>'")
        << envelope("<r a=\"x<y\" b=\"x>y\"/>") << formEnvelope("<r a=\"x<y\" b=\"x>y\"/>");
    QTest::newRow("blanks after '<' and '/'")
        << envelope("<r>< a/ ></r>") << formEnvelope("<r><a/></r>");
    // The runtime binds xml and xmlns as the reply declares them.
    QTest::newRow("xml and xmlns bound anew, to a namespace and to none")
        << envelope("<r xmlns:p=\"\" xmlns:xml=\"urn:x\"><p:a/><xml:b/><c xmlns:xmlns=\"\"><xmlns:d/></c></r><xml:e/>")
        << formEnvelope("<r><p:a/><ns1:b/><c><p:d/></c></r><xml:e/>", " xmlns:ns1=\"urn:x\" xmlns:p=\"\"");
    // A value's names without a prefix mean what they meant where it was
    // written: copied where they would mean another, it says so (not XML
    // where the form's prefix of none is declared).
    QTest::newRow("a value's names without a prefix copied under another default namespace")
        << QByteArray("<Envelope xmlns=\"" + Env + "\"><Body><t:r xmlns:t=\"urn:t\"><y xmlns=\"\"><x href=\"#v\"/>"
                      "</y></t:r><multiRef id=\"v\"><n>1</n></multiRef></Body></Envelope>")
        << QByteArray("<Envelope xmlns=\"" + Env + "\" xmlns:ns1=\"" + Env + "\" xmlns:t=\"urn:t\" xmlns:ns2=\"\"><Body><t:r>"
                      "<y xmlns=\"\"><ns2:x xmlns=\"" + Env + "\"><n>1</n></ns2:x></y></t:r></Body></Envelope>");
    // ... and the name of the element that refers keeps its own: one in no
    // namespace, without a prefix, stands under the form's prefix of none.
    QTest::newRow("a reference in no namespace to a value of another default namespace")
        << envelope("<r href=\"#v\"/><multiRef id=\"v\" xmlns=\"urn:t\" a=\"1\"><n>1</n></multiRef>")
        << formEnvelope("<ns2:r xmlns=\"urn:t\" a=\"1\"><ns1:n>1</ns1:n></ns2:r>", " xmlns:ns1=\"urn:t\" xmlns:ns2=\"\"");
    // A default is kept where the reply declares it, and the envelope's
    // namespace is the form's default from its first name without a
    // prefix, a QName's too: read again, the form is itself.
    QTest::newRow("a type without a prefix under the envelope's namespace declared on a prefixed element")
        << envelope("<t:a xmlns:t=\"urn:t\" xmlns=\"" + Env + "\" xsi:type=\"T\"/>")
        << formEnvelope("<t:a xmlns=\"" + Env + "\" xsi:type=\"T\"/>", " xmlns:t=\"urn:t\"");
    QTest::newRow("a prefixed element refers to a value named in the envelope's namespace")
        << QByteArray("<s:Envelope xmlns:s=\"" + Env + "\"><s:Body><t:r xmlns:t=\"urn:t\"><t:x href=\"#v\"/></t:r>"
                      "<m xmlns=\"" + Env + "\" id=\"v\"><n>1</n></m></s:Body></s:Envelope>")
        << QByteArray("<s:Envelope xmlns:s=\"" + Env + "\" xmlns:t=\"urn:t\"><s:Body><t:r><t:x xmlns=\"" + Env
                      + "\"><n>1</n></t:x></t:r></s:Body></s:Envelope>");
    QTest::newRow("xml bound to its own namespace stays xml")
        << envelope("<r xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"><a xml:lang=\"en\"/></r>")
        << formEnvelope("<r><a xml:lang=\"en\"/></r>");
    // The runtime keeps a fault code under xml as it came.
    QTest::newRow("a fault's code under xml bound anew")
        << envelope("<s:Fault><faultcode xmlns:xml=\"urn:z\">xml:Client</faultcode><faultstring>b</faultstring></s:Fault>")
        << formEnvelope("<s:Fault><faultcode>xml:Client</faultcode><faultstring>b</faultstring></s:Fault>",
                        " xmlns:ns1=\"urn:z\"");
    QTest::newRow("a prefix bound to no namespace, on a value left out")
        << envelope("<r><a>1</a></r><m id=\"m\" xmlns:p=\"\"><p:x>1</p:x></m>")
        << formEnvelope("<r><a>1</a></r>", " xmlns:p=\"\"");
    QTest::newRow("a root without a name")
        << QByteArray("<><s:Envelope xmlns:s=\"" + Env + "\"><s:Body><r/></s:Body></s:Envelope></>")
        << QByteArray("<rx-reply-root xmlns:s=\"" + Env + "\"><s:Envelope><s:Body><r/></s:Body></s:Envelope></rx-reply-root>");
    QTest::newRow("an undeclared prefix on the root's attribute")
        << QByteArray("<s:Envelope xmlns:s=\"" + Env + "\" q:x=\"1\"><s:Body/></s:Envelope>")
        << QByteArray("<s:Envelope xmlns:s=\"" + Env + "\" -:x=\"1\"><s:Body/></s:Envelope>");
}

void TestReplyForm::readOn()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, form);

    const Form f = normalize(reply);
    QCOMPARE(f.error, 0);
    QVERIFY(!f.faulted);
    QCOMPARE(text(f), form);
    // The form reads as it was read: its form is itself.
    QCOMPARE(text(normalize(form)), form);
}
void TestReplyForm::refusals_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("error");

    QTest::newRow("a value inside itself") << envelope("<r><a href=\"#x\"/><b id=\"x\"><c href=\"#x\"/></b></r>")
                                         << int(SOAP_EOM);
    QTest::newRow("two values inside each other")
        << envelope("<r><a href=\"#x\"/></r><m id=\"x\"><b href=\"#y\"/></m><m id=\"y\"><c href=\"#x\"/></m>")
        << int(SOAP_EOM);
    QByteArray doubling;
    for (int i = 0; i < 60; ++i) {
        const QByteArray next = "<x href=\"#c" + QByteArray::number(i + 1) + "\"/>";
        doubling += "<m id=\"c" + QByteArray::number(i) + "\">" + next + next + "</m>";
    }
    QTest::newRow("values that double at every step")
        << envelope("<r><a href=\"#c0\"/></r>" + doubling + "<m id=\"c60\">x</m>") << int(SOAP_EOM);
    QTest::newRow("33 namespaces") << envelope(repeated(33, "<x xmlns:p=\"urn:%\"/>")) << int(SOAP_EOM);
    // The envelope declares three; the form's prefix of no namespace is
    // not one of them.
    QTest::newRow("33 namespaces, a prefix of none before them")
        << envelope("<q:y xmlns:q=\"\"/>" + repeated(33 - 3, "<x xmlns:p=\"urn:%\"/>")) << int(SOAP_EOM);
    QTest::newRow("1 025 attributes on an element") << envelope("<x " + repeated(1025, "a%=\"\" ") + "/>")
                                                     << int(SOAP_EOM);
}

void TestReplyForm::refusals()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, error);

    const Form f = normalize(reply);
    QCOMPARE(f.error, error);
    QVERIFY(f.text.empty());
}

void TestReplyForm::faults_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("form");

    const QByteArray start = formEnvelope("").chopped(int(qstrlen("</s:Body></s:Envelope>")));
    QTest::newRow("not XML") << QByteArray("Service unavailable") << QByteArray("Service unavailable");
    QTest::newRow("text before the root") << "x" + envelope("<r/>") << "x" + envelope("<r/>");
    QTest::newRow("an attribute without a name")
        << envelope("<r><a>x</a><b =\"1\">y</b></r>") << start + "<r><a>x</a><b =\"1\">y</b></r></s:Body></s:Envelope>";
    const QByteArray cut = envelope("<r><a>x</a></r>");
    QTest::newRow("cut short") << cut.left(cut.indexOf("x<") + 1) << start + "<r><a>x";
    QTest::newRow("cut in the root's tag") << cut.left(40) << cut.left(40);
    // Nothing of the root is written: the runtime meets the reply's start.
    QTest::newRow("a name given twice among the root's attributes")
        << "<?xml version=\"1.0\"?>" + envelope("<r/>").replace("<s:Envelope", "<s:Envelope a=\"1\" a=\"2\"")
        << "<?xml version=\"1.0\"?>" + envelope("<r/>").replace("<s:Envelope", "<s:Envelope a=\"1\" a=\"2\"");
    QTest::newRow("a name given twice on a tag")
        << envelope("<r><a x=\"1\" x=\"2\"/></r>") << start + "<r><a x=\"1\" x=\"2\"/></r></s:Body></s:Envelope>";
    const QByteArray many = " c0=\"\" c1=\"\" c2=\"\" c3=\"\" c4=\"\" c5=\"\" c6=\"\" c7=\"\"";
    QTest::newRow("a name given twice among many on a tag")
        << envelope("<r><a x=\"1\"" + many + " x=\"2\"/></r>")
        << start + "<r><a x=\"1\"" + many + " x=\"2\"/></r></s:Body></s:Envelope>";
    // The runtime reads seven bytes after a '&' for a reference, markup
    // among them.
    QTest::newRow("a reference that runs into the next tag")
        << envelope("<r><a>x&ampy</a></r>") << start + "<r><a>x&ampy</a></r></s:Body></s:Envelope>";
    // To the runtime a comment in a value is a comment: it reads the value
    // past the quote in it.
    QTest::newRow("a comment in a value")
        << envelope("<r><a x=\"<!-- \" -->\"/></r>") << start + "<r><a x=\"<!-- \" -->\"/></r></s:Body></s:Envelope>";
    QTest::newRow("an end tag with more than its name")
        << envelope("<r><a>1</a x=\"1\"></r>") << start + "<r><a>1</a x=\"1\"></r></s:Body></s:Envelope>";
    QTest::newRow("only so much of the reply past the fault: a value without quotes")
        << envelope("<r><a x=1>" + QByteArray(10000, 'z') + "</a></r>")
        << start + "<r>" + ("<a x=1>" + QByteArray(10000, 'z')).left(int(SoapReplyForm::TailBytes));
}

// A reply that is not well formed: the runtime meets the fault itself, in
// the reply's own words, and no more than a little of it.
void TestReplyForm::faults()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, form);

    const Form f = normalize(reply);
    QCOMPARE(f.error, 0);
    QVERIFY(f.faulted);
    QCOMPARE(text(f), form);
    const QByteArray tail = reply.mid(int(f.faultAt), int(SoapReplyForm::TailBytes));
    QVERIFY(text(f).endsWith(tail));
    if (f.faultAt == 0)
        return; // nothing of it was read
    const QString fault = shapeFault(text(f), int(f.text.size()) - tail.size());
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// The limit holds what the references make: a value referred to as often as
// the limit allows is copied whole, one byte more and the reply is refused.
void TestReplyForm::largestReferences()
{
    const QByteArray reply = envelope("<r>" + QByteArray("<a href=\"#v\"/>").repeated(100) + "</r><m id=\"v\">"
                                      + QByteArray(1000, 'v') + "</m>");
    const Form whole = normalize(reply);
    QCOMPARE(whole.error, 0);
    QVERIFY(whole.text.size() > 100 * 1000);
    const std::size_t needed = whole.text.size() + whole.workBytes;
    const Form atLimit = normalize(reply, needed + 4096);
    QCOMPARE(atLimit.error, 0);
    QCOMPARE(text(atLimit), text(whole));
    QCOMPARE(normalize(reply, whole.text.size() / 2).error, int(SOAP_EOM));
    // Its work is held to its own limit the same way, to the unit.
    QCOMPARE(normalize(reply, needed + 4096, whole.work).error, 0);
    const Form short1 = normalize(reply, needed + 4096, whole.work - 1);
    QCOMPARE(short1.error, int(SOAP_EOM));
    QVERIFY(short1.work <= whole.work - 1); // the charge that would pass the limit is not made
    QCOMPARE(normalize(reply, needed + 4096, whole.work / 2).error, int(SOAP_EOM));
    // Where it is the runtime's reading of the copies (their named
    // references priced) that would pass the limit, refused before anything
    // is copied: its work that of reading the reply, far short of the limit.
    const QByteArray named = envelope("<r>" + QByteArray("<a href=\"#v\"/>").repeated(100) + "</r><m id=\"v\">"
                                      + QByteArray("&q;").repeated(100) + "</m>");
    const Form priced = normalize(named);
    QCOMPARE(priced.error, 0);
    QVERIFY(priced.work >= 100 * 100 * SoapReplyForm::NamePrice);
    const Form refused = normalize(named, 64 * 1024 * 1024, priced.work - 100 * 100 * SoapReplyForm::NamePrice / 4);
    QCOMPARE(refused.error, int(SOAP_EOM));
    QVERIFY2(refused.work < priced.work / 4,
             qPrintable(QString("refused at %1 of %2").arg(refused.work).arg(priced.work)));
}

// The maps' hash: SipHash-2-4 as its authors give it (key 00..0f, messages
// 00 01 02 ...), and a key of the process's own.
void TestReplyForm::keyedHash()
{
    unsigned char key[16], message[64];
    for (int i = 0; i < 16; ++i)
        key[i] = static_cast<unsigned char>(i);
    for (int i = 0; i < 64; ++i)
        message[i] = static_cast<unsigned char>(i);
    const SipHash::Key k = SipHash::keyOf(key);
    QCOMPARE(SipHash::hash(k, message, 0), Q_UINT64_C(0x726fdb47dd0e0e31));
    QCOMPARE(SipHash::hash(k, message, 1), Q_UINT64_C(0x74f839c593dc67fd));
    QCOMPARE(SipHash::hash(k, message, 8), Q_UINT64_C(0x93f5f5799a932462));
    QCOMPARE(SipHash::hash(k, message, 15), Q_UINT64_C(0xa129ca6149be45e5));
    QCOMPARE(SipHash::hash(k, message, 63), Q_UINT64_C(0x958a324ceb064572));
    const SipHash::Key own = SipHash::processKey();
    QVERIFY(own.k0 != k.k0 || own.k1 != k.k1);
    QCOMPARE(SipHash::processKey().k0, own.k0);
}

// The form's work, counted (bytes hashed, compared and copied, elements
// copied, and the runtime's reading of what it writes), stays within
// WorkFactor times the reply, however the reply is laid out: each id's text
// is looked up once, never again for each copy. A count, not a time: it
// holds on a loaded machine.
void TestReplyForm::work_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("error");

    // A value holding 40 references to an id of 100 000 bytes, and 1 000
    // elements referring to that value: 40 000 copies of a reference to the
    // long id, in a reply of 4 MB.
    const QByteArray longId(100000, 'i');
    QByteArray value = "<m id=\"v\">" + ("<x href=\"#" + longId + "\"/>").repeated(40) + "</m>";
    QTest::newRow("copies of references to a long id")
        << envelope("<r>" + QByteArray("<a href=\"#v\"/>").repeated(1000) + "</r>" + value + "<m id=\"" + longId
                    + "\">t</m>")
        << 0;
    // Twenty ids that differ in their last bytes only, each referred to
    // from a value that 500 elements refer to.
    QByteArray ids, refs;
    for (int i = 0; i < 20; ++i) {
        const QByteArray id = QByteArray(20000, 'k') + QByteArray::number(i);
        ids += "<m id=\"" + id + "\">" + QByteArray::number(i) + "</m>";
        refs += "<x href=\"#" + id + "\"/>";
    }
    QTest::newRow("ids that differ in their last bytes")
        << envelope("<r>" + QByteArray("<a href=\"#v\"/>").repeated(500) + "</r><m id=\"v\">" + refs + "</m>" + ids)
        << 0;
    QTest::newRow("SOAP 1.2: copies of references to a long id")
        << QByteArray("<e:Envelope xmlns:e=\"" + Env12 + "\" xmlns:c=\"" + Enc12 + "\"><e:Body><r>"
                      + QByteArray("<a c:ref=\"v\"/>").repeated(1000) + "<m c:id=\"v\">"
                      + ("<x c:ref=\"" + longId + "\"/>").repeated(40) + "</m><m c:id=\"" + longId + "\">t</m></r>"
                      "</e:Body></e:Envelope>")
        << 0;
    // A long prefix on every element: written as a short one.
    QTest::newRow("a long prefix on every element")
        << envelope("<r xmlns:" + QByteArray(1100, 'p') + "=\"urn:t\">"
                    + ("<" + QByteArray(1100, 'p') + ":a/>").repeated(2000) + "</r>")
        << 0;
    QTest::newRow("references to nothing, and ids given twice")
        << envelope("<r>" + repeated(20000, "<a href=\"#n%\"/><b id=\"x\"/>") + "</r>") << 0;
    // A value that doubles at every step: refused once measured.
    QByteArray doubling;
    for (int i = 0; i < 60; ++i) {
        const QByteArray next = "<x href=\"#c" + QByteArray::number(i + 1) + "\"/>";
        doubling += "<m id=\"c" + QByteArray::number(i) + "\">" + next + next + "</m>";
    }
    QTest::newRow("values that double at every step")
        << envelope("<r><a href=\"#c0\"/></r>" + doubling + "<m id=\"c60\">x</m>") << int(SOAP_EOM);
    // A form much larger than its reply: the copies are work too.
    QTest::newRow("a value copied a thousand times")
        << envelope("<r>" + QByteArray("<a href=\"#v\"/>").repeated(1000) + "</r><m id=\"v\">" + QByteArray(900, 'v')
                    + "</m>")
        << 0;
    // A value full of references, the quote that ends it far off: read
    // whole, as it came.
    QTest::newRow("a value full of &amp;")
        << envelope("<r a=\"" + QByteArray("&amp;").repeated(200000) + "\"/>") << 0;
    QTest::newRow("a value of 50 000 &;") << envelope("<r a=\"" + QByteArray("&;").repeated(50000) + "\"/>") << 0;
    // A value of named references the runtime looks up, as an attribute or
    // a text, referred to from many elements: each copy is read again by
    // the runtime, where the runtime alone reads the value once. As many
    // copies as the bytes the form may make hold (the limits of `work`), at
    // 100 KB, 1 MB and 8 MB: past the work the reply may buy.
    const auto valueReferred = [](int names, int references, bool attribute, int bytes = 0) {
        const QByteArray value = QByteArray("&q;").repeated(names);
        const QByteArray refs = QByteArray("<a href=\"#v\"/>").repeated(references);
        const QByteArray pad(std::max(0, bytes - refs.size() - value.size()), 'p');
        return envelope("<r>" + refs + "<p>" + pad + "</p></r>"
                        + (attribute ? "<m id=\"v\" a=\"" + value + "\">t</m>" : "<m id=\"v\">" + value + "</m>"));
    };
    for (const bool attribute : {true, false}) {
        const char *where = attribute ? "an attribute" : "a text";
        QTest::addRow("%s of &q; referred to, 100 KB", where)
            << valueReferred(133, 2000, attribute, 100000) << int(SOAP_EOM);
        QTest::addRow("%s of &q; referred to, 1 MB", where)
            << valueReferred(33, 20000, attribute, 1000000) << int(SOAP_EOM);
        QTest::addRow("%s of &q; referred to, 8 MB", where)
            << valueReferred(33, 160000, attribute, 8000000) << int(SOAP_EOM);
    }
    // Fewer copies: read, each priced.
    QTest::newRow("an attribute of &q; referred to a few times") << valueReferred(2000, 20, true) << 0;
    QTest::newRow("a text of &q; referred to a few times") << valueReferred(2000, 20, false) << 0;
    // A text whose markup the form writes otherwise, kept as it came: read
    // by the runtime when a call takes it as a text, its names priced.
    QTest::newRow("a kept text of &;")
        << envelope("<r><t>x<b id=\"i\"/>" + QByteArray("&;").repeated(20000) + "</t></r>") << 0;
    QTest::newRow("a kept text of &;, 8 MB")
        << envelope("<r><t>x<b id=\"i\"/>" + QByteArray("&;").repeated(4100000) + "</t></r>") << int(SOAP_EOM);
    QTest::newRow("a value of &;, 8 MB") << envelope("<r a=\"" + QByteArray("&;").repeated(4100000) + "\"/>")
                                         << int(SOAP_EOM);
    // Each a look-up in the runtime's table of names: so many are refused.
    QTest::newRow("a value full of &;") << envelope("<r a=\"" + QByteArray("&;").repeated(500000) + "\"/>")
                                        << int(SOAP_EOM);
    // Ids nested in one value, each referred to once: the copies would
    // pass any limit, and measuring them must not take longer than reading.
    QByteArray nested, referring;
    for (int i = 0; i < 4000; ++i) {
        nested += "<a id=\"n" + QByteArray::number(i) + "\">";
        referring += "<b href=\"#n" + QByteArray::number(i) + "\"/>";
    }
    for (int i = 0; i < 4000; ++i)
        nested += "</a>";
    QTest::newRow("ids nested in one value, each referred to once")
        << envelope("<r><x>" + referring + "</x></r><m id=\"v\">" + nested + "</m>") << int(SOAP_EOM);
    // Keys that one std::hash sends to one value: every lookup would walk
    // all of them.
    const std::vector<std::string> keys = StdHashCollisions::keys(10, StdHashCollisions::markup());
    QByteArray collidingIds, declarations, closing, names;
    for (const std::string &k : keys) {
        const QByteArray key = QByteArray::fromStdString(k);
        collidingIds += "<a id=\"" + key + "\"/>";
        declarations += "<a xmlns:" + key + "=\"urn:x\">";
        closing += "</a>";
        names += " " + key + "=\"\"";
    }
    QTest::newRow("colliding ids") << envelope("<r>" + collidingIds + "</r>") << 0;
    QTest::newRow("colliding prefixes") << envelope("<r>" + declarations + closing + "</r>") << 0;
    QTest::newRow("colliding attribute names") << envelope("<r" + names + "/>") << 0;
    // What the form reads of a value no element refers to (rendered and
    // recorded, as one may yet): the costliest bytes of all, as none of
    // them is in the form.
    const QByteArray amps = QByteArray("&amp;").repeated(100000);
    const QByteArray plain = QByteArray(500000, 'x');
    QTest::newRow("a value none refers to, its attribute full of &amp;")
        << envelope("<r/><m id=\"v\" x=\"" + amps + "\"/>") << 0;
    QTest::newRow("a value none refers to, its type a long QName")
        << envelope("<r/><m id=\"v\" xsi:type=\"" + plain + "\"/>") << 0;
    QTest::newRow("a value none refers to, its nil long") << envelope("<r/><m id=\"v\" xsi:nil=\"" + plain + "\"/>")
                                                         << 0;
    QTest::newRow("a long namespace declared again")
        << envelope("<r><a xmlns:p=\"" + plain + "\"/><a xmlns:p=\"" + plain + "\"/></r>") << 0;
    // As many as an element may declare, on each of nested elements: the
    // prefixes' own bytes are the reply, and almost none of the form.
    QByteArray levels;
    int depth = 0;
    const std::vector<std::string> many = StdHashCollisions::keys(13, StdHashCollisions::markup());
    for (std::size_t i = 0; i < many.size(); ++depth) {
        levels += "<a";
        for (std::size_t j = 0; j < SoapReplyForm::MaxAttributes && i < many.size(); ++j, ++i)
            levels += " xmlns:" + QByteArray::fromStdString(many[i]) + "=\"urn:x\"";
        levels += ">";
    }
    QTest::newRow("colliding prefixes, 1 024 on each of nested elements")
        << envelope("<r>" + levels + QByteArray("</a>").repeated(depth) + "</r>") << 0;
}

void TestReplyForm::work()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, error);

    // Within the limits the fuzz target gives, the work's own limit the
    // bound: a path that is not linear stops there instead of running on.
    const std::size_t limit = 8 * std::size_t(reply.size()) + (1 << 20);
    const Form f = normalize(reply, limit, workBound(reply));
    const QString figures = QString("work %1, reply %2, form %3, its reading %4")
                                .arg(f.work)
                                .arg(reply.size())
                                .arg(f.text.size())
                                .arg(FormCheck::readingPrice(f, std::string_view(reply.constData(), std::size_t(reply.size()))));
    // Counted from both sides: every byte written is charged, and every
    // named reference at the runtime's price, and no more than the bound is;
    // a reply refused makes nothing.
    QVERIFY2(f.work >= FormCheck::readingPrice(f, std::string_view(reply.constData(), std::size_t(reply.size()))), qPrintable(figures));
    QVERIFY2(f.work <= workBound(reply), qPrintable(figures));
    QVERIFY2(f.error == error, qPrintable(QString("error %1, ").arg(f.error) + figures));
}

// The form's exact work on a few small replies, under the test's key: a
// charge halved or dropped anywhere on their way shows here. Where a
// change of the form's reading changes what it charges, these figures are
// the ones to set again, from the failure's message.
void TestReplyForm::workFigures_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("work");

    QTest::newRow("a plain response")
        << envelope("<ns1:r xmlns:ns1=\"urn:t\"><return><code>0</code><token>tok</token></return></ns1:r>") << 5017;
    QTest::newRow("a value referred to twice")
        << envelope("<ns1:r xmlns:ns1=\"urn:t\"><return href=\"#id0\"/><return href=\"#id0\"/></ns1:r>"
                    "<multiRef id=\"id0\" xsi:type=\"ns2:R\" xmlns:ns2=\"urn:t\"><code>0</code></multiRef>")
        << 5974;
    QTest::newRow("a string's content kept as it came")
        << envelope("<ns1:r xmlns:ns1=\"urn:t\"><return><message>see <a href=\"#top\">here</a></message></return>"
                    "</ns1:r>")
        << 5225;
    // Ten ids: the map of ids grows past its first slots.
    QTest::newRow("ten values, each referred to")
        << envelope("<r>" + repeated(10, "<a href=\"#i%\"/>") + "</r>" + repeated(10, "<m id=\"i%\">%</m>")) << 6666;
    QTest::newRow("a default namespace, a type, references in a value")
        << envelope("<r xmlns=\"urn:t\"><a xsi:type=\"R\" v=\"&amp;&#x1F600;\">x&lt;y</a></r>") << 5084;
    // Paths the rows above do not take: with them, every charge of the form
    // is met at least once (a fault's code, a faulty reply's tail, names
    // compared pairwise, a kept content copied, the price of a copy's
    // attributes, a missing value's own attributes, SOAP 1.2's whole ids).
    QTest::newRow("a fault, its code a QName in its text")
        << envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>bad</faultstring></s:Fault>") << 4489;
    QTest::newRow("a reply cut short, a named reference in what is left of it")
        << envelope("<r><a>1</a><b x=1>&q;</b></r>") << 4161;
    QTest::newRow("two attributes of one namespace on a tag")
        << envelope("<r><a xsi:type=\"xsd:int\" xsi:nil=\"false\">1</a></r>") << 4400;
    QTest::newRow("a kept content within a value referred to")
        << envelope("<r><a href=\"#v\"/></r><m id=\"v\"><message>see <b href=\"#top\">here</b></message></m>") << 4745;
    QTest::newRow("a value referred to twice, attributes and named references within it")
        << envelope("<r><a href=\"#v\"/><a href=\"#v\"/></r><m id=\"v\"><c x=\"1\" y=\"&q;\">&q;</c></m>") << 5427;
    QTest::newRow("a reference to nothing, with attributes of its own")
        << envelope("<r><a href=\"#none\" x=\"1\" y=\"&q;\"/></r>") << 4547;
    const QByteArray longId(1100, 'i');
    QTest::newRow("SOAP 1.2: a value after the response, its id longer than the runtime keeps")
        << QByteArray("<e:Envelope xmlns:e=\"" + Env12 + "\" xmlns:c=\"" + Enc12 + "\"><e:Body><r><a c:ref=\"" + longId
                      + "\"/></r><m c:id=\"" + longId + "\">t</m></e:Body></e:Envelope>")
        << 17063;
    QTest::newRow("a namespace declared again as it was, on each value of a list")
        << envelope("<r><a xmlns:p=\"urn:p\" p:x=\"1\">1</a><a xmlns:p=\"urn:p\" p:x=\"2\">2</a></r>") << 5004;
    QTest::newRow("a prefix bound to no namespace, on a name and on an attribute")
        << envelope("<r><p:a xmlns:p=\"\" p:x=\"1\">1</p:a></r>") << 4319;
}

void TestReplyForm::workFigures()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, work);

    const Form f = normalizeKeyed(reply);
    QCOMPARE(f.error, 0);
    QCOMPARE(f.work, std::size_t(work));
    QCOMPARE(normalizeKeyed(reply).work, f.work);
    // Held to its limit to the unit: the whole work allowed, the form;
    // a unit less, refused at the last charge, which is not counted.
    const Form atLimit = normalizeKeyed(reply, f.work);
    QCOMPARE(atLimit.error, 0);
    QCOMPARE(text(atLimit), text(f));
    const Form short1 = normalizeKeyed(reply, f.work - 1);
    QCOMPARE(short1.error, int(SOAP_EOM));
    QVERIFY(short1.text.empty());
    QVERIFY(short1.work < f.work && f.work - short1.work <= f.work / 4);
    // Under any limit, refused at the charge that would pass it: never past
    // the limit, short of it by that charge alone (no charge here is a
    // quarter of the work), and never less for a larger limit.
    std::size_t previous = 0;
    for (std::size_t limit = 0; limit < f.work; ++limit) {
        const Form refused = normalizeKeyed(reply, limit);
        const QString figures = QString("limit %1, refused at %2").arg(limit).arg(refused.work);
        QCOMPARE(refused.error, int(SOAP_EOM));
        QVERIFY2(refused.work <= limit && limit - refused.work < f.work / 4, qPrintable(figures));
        QVERIFY2(refused.work >= previous, qPrintable(figures));
        previous = refused.work;
    }
}

// Deep and record-heavy replies, read or refused: what each element and
// reference costs is counted, and kept to a few units a byte. Each markup
// byte is charged once where it is looked at (not once for each kind of
// markup it might open), what a name without a prefix means is known
// without hashing, a value's bytes are looked at once, not three times.
// (The reading before took 11.1, 7.6 and 7.1 units a byte of these. Of the
// last, 2.6 a byte is the price of the runtime's reading of the 30 000
// copies' elements, and 1.1 the walks of the copies' end tags' names.)
void TestReplyForm::deepShapes_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("error");
    QTest::addColumn<double>("perByte"); // the work's bound, per byte of the reply

    const int levels = 100000;
    QTest::newRow("elements nested in a record as deep as the reply allows")
        << envelope("<r><x>" + QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels) + "</x></r>")
        << 0 << 8.0;
    QByteArray nested, referring;
    for (int i = 0; i < 15000; ++i) {
        nested += "<a id=\"n" + QByteArray::number(i) + "\">";
        referring += "<b href=\"#n" + QByteArray::number(i) + "\"/>";
    }
    QTest::newRow("ids nested in one value, each referred to, empty elements filling the innermost")
        << envelope("<r><x>" + referring + "</x></r><m id=\"v\">" + nested + QByteArray("<e/>").repeated(100000)
                    + QByteArray("</a>").repeated(15000) + "</m>")
        << int(SOAP_EOM) << 5.5;
    QByteArray alike, values;
    for (int i = 0; i < 30000; ++i)
        alike += "<b href=\"#kkkkkkkkkkkk" + QByteArray::number(100 + i % 100) + "\"/>";
    for (int i = 0; i < 100; ++i)
        values += "<m id=\"kkkkkkkkkkkk" + QByteArray::number(100 + i) + "\"/>";
    QTest::newRow("references to ids alike but for their last bytes, each value referred to many times")
        << envelope("<r><x>" + alike + "</x></r>" + values) << 0 << 9.5;
}

void TestReplyForm::deepShapes()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, error);
    QFETCH(double, perByte);

    const std::size_t limit = 8 * std::size_t(reply.size()) + (1 << 20);
    const Form f = normalize(reply, limit);
    QCOMPARE(f.error, error);
    const double measured = double(f.work) / double(reply.size());
    QVERIFY2(measured <= perByte, qPrintable(QString("work %1 on %2 bytes: %3 a byte")
                                                  .arg(f.work).arg(reply.size()).arg(measured)));
}

// The one way the form reads a reply: every step charges the bytes it
// passes and every search the bytes it looks at, in the step; what a step
// hands out can be looked at again only at a charge (a comparison, a copy,
// a search, a walk, a plain view of a few bytes), so that a loop added over
// them shows in the work. What it has passed is never more than what it
// charged.
namespace {
struct CountingMeter
{
    std::size_t work = 0;
    void charge(std::size_t n) { work += n; }
};
} // namespace

void TestReplyForm::cursorCharges()
{
    CountingMeter meter;
    const std::string_view bytes = "name  rest&amp;<x>tail";
    SoapReplyForm::Cursor<CountingMeter> in(bytes, meter);
    const auto name = in.takeWhile([](unsigned char c) { return c != ' '; });
    QCOMPARE(meter.work, std::size_t(5)); // four passed, the blank that stopped it looked at
    QVERIFY(name.is("name"));             // compared with a name of the form's own: no more
    QCOMPARE(meter.work, std::size_t(5));
    in.advance(2);
    QCOMPARE(meter.work, std::size_t(7));
    QCOMPARE(in.find('<', std::string_view::npos), std::size_t(15));
    QCOMPARE(meter.work, std::size_t(7 + 10)); // looked ahead to the '<', not moved
    QVERIFY(in.takeUntil('&').is("rest"));
    QCOMPARE(meter.work, std::size_t(17 + 5));
    QVERIFY(in.skipPast("<x>"));
    QCOMPARE(in.at(), std::size_t(18));
    QCOMPARE(meter.work, std::size_t(22 + 8));
    QVERIFY(!in.startsWith("tall"));
    QCOMPARE(meter.work, std::size_t(30 + 4));
    QVERIFY(in.at() <= meter.work);

    // Bytes passed, handed out again: nothing looked at until they are.
    const auto again = in.span(0, 4);
    QCOMPARE(again.size(), std::size_t(4));
    QCOMPARE(again.substr(1).size(), std::size_t(3));
    QCOMPARE(meter.work, std::size_t(34));
    QVERIFY(again == std::string_view("name")); // compared
    QCOMPARE(meter.work, std::size_t(38));
    QVERIFY(again != std::string_view("nam")); // another length: no byte looked at
    QCOMPARE(meter.work, std::size_t(38));
    std::string copy;
    again.appendTo(copy); // copied
    QCOMPARE(copy, std::string("name"));
    QCOMPARE(meter.work, std::size_t(42));
    SoapReplyForm::BytePool pool;
    const uint32_t kept = again.appendTo(pool); // copied into the pool, by the bytes themselves
    QCOMPARE(pool.at(kept, 4), std::string_view("name"));
    QCOMPARE(meter.work, std::size_t(46));
    QCOMPARE(again.find('m'), std::size_t(2)); // searched, to the byte found
    QCOMPARE(meter.work, std::size_t(49));
    QCOMPARE(int(again.back()), int('e'));
    QCOMPARE(meter.work, std::size_t(50));
    QCOMPARE(again.window<3>(), std::string_view("nam")); // a window: no more of them as a view
    QCOMPARE(meter.work, std::size_t(53));
    // Walked, again: each step charged as the cursor's.
    auto walk = again.walk();
    walk.takeWhile([](unsigned char) { return true; });
    QCOMPARE(meter.work, std::size_t(57));
    // A cursor over part of what it passed charges the same meter.
    auto part = in.over(6, 10);
    QVERIFY(part.takeUntil('x').is("rest"));
    QCOMPARE(meter.work, std::size_t(61));
}
// No bytes without a meter: every one can be walked (an attribute's empty
// value too).
static_assert(!std::is_default_constructible_v<SoapReplyForm::Bytes<CountingMeter>>,
              "bytes are made with their meter");

// The pool of values to copy: each piece read back as it was kept, whole in
// the numbers of one chunk where it is no larger than a quarter of one, no
// two pieces sharing a number, at a chunk's edge too (a piece filling the
// room left exactly, one byte more, a piece of a chunk, of more, of a
// quarter and one byte).
void TestReplyForm::poolEdges_data()
{
    QTest::addColumn<QList<int>>("sizes");

    constexpr int Chunk = int(SoapReplyForm::BytePool::ChunkBytes);
    constexpr int Quarter = Chunk / 4;
    QTest::newRow("pieces filling a chunk exactly, then single bytes") << QList<int>{Quarter, Quarter, Quarter, Quarter, 1, 1};
    QTest::newRow("a piece filling the room left exactly") << QList<int>{Quarter, Quarter, Quarter, Quarter - 100, 100, 1};
    QTest::newRow("a piece one byte more than the room left")
        << QList<int>{Quarter, Quarter, Quarter, Quarter - 100, 101, 1};
    QTest::newRow("a quarter chunk and one byte: a block of its own") << QList<int>{1, Quarter + 1, 1, Quarter + 1};
    QTest::newRow("a piece of a chunk") << QList<int>{1, Chunk, 1, Chunk, 1};
    QTest::newRow("pieces larger than a chunk") << QList<int>{10, Chunk + 5, 10, 2 * Chunk, 10, 2 * Chunk + 1, 10};
    QTest::newRow("empty pieces among them") << QList<int>{0, 5, 0, Quarter, 0};
}

void TestReplyForm::poolEdges()
{
    QFETCH(QList<int>, sizes);

    constexpr std::size_t Chunk = SoapReplyForm::BytePool::ChunkBytes;
    SoapReplyForm::BytePool pool;
    std::vector<std::string> pieces;
    std::vector<uint32_t> numbers;
    for (int i = 0; i < sizes.size(); ++i) {
        // Bytes of its own: its number among the pieces, then a letter.
        std::string piece = std::to_string(i) + ':';
        piece.resize(std::size_t(sizes[i]), char('a' + i % 26));
        // Kept in two parts, its first half and the rest.
        const std::string_view whole(piece);
        numbers.push_back(pool.append(whole.substr(0, whole.size() / 2), whole.substr(whole.size() / 2)));
        pieces.push_back(piece);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::size_t n = pieces[i].size();
        QVERIFY2(pool.at(numbers[i], n) == pieces[i], qPrintable(QString("piece %1 of %2 bytes at %3").arg(i).arg(n).arg(numbers[i])));
        if (n && n <= Chunk / 4)
            QVERIFY2(numbers[i] / Chunk == (numbers[i] + n - 1) / Chunk,
                     qPrintable(QString("piece %1 of %2 bytes at %3, past its chunk").arg(i).arg(n).arg(numbers[i])));
        for (std::size_t j = 0; j < i; ++j) {
            const std::size_t m = pieces[j].size();
            if (n && m)
                QVERIFY2(numbers[i] + n <= numbers[j] || numbers[j] + m <= numbers[i],
                         qPrintable(QString("pieces %1 and %2 share numbers").arg(j).arg(i)));
        }
    }
}

namespace {

// Makers of forms for the fuzz target's checks (replyformcheck.h): the form
// itself, or one that charges more or less than it does, or passes the
// limit it is given.
struct Maker
{
    enum Kind {
        Form,       // the form itself
        PerByte,    // charging `units` more for each byte of the reply, as a loop over it would
        Square,     // charging, for each byte of the reply, one unit for each byte: a loop over it for each byte
        Short,      // its work `units` less than the runtime's price of reading it
        WithoutList, // its work less the runtime's clearing of its list of attributes at each element
        Unlimited,  // made whatever its work limit
        PastLimit,  // refused where it would pass its limit, its work `units` past it
    };
    int kind = Form;
    std::size_t units = 0;

    SoapReplyForm::Form operator()(const char *data, std::size_t size, std::size_t maxBytes, std::size_t maxWork) const
    {
        SoapReplyForm::Limits limits;
        limits.maxBytes = maxBytes;
        limits.maxWork = kind == Unlimited || kind == PastLimit ? SIZE_MAX : maxWork;
        const auto form = [&] {
            return SoapReplyForm::normalize(data, size, SoapReplyForm::Vocabulary::of(tavrows::tavrodiag_namespaces),
                                            limits);
        };
        if (kind == PerByte || kind == Square) {
            // Charged first, a step for each byte, through the form's own
            // meter: stopped at the step that would pass the limit.
            SoapReplyForm::Meter meter(limits);
            try {
                for (std::size_t i = 0; i < size; ++i)
                    meter.charge(kind == PerByte ? units : size);
            } catch (const SoapReplyForm::Stopped &) {
                SoapReplyForm::Form refused;
                refused.error = meter.error();
                refused.work = meter.work();
                return refused;
            }
            limits.maxWork -= meter.work();
            SoapReplyForm::Form f = form();
            f.work += meter.work();
            return f;
        }
        SoapReplyForm::Form f = form();
        if (kind == Short && !f.error)
            f.work = FormCheck::readingPrice(f, std::string_view(data, size)) - units;
        if (kind == WithoutList && !f.error) {
            std::set<std::string_view> listed;
            std::size_t elements = 0;
            FormCheck::lookUps(f.text.data(), f.text.size() - f.tailBytes, nullptr, &elements, &listed);
            f.work -= elements * SoapReplyForm::listPrice(listed.size());
        }
        if (kind == PastLimit && f.work > maxWork) {
            SoapReplyForm::Form refused;
            refused.error = SOAP_EOM;
            refused.work = maxWork + units;
            return refused;
        }
        return f;
    }
};

} // namespace

// The fuzz target's own checks of the form's work, each shown able to fail:
// a form that charges less than the runtime's price of reading it, one
// whose own work passes OwnFactor a byte and OwnBase (a loop over the reply
// for each of its bytes, at fuzzing's sizes; refused past the bound where
// it passes the target's limit too), and a call's limit that does not
// refuse a form past it, or is passed. The form itself passes them all.
void TestReplyForm::fuzzTargetChecks_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("check");

    using Check = ReplyFormCheck::Check;
    const QByteArray plain = envelope("<r><a>1</a><b x=\"y\">text</b></r>");
    // 64 KB of text: its own work some 3 units a byte (200 K), so that 65
    // more a byte pass OwnFactor's 64 and OwnBase, and 60 do not.
    const QByteArray text = envelope("<r><t>" + QByteArray(64 * 1024, 't') + "</t></r>");
    // A value of 100 named references copied 700 times: the price of
    // reading the form, 4.7 M units, passes the call's limit of a reply of
    // 10 KB (4.36 M).
    const QByteArray copied = envelope("<r>" + QByteArray("<a href=\"#v\"/>").repeated(700) + "</r><m id=\"v\">"
                                       + QByteArray("&q;").repeated(100) + "</m>");
    QTest::newRow("the form") << plain << int(Maker::Form) << 0 << int(Check::None);
    QTest::newRow("the form, past the call's limit: refused under it") << copied << int(Maker::Form) << 0
                                                                         << int(Check::None);
    QTest::newRow("the form, 64 KB") << text << int(Maker::Form) << 0 << int(Check::None);
    QTest::newRow("charged its price") << plain << int(Maker::Short) << 0 << int(Check::None);
    QTest::newRow("charged a unit less than its price") << plain << int(Maker::Short) << 1 << int(Check::Floor);
    // 4 000 elements, the runtime's list of attributes long (64 names, 28
    // namespaces more): a form that does not charge its clearing at each
    // element charges less than the price.
    QByteArray names, declarations;
    for (int i = 0; i < 64; ++i)
        names += " n" + QByteArray::number(i) + "=\"\"";
    for (int i = 0; i < 28; ++i)
        declarations += " xmlns:q" + QByteArray::number(i) + "=\"urn:q" + QByteArray::number(i) + "\"";
    const QByteArray longList = envelope("<r" + declarations + "><p" + names + "/>" + QByteArray("<a/>").repeated(4000)
                                         + "</r>");
    QTest::newRow("a long list of attributes, the form") << longList << int(Maker::Form) << 0 << int(Check::None);
    QTest::newRow("a long list of attributes, its clearing not charged")
        << longList << int(Maker::WithoutList) << 0 << int(Check::Floor);
    QTest::newRow("charged 60 units more a byte") << text << int(Maker::PerByte) << 60 << int(Check::None);
    QTest::newRow("charged 65 units more a byte") << text << int(Maker::PerByte) << 65 << int(Check::OwnWork);
    QTest::newRow("charged for each byte as many as the reply, 4 KB")
        << envelope("<r><t>" + QByteArray(4000, 't') + "</t></r>") << int(Maker::Square) << 0 << int(Check::OwnWork);
    // Past the limit far above the bound: refused, its work past the bound.
    QTest::newRow("charged for each byte as many as the reply, 10 KB: refused")
        << envelope("<r><t>" + QByteArray(10000, 't') + "</t></r>") << int(Maker::Square) << 0 << int(Check::Refused);
    QTest::newRow("made past the call's limit") << copied << int(Maker::Unlimited) << 0 << int(Check::CallLimit);
    QTest::newRow("made past its limit within the call's") << plain << int(Maker::Unlimited) << 0 << int(Check::None);
    QTest::newRow("refused a unit past the call's limit") << copied << int(Maker::PastLimit) << 1 << int(Check::CallLimit);
    QTest::newRow("refused at the call's limit") << copied << int(Maker::PastLimit) << 0 << int(Check::None);
}

void TestReplyForm::fuzzTargetChecks()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, kind);
    QFETCH(int, units);
    QFETCH(int, check);

    const ReplyFormCheck::Broken broken
        = ReplyFormCheck::check(reply.constData(), std::size_t(reply.size()), Maker{kind, std::size_t(units)});
    QVERIFY2(int(broken.check) == check,
             qPrintable(QString("check %1 (%2) where %3 was expected: %4")
                            .arg(int(broken.check))
                            .arg(broken.condition ? broken.condition : "none")
                            .arg(check)
                            .arg(QString::fromStdString(broken.figures))));
}

// A value of elements, with many attributes or none, referred to: the
// runtime reads each element of each copy (in a record, some 72 bytes'
// worth: each member compared with its name) and looks each attribute up
// in its list of attributes (some 45 bytes' worth), where the runtime alone
// reads the value once; so each copy pays ElementPrice for each element
// and NamePrice for each attribute. Past what the reply may buy: refused.
void TestReplyForm::copiesPriced_data()
{
    QTest::addColumn<int>("elements");
    QTest::addColumn<int>("attributes");
    QTest::addColumn<int>("references");
    QTest::addColumn<int>("pad"); // bytes of text besides
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("longList"); // 28 more namespaces and 64 names of attributes besides

    QTest::newRow("attributes, 100 KB, a few copies: read") << 1000 << 16 << 3 << 0 << 0 << false;
    QTest::newRow("attributes, 100 KB, a dozen copies") << 1000 << 16 << 12 << 0 << int(SOAP_EOM) << false;
    QTest::newRow("attributes, 1 MB") << 10000 << 16 << 2 << 0 << int(SOAP_EOM) << false;
    // Half the reply a value of elements of 64 attributes, copied eight
    // times; the rest a text.
    QTest::newRow("attributes, 8 MB") << 9000 << 64 << 8 << 3900000 << int(SOAP_EOM) << false;
    // A quarter of the reply a value of empty elements, referred to from
    // 16 places.
    QTest::newRow("empty elements, 100 KB, a few copies: read") << 6000 << 0 << 3 << 70000 << 0 << false;
    QTest::newRow("empty elements, 100 KB, 16 copies") << 6000 << 0 << 16 << 70000 << int(SOAP_EOM) << false;
    QTest::newRow("empty elements, 1 MB, 16 copies") << 62500 << 0 << 16 << 700000 << int(SOAP_EOM) << false;
    QTest::newRow("empty elements, 8 MB, 16 copies") << 500000 << 0 << 16 << 6000000 << int(SOAP_EOM) << false;
    // The same with the runtime's list of attributes long: it walks the
    // list at each element of each copy, and each costs more.
    QTest::newRow("empty elements, a long list, 100 KB, a few copies: read") << 6000 << 0 << 3 << 70000 << 0 << true;
    QTest::newRow("empty elements, a long list, 100 KB, copies only the list makes too many")
        << 6000 << 0 << LongListCopies << 70000 << int(SOAP_EOM) << true;
}

void TestReplyForm::copiesPriced()
{
    QFETCH(int, elements);
    QFETCH(int, attributes);
    QFETCH(int, references);
    QFETCH(int, pad);
    QFETCH(int, error);
    QFETCH(bool, longList);

    QByteArray element = "<z";
    for (int a = 0; a < attributes; ++a)
        element += " a" + QByteArray::number(a) + "=\"\"";
    element += "/>";
    QByteArray names, declarations;
    for (int i = 0; longList && i < 64; ++i)
        names += " n" + QByteArray::number(i) + "=\"\"";
    for (int i = 0; longList && i < 28; ++i)
        declarations += " xmlns:q" + QByteArray::number(i) + "=\"urn:q" + QByteArray::number(i) + "\"";
    const QByteArray reply = envelope("<r" + declarations + ">" + QByteArray("<a href=\"#v\"/>").repeated(references)
                                      + "<p" + names + ">" + QByteArray(pad, 'x') + "</p></r><m id=\"v\">"
                                      + element.repeated(elements) + "</m>");
    const Form f = normalize(reply, 8 * std::size_t(reply.size()) + (1 << 20), workBound(reply));
    const QString figures = QString("work %1, reply %2").arg(f.work).arg(reply.size());
    QCOMPARE(f.error, error);
    QVERIFY2(f.work <= workBound(reply), qPrintable(figures));
    if (!error) {
        // Each copy: the element that refers, and the value's elements.
        const std::size_t lookUps = std::size_t(references) * std::size_t(elements) * attributes;
        const std::size_t copied = std::size_t(references) * (std::size_t(elements) + 1);
        // The names of the form's attributes, declarations among them: the
        // runtime's list of attributes once it has read the form.
        std::set<std::string_view> listed;
        FormCheck::lookUps(f.text.data(), f.text.size(), nullptr, nullptr, &listed);
        QVERIFY(!longList || listed.size() > 64 + 28);
        QVERIFY2(f.work >= f.text.size() + lookUps * SoapReplyForm::NamePrice
                               + copied * SoapReplyForm::elementPrice(listed.size()),
                 qPrintable(figures));
        QVERIFY2(f.work >= FormCheck::readingPrice(f, std::string_view(reply.constData(), std::size_t(reply.size()))),
                 qPrintable(figures));
    }
}

void TestReplyForm::deadline()
{
    SoapReplyForm::Limits limits;
    limits.maxBytes = 1 << 30;
    limits.deadline = std::chrono::steady_clock::now();
    const QByteArray reply = envelope(QByteArray("<x/>").repeated(100000));
    const Form f = SoapReplyForm::normalize(reply.constData(), std::size_t(reply.size()),
                                            SoapReplyForm::Vocabulary::of(tavrows::tavrodiag_namespaces), limits);
    QVERIFY(f.expired);
    QCOMPARE(f.error, int(SOAP_EOF));
}

// A deadline that passes while the form works: the clock is looked at as
// the work grows, every ClockWork units, and the form stops at the first
// look past the deadline.
void TestReplyForm::deadlinePassesDuringTheWork()
{
    const QByteArray reply = envelope(QByteArray("<x/>").repeated(100000));
    SoapReplyForm::Limits limits;
    limits.maxBytes = 1 << 30;
    limits.now = secondsAsRead;
    g_clockReads = 0;
    const Form whole = SoapReplyForm::normalize(reply.constData(), std::size_t(reply.size()),
                                                SoapReplyForm::Vocabulary::of(tavrows::tavrodiag_namespaces), limits);
    QCOMPARE(whole.error, 0);
    QVERIFY2(g_clockReads >= 5, qPrintable(QString("the clock read %1 times").arg(g_clockReads)));
    // Passed at the third look.
    limits.deadline = std::chrono::steady_clock::time_point(std::chrono::seconds(3));
    g_clockReads = 0;
    const Form f = SoapReplyForm::normalize(reply.constData(), std::size_t(reply.size()),
                                            SoapReplyForm::Vocabulary::of(tavrows::tavrodiag_namespaces), limits);
    QVERIFY(f.expired);
    QCOMPARE(f.error, int(SOAP_EOF));
    QVERIFY(f.text.empty());
    QCOMPARE(g_clockReads, 3);
    QVERIFY2(f.work >= 3 * SoapReplyForm::ClockWork && f.work < 4 * SoapReplyForm::ClockWork,
             qPrintable(QString("stopped at work %1").arg(f.work)));
}

// The namespaces whose attributes the runtime reads come from the call's
// table: the envelope, the encoding and the schema instance, with their
// patterns for the other versions.
void TestReplyForm::vocabularyOfBothTables()
{
    const SoapReplyForm::Vocabulary v = SoapReplyForm::Vocabulary::of(tavrows::tavrodiag_namespaces);
    QCOMPARE(QByteArray(v.envelope), Env);
    QCOMPARE(QByteArray(v.encoding), Enc);
    QCOMPARE(QByteArray(v.instance), Xsi);
    QVERIFY(v.envelopePattern && v.encodingPattern && v.instancePattern);
    // A reply in SOAP 1.2's encoding namespace: its arrayType is read as a type.
    const Form f = normalize("<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body><r xmlns:c=\""
                             "http://www.w3.org/2003/05/soap-encoding\" xmlns:t=\"urn:t\"><l c:itemType=\"q:I\"/></r>"
                             "</e:Body></e:Envelope>");
    QVERIFY(text(f).contains("c:itemType=\"-:I\""));
}

// The reply may go once it is read: the form is the same, and the reply's
// memory is given back before the form is put together.
void TestReplyForm::letsTheReplyGo()
{
    const QByteArray reply = envelope("<r>" + QByteArray("<a href=\"#v\"/>").repeated(100) + "</r><m id=\"v\">1</m>");
    std::string held = reply.toStdString();
    SoapReplyForm::Limits limits;
    limits.maxBytes = 1 << 24;
    const Form f = SoapReplyForm::normalize(std::move(held), SoapReplyForm::Vocabulary::of(tavrows::tavrodiag_namespaces),
                                            limits);
    QCOMPARE(held.capacity(), std::string().capacity());
    QCOMPARE(text(f), text(normalize(reply)));
}

void TestReplyForm::namedReferences_data()
{
    QTest::addColumn<QByteArray>("name");

    // The runtime's table past the five of XML, in its order.
    const QList<QByteArray> table = QByteArray(
        "nbsp iexcl cent pound curren yen brvbar sect uml copy ordf laquo not shy reg macr deg plusmn sup2 sup3 acute "
        "micro para middot cedil sup1 ordm raquo frac14 frac12 frac34 iquest Agrave Aacute Acirc Atilde Auml Aring "
        "AElig Ccedil Egrave Eacute Ecirc Euml Igrave Iacute Icirc Iuml ETH Ntilde Ograve Oacute Ocirc Otilde Ouml "
        "times Oslash Ugrave Uacute Ucirc Uuml Yacute THORN szlig agrave aacute acirc atilde auml aring aelig ccedil "
        "egrave eacute ecirc euml igrave iacute icirc iuml eth ntilde ograve oacute ocirc otilde ouml divide oslash "
        "ugrave uacute ucirc uuml yacute thorn yuml").split(' ');
    QCOMPARE(table.size(), 96);
    QList<QByteArray> names{"lt", "gt", "amp", "quot", "apos", "LT", "Gt", "AMP", "Quot", "aPOS"};
    for (const QByteArray &n : table) {
        QByteArray capital = n.toLower();
        capital[0] = char(std::toupper(capital[0]));
        names << n << n.toUpper() << n.toLower() << capital;
        // Past a '"' the runtime's comparison looks no further.
        if (n.size() < 6)
            names << n + "\"" << n + "'";
        names << n.left(n.size() - 1) << n + "x";
    }
    names << "" << "q" << "Q" << "x" << "-" << "*" << "\"" << "'" << "n*" << "nb*" << "*sp" << "nb-p" << "nbs-"
          << "n\"bsp" << "\"nbsp" << "sup" << "sup4" << "frac1" << "frac24" << "1" << "12" << "ns1"
          << "\xc3\xa9" << "\xff" << "nbsp\xa0" << "\xe9t" << QByteArray("nbsp\0", 5)
          << QByteArray("lt\0", 3) << QByteArray("\0", 1) << QByteArray("a\0b", 3)
          // At and past the runtime's window of 7 bytes.
          << "nbspnbs" << "abcdefg" << "agravex" << "agraveyz" << "lt;" << "nbsp;";
    // Every byte as a name of its own (but '#', a numeric reference's), in
    // place of a table name's last letter (the runtime folds no case but
    // A-Z's) and after one (only a '"' ends its comparison).
    for (int b = 1; b < 256; ++b) {
        if (b == ';')
            continue;
        if (b != '#')
            names << QByteArray(1, char(b));
        names << "nbs" + QByteArray(1, char(b)) << "nbsp" + QByteArray(1, char(b));
    }
    QSet<QByteArray> seen;
    for (const QByteArray &n : names) {
        if (!seen.contains(n)) {
            seen << n;
            QTest::addRow("&%s;", n.toPercentEncoding(" &*\"'-#;").constData()) << n;
        }
    }
}

// The character the runtime reads for a named reference, in attributes and
// texts, as plain bytes or UTF-8: the runtime alone reads the reference as
// it reads a numeric one to the character the form finds for it.
void TestReplyForm::namedReferences()
{
    QFETCH(QByteArray, name);

    // The runtime reads up to 7 bytes past the '&', a ';' among them ending
    // the name: what is left is text.
    const QByteArray reference = name + ";";
    const int semicolon = reference.indexOf(';');
    const int windowBytes = std::min(semicolon, 7);
    const QByteArray window = reference.left(windowBytes);
    const QByteArray rest = reference.mid(semicolon < 7 ? semicolon + 1 : 7);
    const uint32_t c = SoapReplyForm::namedCharacter(std::string_view(window.constData(), size_t(window.size())));
    QVERIFY(c == '<' || c == '>' || c == '&' || c == '"' || c == '\'' || (c >= 0x7F && c <= 0xFF));
    const QByteArray numeric = "&#x" + QByteArray::number(c, 16) + ";";
    const char quote = name.contains('"') ? '\'' : '"';
    for (const soap_mode mode : {0, SOAP_C_UTFSTRING}) {
        const QByteArray asNamed = runtimeReads("a&" + reference + "b", quote, mode);
        QVERIFY2(!asNamed.startsWith("error"), asNamed.constData());
        QCOMPARE(asNamed, runtimeReads("a" + numeric + rest + "b", quote, mode));
    }
    if (c > '\'') {
        // As UTF-8 the text is the character itself.
        const QByteArray asNamed = runtimeReads("&" + reference, quote, SOAP_C_UTFSTRING);
        const QByteArray utf8 = QString(QChar(char16_t(c))).toUtf8();
        QVERIFY2(asNamed.endsWith("text=[" + utf8 + rest + "]"), asNamed.constData());
    }
}

QTEST_GUILESS_MAIN(TestReplyForm)
#include "tst_replyform.moc"
