#ifndef STOREDSETTINGS_H
#define STOREDSETTINGS_H

#include <QString>
#include <QVariant>

// Reads and writes of settings.dat the way another program would: each call
// opens the store afresh, so nothing cached in the code under test leaks in.
namespace StoredSettings {

// Writes one custom value; fails the running test when the store refuses.
void put(const QString& key, const QVariant& value);

// One custom value, or "<closed>" when the store cannot be opened (so a
// check for an empty value cannot pass on a broken store).
QString stored(const QString& key);

} // namespace StoredSettings

#endif
