#ifndef INSTALLROOT_H
#define INSTALLROOT_H

#include <QString>

// Paths below the install root (Rootkeeper): the "Update" folder with the
// downloaded packages and the three XML lists. The root is asked for each
// time, never cached. Every path comes back native (through WinPath).
class InstallRoot
{
public:
    // Rootkeeper's root: absolute, no trailing separator.
    static QString root();

    // The root's last folder name: what device kind 1 uses in place of
    // "the install root without its drive".
    static QString rootFolderName();

    // <root>/Update, and a file in it.
    static QString updateFolder();
    static QString updateFile(const QString& fileName);

    static QString profilePath();      // Update/UpdateProfile.xml
    static QString setupListPath();    // Update/Setup.xml
    static QString waitSetupListPath();// Update/WaitSetup.xml

    // Creates the Update folder (and missing parents) owner-only; an existing
    // one loses group and other access. A symbolic link there is followed
    // only when the user owns it and it leads to a folder of the user's
    // that group and others cannot write. False when the folder cannot be
    // made, or is such a link it refuses (nothing is written where that
    // points), with the reason in *error.
    static bool ensureUpdateFolder(QString* error = nullptr);
};

#endif
