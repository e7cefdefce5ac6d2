/*
 * Parses a reply with namespace processing and keeps its SOAP Body. Each accessor walks from the
 * Body's first child element, the response or a Fault, down to its "return" child, and find and
 * all search below that by local name only.
 */
#include "soapreply.h"

namespace {
const char kEnvelopeNs[] = "http://schemas.xmlsoap.org/soap/envelope/";
const char kXsiNs[] = "http://www.w3.org/2001/XMLSchema-instance";

// Depth-first and pre-order, so matches come in document order; it also descends into a match, so
// nested elements of the same name are collected too.
void collect(const QDomElement& parent, const QString& name, QList<QDomElement>* out)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.localName() == name)
            out->append(e);
        collect(e, name, out);
    }
}
} // namespace

SoapReply::SoapReply(const QByteArray& xml)
{
    // Namespace processing must be on: without it localName and namespaceURI stay empty and no
    // lookup here would match.
    m_xml = m_doc.setContent(xml, true);
    if (!m_xml)
        return;
    const QDomElement env = m_doc.documentElement();
    for (QDomElement e = env.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.namespaceURI() == QLatin1String(kEnvelopeNs) && e.localName() == "Body")
            m_body = e;
}

bool SoapReply::isFault() const
{
    const QDomElement r = response();
    return r.namespaceURI() == QLatin1String(kEnvelopeNs) && r.localName() == "Fault";
}

QString SoapReply::faultCode() const
{
    return childText(response(), "faultcode");
}

QString SoapReply::childText(const QDomElement& parent, const QString& name)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.localName() == name)
            return e.text();
    return QString();
}

QString SoapReply::xsiType(const QDomElement& element)
{
    return element.attributeNS(QString::fromLatin1(kXsiNs), "type");
}

QString SoapReply::find(const QString& name) const
{
    const QList<QDomElement> found = all(name);
    return found.isEmpty() ? QString() : found.first().text();
}

QList<QDomElement> SoapReply::all(const QString& name) const
{
    QList<QDomElement> out;
    collect(result(), name, &out);
    return out;
}
