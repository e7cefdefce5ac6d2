#ifndef LOCALETIMETEXT_H
#define LOCALETIMETEXT_H

#include "rxexport.h"

#include <QString>

// Formats a time in the language of a Windows C-runtime locale name
// ("German_Germany") with a pattern in the Windows C runtime's strftime
// syntax, "#" flag included ("%#x" long date, "%#d" day without leading
// zero). Underneath: POSIX newlocale/strftime_l with the matching locale
// ("de_DE.UTF-8"); a locale that is not installed, or a name no language
// of the table has, formats in the C locale (English names).
class RXWIDGETS_TEST_EXPORT LocaleTimeText
{
public:
    // Longest text the caller takes; longer results count as failures.
    static const int MaxLength = 99;

    // secs: seconds since 1970-01-01 UTC, shown as local time. Empty for an
    // empty or invalid pattern, for a time before 1970 or after the year
    // 3000, and for a result longer than MaxLength.
    // windowsLocale empty: the system's own locale.
    static QString format(qint64 secs, const QString& pattern, const QString& windowsLocale);

    // The pattern rewritten for glibc's strftime, with the Windows long-date
    // picture of lcid for "%#x" and "%#c". Empty when the pattern holds a
    // conversion the Windows runtime rejects.
    static QByteArray toPosixPattern(const QString& pattern, quint16 lcid);

    // A Windows date picture ("dddd, MMMM d, yyyy") as a strftime pattern.
    static QByteArray pictureToPosix(const QString& picture);

    // The POSIX locale that formatting under windowsLocale uses, "C" when it
    // falls back ("de_DE.UTF-8", "C.UTF-8", ...).
    static QString effectiveLocaleName(const QString& windowsLocale);

private:
    LocaleTimeText() = delete;
};

#endif
