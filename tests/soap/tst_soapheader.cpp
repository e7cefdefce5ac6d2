// The one SOAP header record of the process, in the two forms it takes: the
// form of TavroDiag's code set, and the form of the library's code sets
// (whose table binds the service namespace to "tavro" and not to "auth").
// TavroDiag's form on the wire is covered with its requests; here the
// record's serializers are driven directly.

#include "soaptestcontext.h"

#include <QtTest>

#include <sstream>

using namespace tavrows;

namespace {

// Service namespace of the library's table; the same text is bound to t in replyWithHeader and to
// auth in the expected header blocks, so writer and reader names resolve to one namespace.
const char *const URI = "http://www.tavrodiag.example";

// Namespace table in the library's form: the four standard entries carry wildcard patterns that
// also match other versions of those namespaces, then tavro is bound to URI; the all-null row ends
// the table, and soap_set_namespaces reads rows up to it.
const struct Namespace libraryNamespaces[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", nullptr},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding", nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {"tavro", URI, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

// The envelope written with the context's header record and an empty body.
QByteArray writeEnvelope(struct soap *soap)
{
    std::ostringstream out;
    soap->os = &out;
    soap_begin(soap);
    // Cleared after soap_begin so that no encoding style applies to this envelope.
    soap->encodingStyle = nullptr;
    // Each step returns nonzero on failure and || stops at the first one; soap_putheader writes
    // the context's header record. A failure comes back as the text "error N" with the context's
    // error code, which then fails the caller's comparison.
    if (soap_begin_send(soap) || soap_envelope_begin_out(soap) || soap_putheader(soap) || soap_body_begin_out(soap)
        || soap_body_end_out(soap) || soap_envelope_end_out(soap) || soap_end_send(soap))
        return "error " + QByteArray::number(soap->error);
    // The stream lives on this function's stack and dies on return, so the context must not keep
    // pointing at it.
    soap->os = nullptr;
    return QByteArray::fromStdString(out.str());
}

// Returns the text from the first from up to and including the first to after it, or an empty
// array when either is missing. Example: in "a<H>x</H>b" with from "<H>" and to "</H>", start is
// 1, end is 5, and mid(1, 5 + 4 - 1) gives "<H>x</H>".
QByteArray between(const QByteArray &text, const QByteArray &from, const QByteArray &to)
{
    const int start = text.indexOf(from);
    const int end = text.indexOf(to, start);
    return start < 0 || end < 0 ? QByteArray() : text.mid(start, end + to.size() - start);
}

// Reads an envelope up to the start of its body, as a call does; the
// context's header record is then the reply's.
int readUpToBody(struct soap *soap, const QByteArray &envelope)
{
    std::istringstream in(envelope.toStdString());
    soap->is = &in;
    soap_begin(soap);
    // The chain stops at the first failing step and yields the context's error code;
    // soap_recv_header replaces the context's header record with the one read, and reading stops
    // at the body's start.
    const int result = soap_begin_recv(soap) || soap_envelope_begin_in(soap) || soap_recv_header(soap)
                               || soap_body_begin_in(soap)
                           ? soap->error
                           : SOAP_OK;
    soap->is = nullptr;
    return result;
}

// S is the SOAP 1.1 envelope namespace and t the service namespace; an empty header text gives an
// envelope with no Header at all, and the body holds one t:x element.
QByteArray replyWithHeader(const QByteArray &header)
{
    return "<?xml version=\"1.0\"?><S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:t=\"http://www.tavrodiag.example\">"
           + header + "<S:Body><t:x/></S:Body></S:Envelope>";
}

} // namespace

class TestSoapHeader : public QObject
{
    Q_OBJECT
private slots:
    void libraryWriter_data();
    void libraryWriter();
    void libraryReader_data();
    void libraryReader();
    void tavroReaderKeepsNothing();
    void newRecordIsEmpty();
};

// A null QByteArray means a field left null in the record, an empty one an empty text, so the rows
// tell an absent field from an empty one.
void TestSoapHeader::libraryWriter_data()
{
    QTest::addColumn<QByteArray>("cc");
    QTest::addColumn<QByteArray>("sign");
    QTest::addColumn<QByteArray>("block");

    const QByteArray open = "<auth:authenticate xmlns:auth=\"http://www.tavrodiag.example\">";
    QTest::newRow("login") << QByteArray() << QByteArray() << open + "</auth:authenticate>";
    QTest::newRow("signed") << QByteArray("100234") << QByteArray("abc")
                            << open + "<cc id=\"_1\">100234</cc><sign id=\"_2\">abc</sign></auth:authenticate>";
    QTest::newRow("sign left out") << QByteArray("100234") << QByteArray()
                                   << open + "<cc id=\"_1\">100234</cc></auth:authenticate>";
    // Empty texts are still written, as empty elements with their id attributes, unlike null
    // fields.
    QTest::newRow("empty texts") << QByteArray("") << QByteArray("")
                                 << open + "<cc id=\"_1\"></cc><sign id=\"_2\"></sign></auth:authenticate>";
}

// The library's form: the block always, null fields left out, the prefix
// declared by the block alone.
void TestSoapHeader::libraryWriter()
{
    QFETCH(QByteArray, cc);
    QFETCH(QByteArray, sign);
    QFETCH(QByteArray, block);

    SoapTestContext context;
    soap_set_namespaces(context.soap(), libraryNamespaces);
    // The record borrows the fetched arrays' buffers, which live through the write; a null array
    // leaves the field null.
    context->header->cc = cc.isNull() ? nullptr : cc.data();
    context->header->sign = sign.isNull() ? nullptr : sign.data();
    const QByteArray written = writeEnvelope(context.soap());
    // Only the Header element is compared, so the envelope's own declarations and body do not
    // matter here.
    COMPARE_BYTES(between(written, "<SOAP-ENV:Header>", "</SOAP-ENV:Header>"),
                  "<SOAP-ENV:Header>" + block + "</SOAP-ENV:Header>");
    // The auth prefix must not be declared on the envelope's start tag; the written envelope is
    // shown when this fails.
    QVERIFY2(!between(written, "<SOAP-ENV:Envelope", ">").contains("xmlns:auth"), written.constData());
}

void TestSoapHeader::libraryReader_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<bool>("hasRecord");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("message");

    // With no Header element the context ends with no record at all.
    QTest::newRow("none") << QByteArray() << true << false << QString() << QByteArray();
    QTest::newRow("self-closing") << QByteArray("<S:Header/>") << true << true << QString("null") << QByteArray();
    // The child's own name and extra children such as more do not matter: only code and message
    // are read.
    QTest::newRow("code and message")
        << QByteArray("<S:Header><t:result><code>-1</code><message>login expired</message><more/></t:result>"
                      "</S:Header>")
        << true << true << QString("-1") << QByteArray("login expired");
    QTest::newRow("nil code") << QByteArray("<S:Header><r><code xsi:nil=\"true\" xmlns:xsi="
                                            "\"http://www.w3.org/2001/XMLSchema-instance\"/><message>m</message>"
                                            "</r></S:Header>")
                              << true << true << QString("null") << QByteArray("m");
    // Every row from here fails: a code that is not a number, a header with no child, a child
    // without code, two children, or a code without a message.
    QTest::newRow("code not a number")
        << QByteArray("<S:Header><r><code>abc</code><message>m</message></r></S:Header>") << false << false
        << QString() << QByteArray();
    QTest::newRow("no child") << QByteArray("<S:Header></S:Header>") << false << false << QString() << QByteArray();
    QTest::newRow("child without code")
        << QByteArray("<S:Header><r><message>m</message></r></S:Header>") << false << false << QString()
        << QByteArray();
    QTest::newRow("two children")
        << QByteArray("<S:Header><r><code>1</code><message>m</message></r><r2/></S:Header>") << false << false
        << QString() << QByteArray();
    QTest::newRow("code without message")
        << QByteArray("<S:Header><r><code>1</code></r></S:Header>") << false << false << QString() << QByteArray();
}

void TestSoapHeader::libraryReader()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, succeeds);
    QFETCH(bool, hasRecord);
    QFETCH(QString, code);
    QFETCH(QByteArray, message);

    SoapTestContext context;
    soap_set_namespaces(context.soap(), libraryNamespaces);
    // Kept to check that reading built a new record instead of filling the request's one.
    SOAP_ENV__Header *request = context->header;
    const int result = readUpToBody(context.soap(), replyWithHeader(header));
    QCOMPARE(result == SOAP_OK, succeeds);
    if (!succeeds)
        return;
    QCOMPARE(context->header != nullptr, hasRecord);
    if (!hasRecord)
        return;
    QVERIFY(context->header != request);
    // code is a pointer: null is shown as "null", so a nil code and a self-closing header both
    // compare as "null".
    QCOMPARE(context->header->code ? QString::number(*context->header->code) : QString("null"), code);
    QCOMPARE(QByteArray(context->header->message), message);
}

// TavroDiag's form skips a reply's header: the new record holds nothing.
void TestSoapHeader::tavroReaderKeepsNothing()
{
    SoapTestContext context;
    soap_set_namespaces(context.soap(), tavrodiag_namespaces);
    QCOMPARE(readUpToBody(context.soap(),
                          replyWithHeader("<S:Header><r><code>-1</code><message>m</message></r></S:Header>")),
             0);
    // A record is still there after the header is skipped, with every field null.
    QVERIFY(context->header);
    QVERIFY(!context->header->cc && !context->header->sign && !context->header->code && !context->header->message);
}

void TestSoapHeader::newRecordIsEmpty()
{
    SoapTestContext context;
    // A count of 3 builds an array of three records in the context's memory; each must start with
    // all four fields null.
    SOAP_ENV__Header *records = soap_new_SOAP_ENV__Header(context.soap(), 3);
    QVERIFY(records);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!records[i].cc && !records[i].sign && !records[i].code && !records[i].message);
}

QTEST_GUILESS_MAIN(TestSoapHeader)
#include "tst_soapheader.moc"
