/*
 * Formats a time by turning a Windows-runtime strftime pattern into a POSIX one and running
 * strftime_l under a locale opened with newlocale. resolve() maps the Windows locale name, or the
 * environment when it is empty, to a locale handle, its name and the lcid whose long-date picture
 * stands in for "%#x". toPosixPattern() rewrites the pattern, calling pictureToPosix() for that
 * picture, and format() converts between the locale's encoding and QString around strftime_l. Each
 * handle resolve() returns is the caller's to free with freelocale.
 */
#include "localetimetext.h"

#include "systemlanguage.h"
#include "winlocaleinfo.h"

#include <QTextCodec>

#include <langinfo.h>
#include <locale.h>
#include <time.h>

namespace {

// The last second the Windows runtime's 64-bit local-time conversion takes:
// 3000-12-31 23:59:59 UTC.
const qint64 LastSecond = Q_INT64_C(32535215999);

// What resolve() settles: a handle the caller frees (null when even the C locale cannot be
// opened), the POSIX name formatting uses, and the lcid for long-date pictures.
struct ResolvedLocale {
    locale_t handle = locale_t(0);
    QString name;
    quint16 lcid = 0x0409; // whose pictures "%#x" uses
};

// Falls back from C.UTF-8 to plain C; *name reports the last one tried, so it reads "C" even when
// both fail and the result is null.
locale_t openCLocale(QString* name)
{
    locale_t l = ::newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(0));
    *name = QStringLiteral("C.UTF-8");
    if (!l) {
        l = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
        *name = QStringLiteral("C");
    }
    return l;
}

ResolvedLocale resolve(const QString& windowsLocale)
{
    ResolvedLocale r;
    if (windowsLocale.isEmpty()) {
        // The system's own locale, as the process environment names it.
        r.handle = ::newlocale(LC_ALL_MASK, "", locale_t(0));
        if (r.handle) {
            // The reported name is the first of these that is set and non-empty, "C" when none is.
            for (const char* var : { "LC_ALL", "LC_TIME", "LANG" }) {
                r.name = qEnvironmentVariable(var);
                if (!r.name.isEmpty())
                    break;
            }
            if (r.name.isEmpty())
                r.name = QStringLiteral("C");
            const quint16 id = SystemLanguage::defaultLangId();
            // An unknown system language id falls back to the default lcid, so
            // WinLocaleInfo::get() is only asked about a known id.
            r.lcid = WinLocaleInfo::isKnown(id) ? id : 0x0409;
            return r;
        }
    } else if (const quint16 id = WinLocaleInfo::lcidOfCrtName(windowsLocale)) {
        const QString posix = WinLocaleInfo::posixNameOf(id);
        for (const QString& candidate : { posix + QStringLiteral(".UTF-8"), posix + QStringLiteral(".utf8") }) {
            r.handle = ::newlocale(LC_ALL_MASK, candidate.toLatin1().constData(), locale_t(0));
            if (r.handle) {
                r.name = candidate;
                r.lcid = id;
                return r;
            }
        }
    }
    r.handle = openCLocale(&r.name);
    r.lcid = 0x0409;
    return r;
}

// Conversions whose "#" form drops the leading zero: "%#d" becomes glibc's "%-d".
bool stripsLeadingZero(char c)
{
    return QByteArray("dHIjmMSUwWyY").contains(c);
}

bool isPlainConversion(char c)
{
    // The classic set and the C99 additions of the Windows runtime.
    return QByteArray("aAbBcdHIjmMpSUwWxXyYzZ%eFTDgGhnrRtuVC").contains(c);
}

// Literal text must not start conversions in the strftime pattern, so each "%" is doubled: "50%"
// gives "50%%".
QByteArray escapeLiteral(const QByteArray& text)
{
    QByteArray out = text;
    out.replace('%', "%%");
    return out;
}

} // namespace

// Walks the picture by runs of one letter: "dddd, MMMM d, yyyy" gives "%A, %B %-d, %Y". Four or
// more d or M mean the full name, three or more y the four-digit year; other characters are copied
// as literals.
QByteArray LocaleTimeText::pictureToPosix(const QString& picture)
{
    QByteArray out;
    int i = 0;
    const int n = picture.size();
    while (i < n) {
        const QChar c = picture.at(i);
        if (c == QLatin1Char('\'')) {
            // Quoted literal; two quotes in a row stand for one.
            QString literal;
            ++i;
            // An unclosed quote takes the rest of the picture as literal.
            while (i < n) {
                if (picture.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && picture.at(i + 1) == QLatin1Char('\'')) {
                        literal += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += picture.at(i++);
            }
            out += escapeLiteral(literal.toUtf8());
            continue;
        }
        int run = 1;
        while (i + run < n && picture.at(i + run) == c)
            ++run;
        i += run;
        switch (c.unicode()) {
        case 'd':
            out += run == 1 ? "%-d" : run == 2 ? "%d" : run == 3 ? "%a" : "%A";
            break;
        case 'M':
            out += run == 1 ? "%-m" : run == 2 ? "%m" : run == 3 ? "%b" : "%B";
            break;
        case 'y':
            out += run == 1 ? "%-y" : run == 2 ? "%y" : "%Y";
            break;
        case 'g':
            break; // era: nothing for the Gregorian calendar
        default:
            out += escapeLiteral(QString(run, c).toUtf8());
            break;
        }
    }
    return out;
}

// Copies plain bytes unchanged and checks each conversion against the runtime's set; an unknown
// one, or a "%" or "%#" at the end, empties the whole result, which format() takes as an invalid
// pattern. Example: "%#d.%m" gives "%-d.%m".
QByteArray LocaleTimeText::toPosixPattern(const QString& pattern, quint16 lcid)
{
    const QByteArray in = pattern.toUtf8();
    QByteArray out;
    for (int i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c != '%') {
            out += c;
            continue;
        }
        if (++i >= in.size())
            return QByteArray(); // a lone "%" at the end
        bool alternate = false;
        if (in.at(i) == '#') {
            alternate = true;
            if (++i >= in.size())
                return QByteArray();
        }
        const char conv = in.at(i);
        if (!isPlainConversion(conv))
            return QByteArray();
        // "%#x" is the lcid's long-date picture and "%#c" adds the time after a comma; "%c"
        // without "#" is short date and time.
        if (alternate && (conv == 'x' || conv == 'c')) {
            out += pictureToPosix(WinLocaleInfo::get(lcid, WinLocaleInfo::LongDate));
            if (conv == 'c')
                out += ", %X";
        } else if (conv == 'c') {
            out += "%x %X"; // the runtime's short date and time
        } else if (conv == 'z') {
            out += "%Z"; // the runtime writes the zone's name for both
        } else if (alternate && stripsLeadingZero(conv)) {
            out += '%';
            out += '-';
            out += conv;
        } else {
            out += '%';
            out += conv;
        }
    }
    return out;
}

// Opens and frees a locale only to learn its name, which is returned even when no handle opened.
QString LocaleTimeText::effectiveLocaleName(const QString& windowsLocale)
{
    ResolvedLocale r = resolve(windowsLocale);
    if (r.handle)
        ::freelocale(r.handle);
    return r.name;
}

QString LocaleTimeText::format(qint64 secs, const QString& pattern, const QString& windowsLocale)
{
    if (pattern.isEmpty() || secs < 0 || secs > LastSecond)
        return QString();

    ResolvedLocale loc = resolve(windowsLocale);
    if (!loc.handle)
        return QString();

    // Texts travel in the locale's own encoding; the C locale passes the
    // pattern's UTF-8 literals through unchanged.
    const QByteArray codeset(::nl_langinfo_l(CODESET, loc.handle));
    QTextCodec* codec = nullptr;
    if (codeset != "ANSI_X3.4-1968" && codeset != "ASCII" && codeset != "US-ASCII")
        codec = QTextCodec::codecForName(codeset);
    if (!codec)
        codec = QTextCodec::codecForMib(106); // UTF-8

    QString result;
    // The pattern is rewritten in UTF-8 and then re-encoded in the locale's codeset, so literal
    // text reaches strftime_l in the encoding of its output. An empty rewrite marks an invalid
    // pattern and skips formatting.
    const QByteArray utf8Pattern = toPosixPattern(pattern, loc.lcid);
    const QByteArray posixPattern = codec->fromUnicode(QString::fromUtf8(utf8Pattern));
    const time_t t = time_t(secs);
    struct tm parts;
    if (!utf8Pattern.isEmpty() && ::localtime_r(&t, &parts)) {
        char buffer[1024];
        // strftime_l returns 0 both when the text does not fit the buffer and when it is empty;
        // either way the result stays empty.
        const size_t written = ::strftime_l(buffer, sizeof(buffer), posixPattern.constData(), &parts, loc.handle);
        if (written > 0) {
            result = codec->toUnicode(buffer, int(written));
            if (result.size() > MaxLength)
                result.clear();
        }
    }
    ::freelocale(loc.handle);
    return result;
}
