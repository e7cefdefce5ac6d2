#ifndef BOUNDEDXML_H
#define BOUNDEDXML_H

#include "rxexport.h"

#include <QString>

class QByteArray;
class QDomDocument;
class QIODevice;
class QXmlDefaultHandler;
class QXmlInputSource;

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

// Nor does one carry a DTD of its own, while Qt's reader takes time that
// grows with the square of the declarations in one (4 000 short entity
// declarations, 75 KB, take about a second): a document declaring more than
// MaxDeclarations entities, attributes or notations is refused.
constexpr int MaxDeclarations = 256;

// What a refused document reports.
RXWIDGETS_TEST_EXPORT QString tooDeepMessage();
RXWIDGETS_TEST_EXPORT QString tooManyDeclarationsMessage();

// QDomDocument::setContent(device, false, ...) in one pass that stops at
// the first element deeper than MaxDepth or the first declaration past
// MaxDeclarations: the same documents are read, to the same tree, and one
// nesting deeper is refused with tooDeepMessage(), one declaring more with
// tooManyDeclarationsMessage().
// The document is changed only when the text is read.
RXWIDGETS_TEST_EXPORT bool setContent(QDomDocument* doc, QIODevice* device, QString* error = nullptr,
                                 int* line = nullptr, int* column = nullptr);
RXWIDGETS_TEST_EXPORT bool setContent(QDomDocument* doc, const QByteArray& text, QString* error = nullptr,
                                 int* line = nullptr, int* column = nullptr);

// A SAX parse of source with the same reader, settings and bounds, handler
// taking every event (content, errors, lexical, declarations, DTD): for a
// reader that takes what it needs straight from the parser, which must read
// and refuse the same documents. reportWhitespaceOnly hands text of white
// space only to the handler too (the document leaves it out).
RXWIDGETS_TEST_EXPORT bool parse(QXmlInputSource* source, QXmlDefaultHandler* handler, bool reportWhitespaceOnly);

} // namespace BoundedXml

#endif
