// The normal form of a SOAP reply, as the runtime is handed it: the same
// document with its references resolved, no id or reference left, each
// namespace declared once on the root under one prefix (QNames in values
// following), the texts as they came, and what cannot be read handed over
// as it came from the last whole tag on, a little of it.

#include "servicenamespace.h"
#include "soapreplyform.h"
#include "tavrosoap.h"

#include <QXmlStreamReader>
#include <QtTest>

#include <chrono>

namespace {

using SoapReplyForm::Form;

const QByteArray Env = "http://schemas.xmlsoap.org/soap/envelope/";
const QByteArray Enc = "http://schemas.xmlsoap.org/soap/encoding/";
const QByteArray Xsi = "http://www.w3.org/2001/XMLSchema-instance";
const QByteArray Xsd = "http://www.w3.org/2001/XMLSchema";
const QByteArray Decl = " xmlns:s=\"" + Env + "\" xmlns:xsi=\"" + Xsi + "\" xmlns:xsd=\"" + Xsd + "\"";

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

Form normalize(const QByteArray &reply, std::size_t maxBytes = 64 * 1024 * 1024)
{
    SoapReplyForm::Limits limits;
    limits.maxBytes = maxBytes;
    return SoapReplyForm::normalize(reply.constData(), std::size_t(reply.size()),
                                    SoapReplyForm::Vocabulary::of(tavrows::tavrodiag_namespaces), limits);
}

QByteArray text(const Form &form)
{
    return QByteArray(form.text.data(), int(form.text.size()));
}

QByteArray repeated(int n, const char *pattern)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += QByteArray(pattern).replace("%", QByteArray::number(i));
    return out;
}

// What a form must be whatever the reply: no id or reference, declarations
// on the root only, each namespace there once. Read with Qt's own reader,
// up to where the reply's own text begins (a form of a faulty reply).
QString shapeFault(const QByteArray &form, int readableBytes)
{
    // From the root on: the prolog is the reply's own.
    int root = 0;
    while ((root = form.indexOf('<', root)) >= 0 && (form.mid(root, 2) == "<?" || form.mid(root, 2) == "<!"))
        ++root;
    QXmlStreamReader reader(form.mid(root, readableBytes - root));
    QSet<QString> declared;
    int elements = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamNamespaceDeclarations declarations = reader.namespaceDeclarations();
        if (elements++ && !declarations.isEmpty())
            return "a declaration below the root at " + reader.name().toString();
        for (const QXmlStreamNamespaceDeclaration &d : declarations) {
            if (declared.contains(d.namespaceUri().toString()))
                return "declared twice: " + d.namespaceUri().toString();
            declared << d.namespaceUri().toString();
        }
        for (const QXmlStreamAttribute &a : reader.attributes()) {
            const bool plain = a.namespaceUri().isEmpty();
            const QString name = a.name().toString();
            if ((plain && (name == "id" || name == "href" || name == "ref"))
                || (a.namespaceUri() == QLatin1String(Enc) && (name == "id" || name == "ref")))
                return "an id or reference on " + reader.name().toString();
        }
    }
    if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return reader.errorString();
    return QString();
}

} // namespace

class TestReplyForm : public QObject
{
    Q_OBJECT
private slots:
    void forms_data();
    void forms();
    void refusals_data();
    void refusals();
    void faults_data();
    void faults();
    void largestReferences();
    void deadline();
    void vocabularyOfBothTables();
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
    QTest::newRow("a value referred to before and after it")
        << envelope("<r><a href=\"#v\"/><b id=\"v\">1</b><c href=\"#v\"/></r>")
        << formEnvelope("<r><a>1</a><b>1</b><c>1</c></r>");
    QTest::newRow("an empty value makes an empty element")
        << envelope("<r><a href=\"#v\"/><b href=\"#v\"/></r><multiRef id=\"v\" xsi:nil=\"true\"/>")
        << formEnvelope("<r><a xsi:nil=\"true\"/><b xsi:nil=\"true\"/></r>");
    QTest::newRow("what the element that refers holds is passed over")
        << envelope("<r><a href=\"#v\"><junk/>text</a></r><multiRef id=\"v\">1</multiRef>")
        << formEnvelope("<r><a>1</a></r>");
    QTest::newRow("ids none refers to are dropped, values after the first in the body too")
        << envelope("<r><a id=\"x\">1</a></r><multiRef id=\"y\">2</multiRef><other>3</other>")
        << formEnvelope("<r><a>1</a></r><other>3</other>");
    QTest::newRow("texts as they came")
        << envelope("<r><t>a&amp;b&lt;&#13;&#x41;\r\n <![CDATA[<x>&amp;]]><!-- c --><?pi x?>\xe6\x96\x87</t></r>")
        << formEnvelope("<r><t>a&amp;b&lt;&#13;&#x41;\r\n <![CDATA[<x>&amp;]]><!-- c --><?pi x?>\xe6\x96\x87</t></r>");
    QTest::newRow("a referred text as it came")
        << envelope("<r><a href=\"#t\"/></r><multiRef id=\"t\"> &lt;x&gt;\r\n</multiRef>")
        << formEnvelope("<r><a> &lt;x&gt;\r\n</a></r>");
    QTest::newRow("the prolog as it came, what follows the root left out")
        << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- x -->" + envelope("<r/>") + "\n<junk"
        << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- x -->" + formEnvelope("<r/>");
    QTest::newRow("a default namespace as a prefix, types too")
        << envelope("<r xmlns=\"urn:t\"><a xsi:type=\"R\">1</a><b xmlns=\"\" xsi:type=\"R\">2</b></r>")
        << formEnvelope("<ns1:r><ns1:a xsi:type=\"ns1:R\">1</ns1:a><b xsi:type=\"R\">2</b></ns1:r>",
                        " xmlns:ns1=\"urn:t\"");
    QTest::newRow("one prefix for two namespaces")
        << envelope("<p:a xmlns:p=\"urn:a\"><x xsi:type=\"p:T\"/></p:a><p:b xmlns:p=\"urn:b\" xsi:type=\"p:T\"/>")
        << formEnvelope("<p:a><x xsi:type=\"p:T\"/></p:a><ns1:b xsi:type=\"ns1:T\"/>",
                        " xmlns:p=\"urn:a\" xmlns:ns1=\"urn:b\"");
    QTest::newRow("a made prefix wanted later by the reply")
        << envelope("<a xmlns=\"urn:a\"/><ns1:b xmlns:ns1=\"urn:b\"/>")
        << formEnvelope("<ns1:a/><ns2:b/>", " xmlns:ns1=\"urn:a\" xmlns:ns2=\"urn:b\"");
    QTest::newRow("a type of no declared prefix stays undeclared")
        << envelope("<r xmlns:q=\"urn:q\"/><a xsi:type=\"q:T\"/>")
        << formEnvelope("<r/><a xsi:type=\"-:T\"/>", " xmlns:q=\"urn:q\"");
    QTest::newRow("array types and their dimensions")
        << envelope("<r xmlns:e=\"" + Enc + "\" xmlns:t=\"urn:t\"><l e:arrayType=\"t:I[2]\" e:offset=\"[1]\"/></r>")
        << formEnvelope("<r><l e:arrayType=\"t:I[2]\" e:offset=\"[1]\"/></r>",
                        " xmlns:e=\"" + Enc + "\" xmlns:t=\"urn:t\"");
    QTest::newRow("a fault's code in the form's prefixes")
        << "<e:Envelope xmlns:e=\"" + Env + "\"><e:Body><x:y xmlns:x=\"urn:x\"/><e:Fault xmlns:f=\"" + Env
               + "\"><faultcode> f:Server </faultcode><faultstring>no</faultstring></e:Fault></e:Body></e:Envelope>"
        << "<e:Envelope xmlns:e=\"" + Env + "\" xmlns:x=\"urn:x\"><e:Body><x:y/><e:Fault><faultcode> e:Server "
               "</faultcode><faultstring>no</faultstring></e:Fault></e:Body></e:Envelope>";
    QTest::newRow("attributes the runtime carries along, those it reads, none it would take for ids")
        << envelope("<r a=\"1\" b='x\"y' s:mustUnderstand=\"1\" href=\"#\" ref=\"z\"/>")
        << formEnvelope("<r a=\"1\" b='x\"y' s:mustUnderstand=\"1\"/>");
    QTest::newRow("ids and references of other namespaces carried along, the encoding's not")
        << envelope("<r xmlns:c=\"http://www.w3.org/2003/05/soap-encoding\" xmlns:e=\"" + Enc
                    + "\" xsi:ref=\"#v\" xsi:id=\"v\" xml:id=\"k\" c:ref=\"v\" e:id=\"w\" e:ref=\"w\"/>")
        << formEnvelope("<r xsi:ref=\"#v\" xsi:id=\"v\" xml:id=\"k\"/>",
                        " xmlns:c=\"http://www.w3.org/2003/05/soap-encoding\" xmlns:e=\"" + Enc + "\"");
    QTest::newRow("a thousand prefixes of one namespace, declared once")
        << envelope(repeated(1000, "<p%:x xmlns:p%=\"urn:x\"/>"))
        << formEnvelope(QByteArray("<p0:x/>").repeated(1000), " xmlns:p0=\"urn:x\"");
    QTest::newRow("past 64 names of attributes the runtime only carries along, the rest is left out")
        << envelope("<r " + repeated(70, "a%=\"\" ") + "/>")
        << formEnvelope("<r " + repeated(64, "a%=\"\" ").trimmed() + "/>");
    QTest::newRow("SOAP 1.2: references by ref and the encoding's id")
        << QByteArray("<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:c=\""
               "http://www.w3.org/2003/05/soap-encoding\"><e:Body><r><a c:ref=\"v\"/><b ref=\"#v\"/><v c:id=\"v\">1"
               "</v></r></e:Body></e:Envelope>")
        << QByteArray("<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:c=\""
               "http://www.w3.org/2003/05/soap-encoding\"><e:Body><r><a>1</a><b>1</b><v>1</v></r></e:Body>"
               "</e:Envelope>");
    QTest::newRow("not a SOAP envelope: ids and references mean nothing")
        << QByteArray("<html><a href=\"#x\" id=\"x\">1</a></html>") << QByteArray("<html><a>1</a></html>");
}

void TestReplyForm::forms()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, form);

    const Form f = normalize(reply);
    QCOMPARE(f.error, 0);
    QVERIFY(!f.faulted);
    QCOMPARE(text(f), form);
    const QString fault = shapeFault(text(f), int(f.text.size()));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestReplyForm::refusals_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("error");

    QTest::newRow("a repeated id") << envelope("<r><a id=\"x\">1</a><b id=\"x\">2</b></r>") << int(SOAP_DUPLICATE_ID);
    QTest::newRow("a repeated id in an entity")
        << envelope("<r><a id=\"x\">1</a><b id=\"&#120;\">2</b></r>") << int(SOAP_DUPLICATE_ID);
    QTest::newRow("a reference to nothing") << envelope("<r><a href=\"#nowhere\"/></r>") << int(SOAP_MISSING_ID);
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
    QTest::newRow("a document type") << "<!DOCTYPE x>" + envelope("<r/>") << "<!DOCTYPE x>" + envelope("<r/>");
    QTest::newRow("an attribute without a name")
        << envelope("<r><a>x</a><b =\"1\">y</b></r>") << start + "<r><a>x</a><b =\"1\">y</b></r></s:Body></s:Envelope>";
    QTest::newRow("an entity no declaration makes")
        << envelope("<r><a>x&nbsp;y</a></r>") << start + "<r><a>x&nbsp;y</a></r></s:Body></s:Envelope>";
    QTest::newRow("an end tag of another element")
        << envelope("<r><a>x</b></r>") << start + "<r><a>x</b></r></s:Body></s:Envelope>";
    const QByteArray cut = envelope("<r><a>x</a></r>");
    QTest::newRow("cut short") << cut.left(cut.indexOf("x<") + 1) << start + "<r><a>x";
    QTest::newRow("cut in the root's tag") << cut.left(40) << cut.left(40);
    QTest::newRow("an undeclared prefix") << envelope("<r><q:a/></r>") << start + "<r><q:a/></r></s:Body></s:Envelope>";
    // The reference past the fault is not resolved: its element stays, empty.
    QTest::newRow("references before the fault, values after it")
        << envelope("<r><a href=\"#v\"/><b x=1/></r><m id=\"v\">1</m>")
        << start + "<r><a/><b x=1/></r><m id=\"v\">1</m></s:Body></s:Envelope>";
    QTest::newRow("only so much of the reply past the fault")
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

QTEST_GUILESS_MAIN(TestReplyForm)
#include "tst_replyform.moc"
