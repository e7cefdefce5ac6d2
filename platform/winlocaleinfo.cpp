/*
 * Answers locale questions from the fixed Rows table, one row per locale identifier, searched in
 * order. get resolves identifier 0 to the system default language before the search; isKnown,
 * crtNameOf and posixNameOf treat 0 as unknown instead. Each text is decoded from the row on every
 * call.
 */
#include "winlocaleinfo.h"

#include "systemlanguage.h"

namespace {

// One locale: its identifier, the C-runtime and POSIX names, and the short-date, long-date and
// time pictures.
struct Row {
    quint16 lcid;
    const char* crtName;
    const char* posixName;
    const char* shortDate;
    const char* longDate; // UTF-8
    const char* timeFormat;
};

// The defaults of the Windows releases the suite ran on.
const Row Rows[] = {
    { 0x0804, "Chinese_China", "zh_CN", "yyyy/M/d", "yyyy'年'M'月'd'日'", "H:mm:ss" },
    { 0x0404, "Chinese_Taiwan", "zh_TW", "yyyy/M/d", "yyyy'年'M'月'd'日'", "tt hh:mm:ss" },
    { 0x0411, "Japanese_Japan", "ja_JP", "yyyy/MM/dd", "yyyy'年'M'月'd'日'", "H:mm:ss" },
    { 0x0407, "German_Germany", "de_DE", "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm:ss" },
    { 0x0409, "English_United States", "en_US", "M/d/yyyy", "dddd, MMMM d, yyyy", "h:mm:ss tt" },
    { 0x040C, "French_France", "fr_FR", "dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm:ss" },
    { 0x0410, "Italian_Italy", "it_IT", "dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm:ss" },
    { 0x0816, "Portuguese_Portugal", "pt_PT", "dd-MM-yyyy", "dddd, d' de 'MMMM' de 'yyyy", "HH:mm:ss" },
    { 0x0419, "Russian_Russia", "ru_RU", "dd.MM.yyyy", "d MMMM yyyy 'г.'", "H:mm:ss" },
    { 0x040A, "Spanish_Spain", "es_ES", "dd/MM/yyyy", "dddd, d' de 'MMMM' de 'yyyy", "H:mm:ss" },
    { 0x041F, "Turkish_Turkey", "tr_TR", "dd.MM.yyyy", "dd MMMM yyyy dddd", "HH:mm:ss" },
};

// Returns the matching row or null. Identifier 0 becomes SystemLanguage::defaultLangId() first, so
// a default language without a row also yields null.
const Row* rowOf(quint16 lcid)
{
    if (lcid == 0)
        lcid = SystemLanguage::defaultLangId();
    for (const Row& r : Rows) {
        if (r.lcid == lcid)
            return &r;
    }
    return nullptr;
}

} // namespace

QString WinLocaleInfo::get(quint16 lcid, quint32 type)
{
    const Row* r = rowOf(lcid);
    if (!r)
        return QString();
    // type is a raw number; any value outside the three InfoType cases gives empty, the same as an
    // unknown locale.
    switch (type) {
    case ShortDate: return QString::fromUtf8(r->shortDate);
    case LongDate: return QString::fromUtf8(r->longDate);
    case TimeFormat: return QString::fromUtf8(r->timeFormat);
    default: return QString();
    }
}

bool WinLocaleInfo::isKnown(quint16 lcid)
{
    // isKnown(0) is false even when the default language has a row, whereas get(0, ...) still
    // finds that row.
    return lcid != 0 && rowOf(lcid) != nullptr;
}

QList<quint16> WinLocaleInfo::knownLocales()
{
    QList<quint16> ids;
    // Identifiers come out in table order.
    for (const Row& r : Rows)
        ids.append(r.lcid);
    return ids;
}

quint16 WinLocaleInfo::lcidOfCrtName(const QString& crtName)
{
    // The first row whose name matches wins, so "german_germany" returns 0x0407.
    for (const Row& r : Rows) {
        if (crtName.compare(QLatin1String(r.crtName), Qt::CaseInsensitive) == 0)
            return r.lcid;
    }
    return 0;
}

QString WinLocaleInfo::crtNameOf(quint16 lcid)
{
    // Catching 0 here keeps these lookups from falling back to the default language the way get
    // does.
    const Row* r = lcid ? rowOf(lcid) : nullptr;
    return r ? QString::fromLatin1(r->crtName) : QString();
}

QString WinLocaleInfo::posixNameOf(quint16 lcid)
{
    const Row* r = lcid ? rowOf(lcid) : nullptr;
    return r ? QString::fromLatin1(r->posixName) : QString();
}
