/*
 * Walks both upper-cased texts together. Where both sides sit on a digit, whole digit runs are
 * compared as numbers; otherwise single UTF-16 units are compared. A text that ends first is the
 * smaller one. If both end together with no difference, a case-sensitive comparison of the
 * upper-cased texts breaks the tie.
 */
#include "versionorder.h"

namespace {

inline bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

} // namespace

int compareVersions(const QString& left, const QString& right)
{
    const QString a = left.toUpper();
    const QString b = right.toUpper();
    int i = 0;
    int j = 0;
    while (i < a.size() && j < b.size()) {
        if (isAsciiDigit(a.at(i)) && isAsciiDigit(b.at(j))) {
            int ei = i;
            while (ei < a.size() && isAsciiDigit(a.at(ei)))
                ++ei;
            int ej = j;
            while (ej < b.size() && isAsciiDigit(b.at(ej)))
                ++ej;
            // Numbers of any length: drop leading zeros, then the longer
            // number is the greater one, equal lengths compare digit-wise.
            int si = i;
            // The last digit is never skipped, so "000" shrinks to "0" rather than to nothing. For
            // "010" against "9", the lengths 2 and 1 make 10 the greater.
            while (si < ei - 1 && a.at(si) == QLatin1Char('0'))
                ++si;
            int sj = j;
            while (sj < ej - 1 && b.at(sj) == QLatin1Char('0'))
                ++sj;
            const int li = ei - si;
            const int lj = ej - sj;
            if (li != lj)
                return li < lj ? -1 : 1;
            const int c = QStringRef(&a, si, li).compare(QStringRef(&b, sj, lj));
            if (c != 0)
                return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const ushort ca = a.at(i).unicode();
        const ushort cb = b.at(j).unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    const bool aDone = i >= a.size();
    const bool bDone = j >= b.size();
    if (!aDone || !bDone)
        return aDone ? -1 : 1;
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
