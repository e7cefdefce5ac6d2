/*
 * Builds the exact bytes the SOAP tests compare against: request envelopes with a signed or empty
 * header, the matching HTTP head, reply envelopes with an operation's response element, and
 * recorded replies read from the source tree. requestEnvelope takes its header from signedHeader
 * or unsignedHeader, and requestHead needs the body's byte length. difference turns a failed
 * byte-exact comparison into a readable message.
 */
#include "soaptestcontext.h"

#include "servicenamespace.h"

#include <QFile>

QByteArray requestEnvelope(const QByteArray &header, const QByteArray &request)
{
    const QByteArray ns = TavroSoap::ServiceNamespace;
    // The service namespace is bound to both ns1 and auth. The trailing CRLF belongs to the body,
    // so a Content-Length taken from this envelope counts those two bytes.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
           " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
           " xmlns:ns1=\"" + ns + "\" xmlns:auth=\"" + ns + "\">"
           + header + "<SOAP-ENV:Body>" + request + "</SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";
}

QByteArray signedHeader(const QByteArray &cc, const QByteArray &sign)
{
    // The auth prefix is declared again on the element itself, as well as on the envelope.
    return "<SOAP-ENV:Header><auth:authenticate xmlns:auth=\"" + QByteArray(TavroSoap::ServiceNamespace)
           + "\"><cc id=\"_1\">" + cc + "</cc><sign id=\"_2\">" + sign
           + "</sign></auth:authenticate></SOAP-ENV:Header>";
}

QByteArray unsignedHeader()
{
    return "<SOAP-ENV:Header></SOAP-ENV:Header>";
}

QByteArray requestHead(const SoapReplyServer &server, const QByteArray &path, int length)
{
    // Port comes from the server, so the head matches only requests sent to that server's own
    // address.
    return "POST " + path + " HTTP/1.1\r\n"
           "Host: 127.0.0.1:" + QByteArray::number(server.port()) + "\r\n"
           "User-Agent: gSOAP/2.8\r\n"
           "Content-Type: text/xml; charset=utf-8\r\n"
           "Content-Length: " + QByteArray::number(length) + "\r\n"
           "Connection: close\r\n"
           "SOAPAction: \"\"\r\n"
           "\r\n";
}

QByteArray replyEnvelope(const QByteArray &body, const QByteArray &header)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           + header + "<soap:Body>" + body + "</soap:Body></soap:Envelope>";
}

QByteArray responseElement(const QByteArray &operation, const QByteArray &content)
{
    return "<ns1:" + operation + "Response xmlns:ns1=\"" + QByteArray(TavroSoap::ServiceNamespace) + "\">"
           + content + "</ns1:" + operation + "Response>";
}

QByteArray recordedReply(const QString &name)
{
    QFile file(QStringLiteral(TAVRO_SOURCE_DIR "/tests/soap/replies/") + name);
    // qFatal ends the whole test run, not just the current test.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing recorded reply %s", qPrintable(name));
    return file.readAll();
}

QByteArray difference(const QByteArray &actual, const QByteArray &expected)
{
    int i = 0;
    // Stops at the first differing byte or at the shorter length. For "abcX" against "abcY", i is
    // 3.
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    // Shows up to 40 bytes before the split. With i = 100, both sides show bytes 60 to 179.
    const int from = qMax(0, i - 40);
    return "differs at byte " + QByteArray::number(i) + "\n   actual: ..." + actual.mid(from, 120)
           + "\n expected: ..." + expected.mid(from, 120);
}
