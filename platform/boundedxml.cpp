#include "boundedxml.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDomDocument>
#include <QXmlDefaultHandler>
#include <QXmlSimpleReader>
#include <QXmlStreamAttributes>

// Qt's SAX classes, which QDomDocument parses with, are deprecated; they
// stay inside this file.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

namespace BoundedXml {

QString tooDeepMessage()
{
    return QCoreApplication::translate("BoundedXml", "the document nests deeper than %1 levels").arg(MaxDepth);
}

QString tooManyDeclarationsMessage()
{
    return QCoreApplication::translate("BoundedXml", "the document declares more than %1 entities, attributes or notations")
        .arg(MaxDeclarations);
}

QString entityMessage()
{
    return QCoreApplication::translate("BoundedXml", "the document declares an internal entity");
}

namespace {

const QLatin1String ReportWhitespace("http://trolltech.com/xml/features/report-whitespace-only-CharData");

// Passes every event on to the inner handler and counts the open elements;
// the first one past the bound ends the parse as an error, before the
// reader goes one level further down.
class DepthGuard : public QXmlContentHandler
{
public:
    QXmlContentHandler* inner = nullptr;

    void setDocumentLocator(QXmlLocator* locator) override { inner->setDocumentLocator(locator); }
    bool startDocument() override { return inner->startDocument(); }
    bool endDocument() override { return inner->endDocument(); }
    bool startPrefixMapping(const QString& prefix, const QString& uri) override
    {
        return inner->startPrefixMapping(prefix, uri);
    }
    bool endPrefixMapping(const QString& prefix) override { return inner->endPrefixMapping(prefix); }
    bool startElement(const QString& namespaceURI, const QString& localName, const QString& qName,
                      const QXmlAttributes& atts) override
    {
        if (++m_depth > MaxDepth) {
            m_tooDeep = true;
            return false;
        }
        return inner->startElement(namespaceURI, localName, qName, atts);
    }
    bool endElement(const QString& namespaceURI, const QString& localName, const QString& qName) override
    {
        --m_depth;
        return inner->endElement(namespaceURI, localName, qName);
    }
    bool characters(const QString& ch) override { return inner->characters(ch); }
    bool ignorableWhitespace(const QString& ch) override { return inner->ignorableWhitespace(ch); }
    bool processingInstruction(const QString& target, const QString& data) override
    {
        return inner->processingInstruction(target, data);
    }
    bool skippedEntity(const QString& name) override
    {
        // Outside the root (a parameter entity of the DTD) the document's
        // own reader leaves it out; one handed this reader would not.
        return m_depth == 0 || inner->skippedEntity(name);
    }
    QString errorString() const override { return m_tooDeep ? tooDeepMessage() : inner->errorString(); }

private:
    int m_depth = 0;
    bool m_tooDeep = false;
};

// Takes the declarations of the document's DTD, which reach a document
// through two handlers: refuses internal entities, counts the others and
// passes them on up to the bound.
class DeclarationGuard : public QXmlDeclHandler, public QXmlDTDHandler
{
public:
    QXmlDeclHandler* decl = nullptr;
    QXmlDTDHandler* dtd = nullptr;

    bool internalEntityDecl(const QString&, const QString&) override { return refuse(entityMessage()); }
    bool externalEntityDecl(const QString& name, const QString& publicId, const QString& systemId) override
    {
        return take() && (!decl || decl->externalEntityDecl(name, publicId, systemId) || refuse(decl->errorString()));
    }
    // A document keeps no attribute declarations.
    bool attributeDecl(const QString&, const QString&, const QString&, const QString&, const QString&) override
    {
        return take();
    }
    bool notationDecl(const QString& name, const QString& publicId, const QString& systemId) override
    {
        return take() && (!dtd || dtd->notationDecl(name, publicId, systemId) || refuse(dtd->errorString()));
    }
    bool unparsedEntityDecl(const QString& name, const QString& publicId, const QString& systemId,
                            const QString& notationName) override
    {
        return take()
               && (!dtd || dtd->unparsedEntityDecl(name, publicId, systemId, notationName) || refuse(dtd->errorString()));
    }
    QString errorString() const override { return m_error; }

private:
    bool take() { return ++m_count <= MaxDeclarations || refuse(tooManyDeclarationsMessage()); }
    bool refuse(const QString& error)
    {
        m_error = error;
        return false;
    }

    int m_count = 0;
    QString m_error;
};

// The reader QDomDocument makes for itself for a parse without namespace
// processing, with the guards between it and the handlers set on it.
class GuardedReader : public QXmlSimpleReader
{
public:
    GuardedReader()
    {
        setFeature(QStringLiteral("http://xml.org/sax/features/namespaces"), false);
        setFeature(ReportWhitespace, false);
        QXmlSimpleReader::setDeclHandler(&m_declarations);
        QXmlSimpleReader::setDTDHandler(&m_declarations);
    }
    void setContentHandler(QXmlContentHandler* handler) override
    {
        m_depth.inner = handler;
        QXmlSimpleReader::setContentHandler(handler ? &m_depth : nullptr);
    }
    void setDeclHandler(QXmlDeclHandler* handler) override { m_declarations.decl = handler; }
    void setDTDHandler(QXmlDTDHandler* handler) override { m_declarations.dtd = handler; }

private:
    DepthGuard m_depth;
    DeclarationGuard m_declarations;
};

// Hands parse()'s handler what a document would keep of the events.
class Relay : public QXmlDefaultHandler
{
public:
    explicit Relay(Handler* handler)
        : m_handler(handler)
    {
    }

    bool startElement(const QString&, const QString&, const QString& qName, const QXmlAttributes& atts) override
    {
        ++m_depth;
        QXmlStreamAttributes attributes;
        for (int i = 0; i < atts.count(); ++i)
            attributes.append(atts.qName(i), atts.value(i));
        return m_handler->startElement(qName, attributes);
    }
    bool endElement(const QString&, const QString&, const QString& qName) override
    {
        --m_depth;
        return m_handler->endElement(qName);
    }
    bool characters(const QString& ch) override
    {
        // The document leaves out text of white space only, except in CDATA
        // sections; the reader is told to hand it over (see parse()).
        if (!m_inCdata && isBlank(ch))
            return true;
        // Text outside the root is no document (the document stops there).
        return m_depth > 0 && m_handler->characters(ch);
    }
    bool startCDATA() override
    {
        m_inCdata = true;
        return true;
    }
    bool endCDATA() override
    {
        m_inCdata = false;
        return true;
    }

private:
    // What the reader tests as text().simplified().isEmpty(), without
    // making a simplified copy of every piece of text.
    static bool isBlank(const QString& text)
    {
        for (const QChar c : text)
            if (!c.isSpace())
                return false;
        return true;
    }

    Handler* m_handler;
    int m_depth = 0;
    bool m_inCdata = false;
};

} // namespace

bool setContent(QDomDocument* doc, QIODevice* device, QString* error, int* line, int* column)
{
    // The source reads the device as QDomDocument's own does (encoding from
    // the declaration, else UTF-8 or UTF-16).
    QXmlInputSource source(device);
    GuardedReader reader;
    QDomDocument parsed;
    if (!parsed.setContent(&source, &reader, error, line, column))
        return false;
    if (doc)
        *doc = parsed;
    return true;
}

bool setContent(QDomDocument* doc, const QByteArray& text, QString* error, int* line, int* column)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return setContent(doc, &buffer, error, line, column);
}

bool parse(QIODevice* device, Handler* handler)
{
    QXmlInputSource source(device);
    GuardedReader reader;
    // The reader's own test of white space copies every piece of text; the
    // relay's does not.
    reader.setFeature(ReportWhitespace, true);
    Relay relay(handler);
    reader.setContentHandler(&relay);
    reader.setLexicalHandler(&relay);
    return reader.parse(&source);
}

} // namespace BoundedXml

QT_WARNING_POP
