#ifndef MEANTREPLY_H
#define MEANTREPLY_H

// The reply as it means to be read: the character references the runtime
// alone misreads (longer than the seven bytes it reads after a '&', a
// character past U+FFFF among them) written in UTF-8, which it reads right.
// Header only.

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

inline QByteArray meant(const QByteArray &reply)
{
    static const QRegularExpression reference("&#(x[0-9A-Fa-f]+|[0-9]+);");
    QByteArray out;
    int from = 0;
    const QString text = QString::fromLatin1(reply);
    for (QRegularExpressionMatchIterator i = reference.globalMatch(text); i.hasNext();) {
        const QRegularExpressionMatch m = i.next();
        if (m.capturedLength() <= 8)
            continue;
        const QString digits = m.captured(1);
        const uint c = digits.startsWith('x') ? digits.mid(1).toUInt(nullptr, 16) : digits.toUInt();
        out += reply.mid(from, m.capturedStart() - from) + QString::fromUcs4(&c, 1).toUtf8();
        from = m.capturedEnd();
    }
    return out + reply.mid(from);
}

#endif
