#ifndef BOUNDEDXML_H
#define BOUNDEDXML_H

#include "rxcommonexport.h"

#include <QString>

class QByteArray;
class QDomDocument;
class QIODevice;
class QXmlStreamAttributes;

// Every XML reader of outside or on-disk input refuses a document nesting
// deeper than MaxDepth elements. Qt's SAX reader, which QDomDocument parses
// with, recurses once per level: a few ten thousand levels (a few hundred
// KB of "<a>") overflow a thread's stack. The documents of this system nest
// fewer than 16 levels (a list: root, soft, field; a SOAP reply about
// eight), so no real one comes near the bound, and 256 levels of that
// recursion fit the smallest stack. The SOAP contexts take it as their
// level limit too.
namespace BoundedXml {

constexpr int MaxDepth = 256;

// Nor does one carry a DTD of its own. Qt's reader takes time that grows
// with the square of the declarations in one (4 000 short entity
// declarations, 75 KB, take about a second): a document declaring more than
// MaxDeclarations attributes, notations or external entities is refused.
// An internal entity, general or parameter, is refused at its declaration:
// the reader copies its text at every reference, so one of 110 000
// characters referenced 10 000 times (140 KB) made a text of 2 GB. External
// entities are never read, unparsed ones never expanded.
constexpr int MaxDeclarations = 256;

// What a refused document reports.
RXCOMMON_EXPORT QString tooDeepMessage();
RXCOMMON_EXPORT QString tooManyDeclarationsMessage();
RXCOMMON_EXPORT QString entityMessage();

// QDomDocument::setContent(device, false, ...) in one pass that stops at
// the first element deeper than MaxDepth, the first declaration past
// MaxDeclarations or the first internal entity: the same documents are
// read otherwise, to the same tree, and a refused one reports the message
// above with the place where it stopped.
// The document is changed only when the text is read.
RXCOMMON_EXPORT bool setContent(QDomDocument* doc, QIODevice* device, QString* error = nullptr,
                                int* line = nullptr, int* column = nullptr);
RXCOMMON_EXPORT bool setContent(QDomDocument* doc, const QByteArray& text, QString* error = nullptr,
                                int* line = nullptr, int* column = nullptr);

// For a reader that takes what it needs as the parser reaches it: the
// elements, and the text a document would keep (none of white space only
// outside CDATA sections), in document order. Returning false ends the
// parse as an error.
class Handler
{
public:
    virtual ~Handler() = default;
    virtual bool startElement(const QString& name, const QXmlStreamAttributes& attributes) = 0;
    virtual bool endElement(const QString& name) = 0;
    virtual bool characters(const QString& text) = 0;
};

// The parse of setContent() with its bounds, read and refused alike,
// handing its events to handler instead of building a document.
RXCOMMON_EXPORT bool parse(QIODevice* device, Handler* handler);

} // namespace BoundedXml

#endif
