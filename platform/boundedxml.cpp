#include "boundedxml.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDomDocument>
#include <QXmlDefaultHandler>
#include <QXmlSimpleReader>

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

namespace {

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

// Passes every event on to the document's own handler and counts the open
// elements; the first one past the bound ends the parse as an error, before
// the reader goes one level further down.
class DepthGuard : public QXmlContentHandler
{
public:
    explicit DepthGuard(QXmlContentHandler* inner)
        : m_inner(inner)
    {
    }

    void setDocumentLocator(QXmlLocator* locator) override { m_inner->setDocumentLocator(locator); }
    bool startDocument() override { return m_inner->startDocument(); }
    bool endDocument() override { return m_inner->endDocument(); }
    bool startPrefixMapping(const QString& prefix, const QString& uri) override
    {
        return m_inner->startPrefixMapping(prefix, uri);
    }
    bool endPrefixMapping(const QString& prefix) override { return m_inner->endPrefixMapping(prefix); }
    bool startElement(const QString& namespaceURI, const QString& localName, const QString& qName,
                      const QXmlAttributes& atts) override
    {
        if (++m_depth > MaxDepth) {
            m_tooDeep = true;
            return false;
        }
        return m_inner->startElement(namespaceURI, localName, qName, atts);
    }
    bool endElement(const QString& namespaceURI, const QString& localName, const QString& qName) override
    {
        --m_depth;
        return m_inner->endElement(namespaceURI, localName, qName);
    }
    bool characters(const QString& ch) override { return m_inner->characters(ch); }
    bool ignorableWhitespace(const QString& ch) override { return m_inner->ignorableWhitespace(ch); }
    bool processingInstruction(const QString& target, const QString& data) override
    {
        return m_inner->processingInstruction(target, data);
    }
    bool skippedEntity(const QString& name) override { return m_inner->skippedEntity(name); }
    QString errorString() const override { return m_tooDeep ? tooDeepMessage() : m_inner->errorString(); }

private:
    QXmlContentHandler* m_inner;
    int m_depth = 0;
    bool m_tooDeep = false;
};

// Counts the declarations of the document's DTD, which reach the document
// through two handlers; past the bound the parse ends as an error.
class DeclarationCount
{
public:
    bool take()
    {
        if (++m_count > MaxDeclarations)
            m_tooMany = true;
        return !m_tooMany;
    }
    bool tooMany() const { return m_tooMany; }

private:
    int m_count = 0;
    bool m_tooMany = false;
};

class DeclGuard : public QXmlDeclHandler
{
public:
    DeclGuard(QXmlDeclHandler* inner, DeclarationCount* count)
        : m_inner(inner)
        , m_count(count)
    {
    }
    void setInner(QXmlDeclHandler* inner) { m_inner = inner; }

    bool attributeDecl(const QString& eName, const QString& aName, const QString& type, const QString& valueDefault,
                       const QString& value) override
    {
        return m_count->take() && (!m_inner || m_inner->attributeDecl(eName, aName, type, valueDefault, value));
    }
    bool internalEntityDecl(const QString& name, const QString& value) override
    {
        return m_count->take() && (!m_inner || m_inner->internalEntityDecl(name, value));
    }
    bool externalEntityDecl(const QString& name, const QString& publicId, const QString& systemId) override
    {
        return m_count->take() && (!m_inner || m_inner->externalEntityDecl(name, publicId, systemId));
    }
    QString errorString() const override
    {
        return m_count->tooMany() || !m_inner ? tooManyDeclarationsMessage() : m_inner->errorString();
    }

private:
    QXmlDeclHandler* m_inner;
    DeclarationCount* m_count;
};

class DTDGuard : public QXmlDTDHandler
{
public:
    DTDGuard(QXmlDTDHandler* inner, DeclarationCount* count)
        : m_inner(inner)
        , m_count(count)
    {
    }
    void setInner(QXmlDTDHandler* inner) { m_inner = inner; }

    bool notationDecl(const QString& name, const QString& publicId, const QString& systemId) override
    {
        return m_count->take() && (!m_inner || m_inner->notationDecl(name, publicId, systemId));
    }
    bool unparsedEntityDecl(const QString& name, const QString& publicId, const QString& systemId,
                            const QString& notationName) override
    {
        return m_count->take() && (!m_inner || m_inner->unparsedEntityDecl(name, publicId, systemId, notationName));
    }
    QString errorString() const override
    {
        return m_count->tooMany() || !m_inner ? tooManyDeclarationsMessage() : m_inner->errorString();
    }

private:
    QXmlDTDHandler* m_inner;
    DeclarationCount* m_count;
};

// The reader QDomDocument would make for itself, with the document's
// content handler behind a DepthGuard. The document sets its handlers on
// the reader it is given, so the guard goes in there.
class GuardedReader : public QXmlReader
{
public:
    GuardedReader()
    {
        // QDomDocument's own settings for a parse without namespace
        // processing.
        m_reader.setFeature(QStringLiteral("http://xml.org/sax/features/namespaces"), false);
        m_reader.setFeature(QStringLiteral("http://xml.org/sax/features/namespace-prefixes"), true);
        m_reader.setFeature(QStringLiteral("http://trolltech.com/xml/features/report-whitespace-only-CharData"),
                            false);
        m_reader.setDeclHandler(&m_declGuard);
        m_reader.setDTDHandler(&m_dtdGuard);
    }
    ~GuardedReader() override
    {
        delete m_guard;
    }

    bool feature(const QString& name, bool* ok = nullptr) const override { return m_reader.feature(name, ok); }
    void setFeature(const QString& name, bool value) override { m_reader.setFeature(name, value); }
    bool hasFeature(const QString& name) const override { return m_reader.hasFeature(name); }
    void* property(const QString& name, bool* ok = nullptr) const override { return m_reader.property(name, ok); }
    void setProperty(const QString& name, void* value) override { m_reader.setProperty(name, value); }
    bool hasProperty(const QString& name) const override { return m_reader.hasProperty(name); }
    void setEntityResolver(QXmlEntityResolver* handler) override { m_reader.setEntityResolver(handler); }
    QXmlEntityResolver* entityResolver() const override { return m_reader.entityResolver(); }
    void setDTDHandler(QXmlDTDHandler* handler) override
    {
        m_dtdGuard.setInner(handler);
        m_dtdHandler = handler;
    }
    QXmlDTDHandler* DTDHandler() const override { return m_dtdHandler; }
    void setContentHandler(QXmlContentHandler* handler) override
    {
        delete m_guard;
        m_guard = handler ? new DepthGuard(handler) : nullptr;
        m_reader.setContentHandler(m_guard);
        m_handler = handler;
    }
    QXmlContentHandler* contentHandler() const override { return m_handler; }
    void setErrorHandler(QXmlErrorHandler* handler) override { m_reader.setErrorHandler(handler); }
    QXmlErrorHandler* errorHandler() const override { return m_reader.errorHandler(); }
    void setLexicalHandler(QXmlLexicalHandler* handler) override { m_reader.setLexicalHandler(handler); }
    QXmlLexicalHandler* lexicalHandler() const override { return m_reader.lexicalHandler(); }
    void setDeclHandler(QXmlDeclHandler* handler) override
    {
        m_declGuard.setInner(handler);
        m_declHandler = handler;
    }
    QXmlDeclHandler* declHandler() const override { return m_declHandler; }
    bool parse(const QXmlInputSource& input) override { return parse(&input); }
    bool parse(const QXmlInputSource* input) override { return m_reader.parse(input); }

private:
    QXmlSimpleReader m_reader;
    QXmlContentHandler* m_handler = nullptr;
    DepthGuard* m_guard = nullptr;
    DeclarationCount m_declarations;
    // Declarations are counted whether or not a handler takes them.
    QXmlDeclHandler* m_declHandler = nullptr;
    DeclGuard m_declGuard { nullptr, &m_declarations };
    QXmlDTDHandler* m_dtdHandler = nullptr;
    DTDGuard m_dtdGuard { nullptr, &m_declarations };
};

bool parseDocument(QDomDocument* doc, QXmlInputSource* source, QString* error, int* line, int* column)
{
    GuardedReader reader;
    QDomDocument parsed;
    if (!parsed.setContent(source, &reader, error, line, column))
        return false;
    if (doc)
        *doc = parsed;
    return true;
}

} // namespace

bool setContent(QDomDocument* doc, QIODevice* device, QString* error, int* line, int* column)
{
    // The source reads the device as QDomDocument's own does (encoding from
    // the declaration, else UTF-8 or UTF-16).
    QXmlInputSource source(device);
    return parseDocument(doc, &source, error, line, column);
}

bool setContent(QDomDocument* doc, const QByteArray& text, QString* error, int* line, int* column)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return setContent(doc, &buffer, error, line, column);
}

bool parse(QXmlInputSource* source, QXmlDefaultHandler* handler, bool reportWhitespaceOnly)
{
    GuardedReader reader;
    reader.setFeature(QStringLiteral("http://trolltech.com/xml/features/report-whitespace-only-CharData"),
                      reportWhitespaceOnly);
    reader.setContentHandler(handler);
    reader.setErrorHandler(handler);
    reader.setLexicalHandler(handler);
    reader.setDeclHandler(handler);
    reader.setDTDHandler(handler);
    return reader.parse(source);
}

QT_WARNING_POP

} // namespace BoundedXml
