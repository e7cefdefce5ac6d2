#ifndef VERSIONPRUNER_H
#define VERSIONPRUNER_H

#include <QString>
#include <QStringList>

// Clears old version folders off the device storage before an upgrade, so
// that each diagnostic software keeps at most its two newest versions next to
// the one being installed.
//
// Only version folders take part: a folder named "V" (either case) and a
// version number of digits and dots ("V10.20", "v9.8"). Everything else in a
// software folder is neither counted nor touched. The newest version folder
// always stays, and nothing outside the vehicles folder is ever removed:
// symbolic links are skipped, and every folder is checked to lie inside it.
class VersionPruner
{
public:
    // How many version folders each software folder keeps.
    static const int Kept = 2;

    static bool isVersionFolderName(const QString& name);

    // Walks the software folders of the vehicles folder and deletes, in each,
    // every version folder older than the newest Kept ones (natural version
    // order). The deleted folders' paths go to removed (may be null). False
    // when the vehicles folder does not exist.
    static bool prune(const QString& vehiclesDir, QStringList* removed = nullptr);

    // Deletes a folder with everything in it; links inside are removed, never
    // followed. Parent folders stay. False when it could not be deleted whole;
    // true when it did not exist.
    static bool removeFolderTree(const QString& path);
};

#endif
