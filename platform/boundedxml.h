#ifndef BOUNDEDXML_H
#define BOUNDEDXML_H

#include "rxexport.h"

#include <QString>

class QByteArray;
class QDomDocument;
class QIODevice;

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

// What a refused document reports.
RXWIDGETS_EXPORT QString tooDeepMessage();

// QDomDocument::setContent(device, false, ...) in one pass that stops at
// the first element deeper than MaxDepth: the same documents are read, to
// the same tree, and one nesting deeper is refused with tooDeepMessage().
// The document is changed only when the text is read.
RXWIDGETS_EXPORT bool setContent(QDomDocument* doc, QIODevice* device, QString* error = nullptr,
                                 int* line = nullptr, int* column = nullptr);
RXWIDGETS_EXPORT bool setContent(QDomDocument* doc, const QByteArray& text, QString* error = nullptr,
                                 int* line = nullptr, int* column = nullptr);

} // namespace BoundedXml

#endif
