#ifndef INSTALLROOT_H
#define INSTALLROOT_H

#include <QString>
#include <QStringList>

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
    // The same, once "Update" is judged the user's alone (and made when
    // missing); empty where it is refused, so nobody else's list is read.
    static QString trustedProfilePath();
    static QString setupListPath();    // Update/Setup.xml
    static QString waitSetupListPath();// Update/WaitSetup.xml

    // The old web service's replies, kept in "Update".
    static constexpr const char* SerialReplyFile = "sn.xml";
    static constexpr const char* DiagReplyFile = "diagnosticlist.xml";
    static constexpr const char* PublicReplyFile = "publicsoftlist.xml";

    // The names the program's own files take in "Update": the lists and the
    // replies themselves.
    static QStringList ownFileNames();
    // Wildcards for every own file there: those names, a list's lock, what
    // an atomic write leaves beside one when it is killed ("<name>.XXXXXX")
    // and an unreadable list kept aside ("<name>.unreadable-*"), and every
    // hidden name (the download, keeping and install temporaries).
    static QStringList ownFilePatterns();
    // Whether a file of this name would be one of them in a folder that
    // compares names as FAT and exFAT do: in any case, trailing dots and
    // spaces dropped.
    static bool isOwnFileName(const QString& name);
    // The name as such a folder compares it.
    static QString foldedName(const QString& name);

    // The install root judged and made as InstallRootTrust::ensureRoot()
    // does, then its "Update" folder as InstallRootTrust::ensureFolder()
    // makes and judges it. False when either is refused or cannot be made
    // (nothing is made or written there then), with the reason in *error,
    // in the interface language.
    static bool ensureUpdateFolder(QString* error = nullptr);
    // The install root, made as for "Update", then settings.dat in it as
    // InstallRootTrust::ensureSettingsFile() judges it.
    static bool ensureSettingsFile(QString* error = nullptr);
};

#endif
