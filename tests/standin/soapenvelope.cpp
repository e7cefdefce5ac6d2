#include "soapenvelope.h"

#include <QCryptographicHash>

const char* SoapEnvelope::serviceNamespace()
{
    return "http://www.tavrodiag.example";
}

SoapEnvelope::SoapEnvelope(const QString& operation, const QString& ns)
    : m_operation(operation)
    , m_ns(ns)
{
}

QByteArray SoapEnvelope::escape(const QString& text)
{
    // Works on UTF-8 bytes; no byte of a multi-byte character equals one of the five handled ASCII
    // characters, so those bytes pass unchanged. CR and LF become character references so a
    // parser's line-end normalisation cannot alter them: "a&b\r\n" gives "a&amp;b&#xD;&#xA;".
    QByteArray out;
    for (char c : text.toUtf8()) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#xD;"; break;
        case '\n': out += "&#xA;"; break;
        default: out += c;
        }
    }
    return out;
}

QString SoapEnvelope::md5(const QString& text)
{
    // Lowercase hex of the MD5 of the UTF-8 bytes, 32 characters; the tests sign with md5(text +
    // token).
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

SoapEnvelope& SoapEnvelope::text(const QString& name, const QString& value)
{
    // Only the value is escaped; the element name goes in verbatim.
    m_children += "<" + name.toUtf8() + ">" + escape(value) + "</" + name.toUtf8() + ">";
    return *this;
}

SoapEnvelope& SoapEnvelope::number(const QString& name, qint64 value)
{
    return text(name, QString::number(value));
}

SoapEnvelope& SoapEnvelope::raw(const QByteArray& xml)
{
    // Appended with no escaping, so the caller must supply well-formed XML.
    m_children += xml;
    return *this;
}

SoapEnvelope& SoapEnvelope::sign(const QString& cc, const QString& signature, const QString& authNs)
{
    // Each call replaces any earlier block; an empty authNs falls back to the envelope's
    // namespace.
    const QByteArray ns = escape(authNs.isEmpty() ? m_ns : authNs);
    m_auth = "<auth:authenticate xmlns:auth=\"" + ns + "\"><cc id=\"_1\">" + escape(cc) + "</cc><sign id=\"_2\">"
        + escape(signature) + "</sign></auth:authenticate>";
    return *this;
}

SoapEnvelope& SoapEnvelope::nilSign(const QString& cc)
{
    const QByteArray ns = escape(m_ns);
    m_auth = "<auth:authenticate xmlns:auth=\"" + ns + "\"><cc id=\"_1\">" + escape(cc)
        + "</cc><sign xsi:nil=\"true\" id=\"_2\"></sign></auth:authenticate>";
    return *this;
}

SoapEnvelope& SoapEnvelope::noHeader()
{
    m_header = false;
    return *this;
}

QByteArray SoapEnvelope::toXml() const
{
    const QByteArray ns = escape(m_ns);
    const QByteArray op = m_operation.toUtf8();
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
                     " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
                     " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                     " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
                     " xmlns:ns1=\"" + ns + "\" xmlns:auth=\"" + ns + "\">";
    // Without a sign call the Header is still written, empty; only noHeader drops it.
    if (m_header)
        out += "<SOAP-ENV:Header>" + m_auth + "</SOAP-ENV:Header>";
    out += "<SOAP-ENV:Body><ns1:" + op + " xsi:type=\"ns1:" + op + "\">" + m_children + "</ns1:" + op
        + "></SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";
    return out;
}
