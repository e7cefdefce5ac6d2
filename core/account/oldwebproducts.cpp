/*
 * Maps a serial number's first five characters to an old-web product class by scanning a table of
 * prefixes, and maps a class to its vehicles folder.
 */
#include "oldwebproducts.h"

#include <QCoreApplication>

namespace {

struct ProductClass
{
    int productClass;
    // Each list ends at its first nullptr, so a class holds at most nine prefixes.
    const char* prefixes[10];
};

const ProductClass Classes[] = {
    { 0, { QT_TRANSLATE_NOOP("CLogin", "98024"), QT_TRANSLATE_NOOP("CLogin", "98306"),
           QT_TRANSLATE_NOOP("CLogin", "98049"), QT_TRANSLATE_NOOP("CLogin", "98039"),
           QT_TRANSLATE_NOOP("CLogin", "98064"), QT_TRANSLATE_NOOP("CLogin", "98329"), nullptr } },
    { 1, { QT_TRANSLATE_NOOP("CLogin", "98054"), QT_TRANSLATE_NOOP("CLogin", "98199"),
           QT_TRANSLATE_NOOP("CLogin", "98099"), QT_TRANSLATE_NOOP("CLogin", "98139"),
           QT_TRANSLATE_NOOP("CLogin", "98129"), QT_TRANSLATE_NOOP("CLogin", "98149"),
           QT_TRANSLATE_NOOP("CLogin", "98224"), QT_TRANSLATE_NOOP("CLogin", "98234"),
           QT_TRANSLATE_NOOP("CLogin", "98319"), nullptr } },
    { 2, { QT_TRANSLATE_NOOP("CLogin", "98405"), nullptr } },
};

} // namespace

int OldWebProducts::productClassOfSerial(const QString& serial)
{
    // A serial shorter than five characters gives a shorter prefix, which matches only a
    // translated prefix of that same text.
    const QString prefix = serial.left(5);
    // Classes are tried in table order and the first match wins; with untranslated prefixes, a
    // serial starting "98405" gives 2, whose folder is "TAVROZALT\DIAGNOSE\VEHICLES\".
    for (const ProductClass& c : Classes)
        for (const char* const* p = c.prefixes; *p; ++p)
            if (prefix == QCoreApplication::translate("CLogin", *p))
                return c.productClass;
    return -1;
}

QString OldWebProducts::vehicleFolderOfClass(int productClass)
{
    switch (productClass) {
    case 0: return QStringLiteral("HUX\\VORNDALE\\VEHICLES\\");
    case 1: return QStringLiteral("HUX\\VEHICLES\\");
    case 2: return QStringLiteral("TAVROZALT\\DIAGNOSE\\VEHICLES\\");
    default: return QString();
    }
}
