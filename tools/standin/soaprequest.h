#ifndef STANDIN_SOAPREQUEST_H
#define STANDIN_SOAPREQUEST_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// One element of a request, with its namespace resolved.
struct XmlNode {
    QString ns;             // namespace URI ("" for unqualified)
    QString name;           // local name
    QString qname;          // as written, with its prefix
    QString text;           // character data directly inside it
    bool nil = false;       // xsi:nil="true"
    QString id;             // the id attribute
    QString href;           // the href attribute ("#_3": the element of that id)
    QString typeNs;         // xsi:type, resolved
    QString typeName;
    bool hasType = false;
    QVector<XmlNode> children;

    // The first child of that local name, or null.
    const XmlNode* child(const QString& localName) const;
};

// A SOAP 1.1 request taken apart: header block and the operation element.
class SoapRequest
{
public:
    enum Problem { None, NotXml, NotSoap11, NoBody, NoOperation, BadReference };

    static SoapRequest parse(const QByteArray& body, const QString& serviceNamespace);

    Problem problem() const { return m_problem; }
    QString problemText() const { return m_problemText; }

    bool hasHeader() const { return m_hasHeader; }
    // auth:authenticate in the service namespace.
    bool hasAuth() const { return m_hasAuth; }
    // An authenticate block in another namespace (noted, never trusted).
    bool hasForeignAuth() const { return m_hasForeignAuth; }
    const XmlNode* ccNode() const { return m_hasCc ? &m_cc : nullptr; }
    const XmlNode* signNode() const { return m_hasSign ? &m_sign : nullptr; }
    bool hasCc() const { return m_hasCc && !m_cc.nil; }
    bool hasSign() const { return m_hasSign && !m_sign.nil; }
    QString cc() const { return hasCc() ? m_cc.text : QString(); }
    QString sign() const { return hasSign() ? m_sign.text : QString(); }

    const XmlNode& operation() const { return m_operation; }
    bool operationInServiceNamespace() const { return m_operation.ns == m_serviceNs; }
    QString serviceNamespace() const { return m_serviceNs; }

private:
    Problem m_problem = None;
    QString m_problemText;
    QString m_serviceNs;
    bool m_hasHeader = false;
    bool m_hasAuth = false;
    bool m_hasForeignAuth = false;
    bool m_hasCc = false;
    bool m_hasSign = false;
    XmlNode m_cc;
    XmlNode m_sign;
    XmlNode m_operation;
};

#endif
