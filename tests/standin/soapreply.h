#ifndef SOAPREPLY_H
#define SOAPREPLY_H

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

// Reads a reply of the stand-in with namespaces resolved.
class SoapReply
{
public:
    explicit SoapReply(const QByteArray& xml);

    bool isXml() const { return m_xml; }
    bool hasBody() const { return !m_body.isNull(); }
    bool bodyIsEmpty() const { return hasBody() && m_body.firstChildElement().isNull(); }
    bool isFault() const;
    QString faultCode() const;

    QDomElement response() const { return m_body.firstChildElement(); }
    QDomElement result() const { return response().firstChildElement("return"); }
    QString code() const { return childText(result(), "code"); }
    QString message() const { return childText(result(), "message"); }
    // The first element of that local name anywhere below "return".
    QString find(const QString& name) const;
    // Every element of that local name below "return", in document order.
    QList<QDomElement> all(const QString& name) const;

    static QString childText(const QDomElement& parent, const QString& name);
    static QString xsiType(const QDomElement& element);

private:
    QDomDocument m_doc;
    QDomElement m_body;
    bool m_xml = false;
};

#endif
