/*
 * Builds SOAP 1.1 reply bytes in the client's own style by appending start tags, text elements and
 * end tags to a body buffer, while a stack remembers the tags still open. envelope() wraps the
 * optional raw header and the body in an Envelope whose start tag declares the SOAP, encoding and
 * schema namespaces plus the reply prefix, then closes whatever tags are still open. fault()
 * builds a standalone Fault envelope with the same start tag. Every text and attribute value
 * passes through escape().
 */
#include "soapwriter.h"

SoapWriter::SoapWriter(const QString& serviceNamespace, const QString& prefix)
    : m_ns(serviceNamespace)
    , m_prefix(prefix)
{
}

QByteArray SoapWriter::escape(const QString& text)
{
    // Escaping works on the UTF-8 bytes; bytes of multibyte sequences are never ASCII, so they
    // pass through unchanged.
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 16);
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        // CR and LF become character references so that a parser keeps them rather than
        // normalising line ends, e.g. "a<b\n" is written as "a&lt;b&#xA;".
        case '\r': out += "&#xD;"; break;
        case '\n': out += "&#xA;"; break;
        default: out += c;
        }
    }
    return out;
}

void SoapWriter::open(const QString& tag, const QString& xsiType)
{
    m_body += '<';
    // Tag names are written as given and are not escaped.
    m_body += tag.toUtf8();
    if (!xsiType.isEmpty()) {
        m_body += " xsi:type=\"";
        m_body += escape(xsiType);
        m_body += '"';
    }
    m_body += '>';
    // The tag is remembered so that close() or envelope() can write its end tag later.
    m_open.append(tag);
}

void SoapWriter::close()
{
    // On an empty stack a close() writes nothing.
    if (m_open.isEmpty())
        return;
    m_body += "</";
    m_body += m_open.takeLast().toUtf8();
    m_body += '>';
}

void SoapWriter::text(const QString& tag, const QString& value)
{
    const QByteArray t = tag.toUtf8();
    // Even an empty value yields a start tag directly followed by its end tag.
    m_body += '<' + t + '>' + escape(value) + "</" + t + '>';
}

void SoapWriter::number(const QString& tag, qint64 value)
{
    text(tag, QString::number(value));
}

static QByteArray envelopeStart(const QString& ns, const QString& prefix)
{
    const QByteArray n = SoapWriter::escape(ns);
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<SOAP-ENV:Envelope"
                     " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
                     " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
                     " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                     " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
                     " xmlns:" + prefix.toUtf8() + "=\"" + n + "\"";
    // Only the "ns1" prefix also binds auth to the same namespace.
    if (prefix == QLatin1String("ns1"))
        out += " xmlns:auth=\"" + n + "\"";
    return out + '>';
}

QByteArray SoapWriter::envelope() const
{
    QByteArray out = envelopeStart(m_ns, m_prefix);
    if (!m_header.isEmpty())
        out += "<SOAP-ENV:Header>" + m_header + "</SOAP-ENV:Header>";
    out += "<SOAP-ENV:Body>" + m_body;
    // Tags left open are closed from the innermost outwards, so a body built without matching
    // close() calls still comes out well-formed.
    for (int i = m_open.size() - 1; i >= 0; --i)
        out += "</" + m_open[i].toUtf8() + '>';
    out += "</SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";
    return out;
}

QByteArray SoapWriter::fault(const QString& serviceNamespace, const QString& faultCode, const QString& faultString,
                             const QString& prefix)
{
    // A fault carries no header and no open-tag stack, only faultcode and faultstring.
    return envelopeStart(serviceNamespace, prefix)
        + "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>" + escape(faultCode) + "</faultcode><faultstring>"
        + escape(faultString) + "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";
}
