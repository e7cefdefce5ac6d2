#ifndef WINLOCALEINFO_H
#define WINLOCALEINFO_H

#include "rxexport.h"

#include <QList>
#include <QString>

// The Windows locale data the library relies on, for the languages of its
// language list: the date and time pictures ("H:mm:ss", "tt hh:mm:ss",
// "dddd, MMMM d, yyyy"), the C-runtime locale names ("German_Germany") and
// the matching POSIX locales. Windows reads these from the system; here they
// are a fixed table of the systems' defaults.
class RXWIDGETS_TEST_EXPORT WinLocaleInfo
{
public:
    enum InfoType : quint32 {
        ShortDate = 0x001F,  // LOCALE_SSHORTDATE
        LongDate = 0x0020,   // LOCALE_SLONGDATE
        TimeFormat = 0x1003  // LOCALE_STIMEFORMAT
    };

    // The picture of a locale identifier; identifier 0 stands for the
    // system's default language. Empty for an identifier or a type the
    // table does not hold (the read failed).
    static QString get(quint16 lcid, quint32 type);
    static bool isKnown(quint16 lcid);
    static QList<quint16> knownLocales();

    // "German_Germany" -> 0x0407; 0 for a name the table does not hold.
    // Compared without regard to case, as the C runtime does.
    static quint16 lcidOfCrtName(const QString& crtName);
    // 0x0407 -> "German_Germany"; empty when unknown.
    static QString crtNameOf(quint16 lcid);
    // 0x0407 -> "de_DE"; empty when unknown.
    static QString posixNameOf(quint16 lcid);

private:
    WinLocaleInfo() = delete;
};

#endif
