#ifndef OLDWEBPRODUCTS_H
#define OLDWEBPRODUCTS_H

#include <QString>

// The devices of the old web service: the product class a serial number's
// first five digits name, and the vehicles folder of each class on the
// device storage.
class OldWebProducts
{
public:
    // 0, 1, 2, or -1 for a prefix of no class. Each prefix passes through
    // the translation context "CLogin" first.
    static int productClassOfSerial(const QString& serial);
    // "HUX\VORNDALE\VEHICLES\", "HUX\VEHICLES\", "TAVROZALT\DIAGNOSE\VEHICLES\";
    // empty for any other class.
    static QString vehicleFolderOfClass(int productClass);
};

#endif
