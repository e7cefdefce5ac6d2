#ifndef QRXUTF16UNITS_P_H
#define QRXUTF16UNITS_P_H

#include <QString>

// The library's patterns take a text as UTF-16 units: each half of a
// surrogate pair is one character that is no letter, digit, mark or space.
// The regular expression engine sees whole code points, so it is shown a
// copy of the same length in which each half is a private-use character of
// those same classes; positions in the copy are positions in the text.
inline QString QRXUtf16UnitsForMatching(QString text)
{
    for (QChar& c : text)
        if (c.isSurrogate())
            c = QChar(0xE000);
    return text;
}

#endif // QRXUTF16UNITS_P_H
