#ifndef STANDIN_SOAPWRITER_H
#define STANDIN_SOAPWRITER_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writes replies the way the client's runtime writes its own messages: no
// white space between elements, xsi:type on class elements, unqualified
// children, empty texts as a start tag directly followed by its end tag.
class SoapWriter
{
public:
    // TavroDiag's form binds ns1 and auth to the service namespace in the
    // envelope; the library's binds only its own prefix (tavro).
    explicit SoapWriter(const QString& serviceNamespace, const QString& prefix = QStringLiteral("ns1"));

    QString prefix() const { return m_prefix; }

    void open(const QString& tag, const QString& xsiType = QString());
    void close();
    void text(const QString& tag, const QString& value);
    void number(const QString& tag, qint64 value);
    // Raw XML inside SOAP-ENV:Header; none written when empty.
    void setHeader(const QByteArray& xml) { m_header = xml; }

    // The whole message around what was written so far.
    QByteArray envelope() const;

    static QByteArray fault(const QString& serviceNamespace, const QString& faultCode, const QString& faultString,
                            const QString& prefix = QStringLiteral("ns1"));
    static QByteArray escape(const QString& text);

private:
    QString m_ns;
    QString m_prefix;
    QByteArray m_header;
    QByteArray m_body;
    QStringList m_open;
};

#endif
