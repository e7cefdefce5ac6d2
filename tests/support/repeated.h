#ifndef REPEATED_H
#define REPEATED_H

// Large replies for the tests, built from a pattern: n copies of it, each
// '%' in the i-th copy written as i (0, 1, ...), so that names and ids differ
// from copy to copy. Header only.
//
//     repeated(3, "<x id=\"i%\"/>")   // <x id="i0"/><x id="i1"/><x id="i2"/>

#include <QByteArray>
#include <QList>

#include <algorithm>

inline QByteArray repeated(int n, const QByteArray &pattern)
{
    const QList<QByteArray> pieces = pattern.split('%');
    QByteArray out;
    out.reserve(int(std::min<qint64>(qint64(n) * (pattern.size() + 6), 1 << 30)));
    for (int i = 0; i < n; ++i) {
        const QByteArray number = pieces.size() > 1 ? QByteArray::number(i) : QByteArray();
        for (int p = 0; p < pieces.size(); ++p) {
            if (p > 0)
                out += number;
            out += pieces.at(p);
        }
    }
    return out;
}

#endif
