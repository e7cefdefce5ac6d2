#ifndef DIFFERENTIAL_HTTP_H
#define DIFFERENTIAL_HTTP_H

// The reply as the runtime receives it, by a reader of our own: the HTTP
// head, and the body after its length, chunks and encoding.

#include <QByteArray>

namespace Differential {

struct Http
{
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    // The head gave a length short of the bytes that came after it: the
    // body is cut there, as HTTP delimits it.
    bool pastLength = false;
};

Http httpOf(const QByteArray &reply);

// The reply with each character reference of its texts and attribute values
// written as the runtime reads it whole: the character in UTF-8 (a named
// entity for XML's own, a short reference below a blank), CDATA sections,
// comments and instructions as they came; the head says the body's new
// length.
QByteArray withShortReferences(const QByteArray &reply, const Http &http);

} // namespace Differential

#endif
