#ifndef SOAPENVELOPE_H
#define SOAPENVELOPE_H

#include <QByteArray>
#include <QString>

// A request of the client's wire format, written by hand: envelope with the
// six namespace declarations, the header (empty, or the signed block), the
// request element with its xsi:type and unqualified children.
class SoapEnvelope
{
public:
    static const char* serviceNamespace();

    explicit SoapEnvelope(const QString& operation, const QString& ns = QString::fromLatin1(serviceNamespace()));

    SoapEnvelope& text(const QString& name, const QString& value);
    SoapEnvelope& number(const QString& name, qint64 value);
    SoapEnvelope& raw(const QByteArray& xml);
    // The signed header block; authNs overrides its namespace.
    SoapEnvelope& sign(const QString& cc, const QString& signature, const QString& authNs = QString());
    SoapEnvelope& nilSign(const QString& cc);
    SoapEnvelope& noHeader();

    QByteArray toXml() const;
    QString operation() const { return m_operation; }

    static QString md5(const QString& text);
    static QByteArray escape(const QString& text);

private:
    QString m_operation;
    QString m_ns;
    QByteArray m_children;
    QByteArray m_auth;
    bool m_header = true;
};

#endif
