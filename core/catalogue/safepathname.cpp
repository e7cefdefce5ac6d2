/*
 * Checks names from a server before they become one folder of a path, and escapes control
 * characters in texts before they reach messages or the log.
 */
#include "safepathname.h"

bool isSafePathName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // DEL (0x7f) is refused along with the range below 0x20; other characters, non-ASCII
        // letters included, pass.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QString shownText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Every control character lies below U+00A0: two digits hold it.
        if (c.category() == QChar::Other_Control) {
            static const char digits[] = "0123456789ABCDEF";
            // Example: a line feed, U+000A, becomes "\x0A", and ESC, U+001B, becomes "\x1B".
            out += QLatin1String("\\x");
            out += QLatin1Char(digits[(c.unicode() >> 4) & 0xf]);
            out += QLatin1Char(digits[c.unicode() & 0xf]);
        } else {
            out += c;
        }
    }
    return out;
}
