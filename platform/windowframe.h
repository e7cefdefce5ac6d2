#ifndef WINDOWFRAME_H
#define WINDOWFRAME_H

#include "rxexport.h"

#include <QByteArray>
#include <QtGlobal>

// One message on a window socket: a 32-bit big-endian body length, then the
// body. A copy-data frame is answered with the receiver's 64-bit result; the
// other kinds get no answer.
class RXWIDGETS_TEST_EXPORT WindowFrame
{
public:
    enum Kind : quint8 {
        Post = 1,     // message number, wParam, lParam
        CopyData = 2, // wParam, dwData, bytes
        Raise = 3,    // restore, bring to the front, focus
        Hide = 4      // hide when visible
    };
    enum Status { Incomplete, Complete, Malformed };

    // Copy-data blocks above this are refused rather than buffered.
    static const quint32 MaxBody = 16u * 1024u * 1024u;

    Kind kind = Post;
    quint32 message = 0;
    quint64 wParam = 0;
    qint64 lParam = 0;
    quint64 dwData = 0;
    QByteArray data;

    QByteArray encode() const;
    // Takes one frame from the front of buffer when it is all there.
    static Status take(QByteArray* buffer, WindowFrame* frame);

    static QByteArray encodeResult(qint64 result);
    static bool decodeResult(const QByteArray& bytes, qint64* result);
};

#endif
