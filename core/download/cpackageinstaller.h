#ifndef CPACKAGEINSTALLER_H
#define CPACKAGEINSTALLER_H

#include "packagestore.h"
#include "softitem.h"
#include "zipextract.h"
#include "rxexport.h"

#include <QAtomicInt>
#include <QString>
#include <QVector>

#include <functional>

class OldWebFolders;
class TemporaryLock;

// Puts one downloaded package in its place on the device storage. Runs in
// the download worker's thread; shows nothing. Each install call returns
// true on success; otherwise errorText() says why.
//
// Deciphering comes first for every zip package (an enciphered one is
// replaced by its plain archive, CPackageCipher). Then, by the task's type:
// - 1, diagnostic software: unpacked into the software's device folder
//   (DeviceFolders::deviceSoftPath), which then holds the version folder
//   with its "INI_" file. It is unpacked beside that folder first and moved
//   in only once every entry is whole, so a failed package never shows up
//   as an installed version.
// - 2, public software: unpacked into the device kind's install folder, the
//   same way (staged beside it, moved in when whole); the mobile
//   application (device kind 2, softId 0) is copied as "Tavro_Mirun.apk".
// Every folder on the USB disk is reached from the drive's root without
// following a symbolic link. Before anything is unpacked, the archive's
// entries must not share their data and the sizes they declare must fit
// the drive's free room; an entry is never written past what it declared.
// An archive declaring more entries than it can hold is refused by the
// zip layer, and the list of entries grows only by those read. A staging
// folder is locked from the moment it is made (TemporaryLock), so the sweep
// before each installation takes every one a killed installation left, at
// once, and none in use; one that goes all the same (something that minds
// no lock) fails the installation, and is never made again.
// - 3, a command-line package: run without a window; it must start and end
//   with exit code 0.
// The old web service's packages have their own targets: a diagnostic one
// goes into its folder below the login's vehicles folder, a public one onto
// the drive itself; both the same way as above.
class CPackageInstaller
{
public:
    struct Device
    {
        int kind = 0;          // the product type: 1 to 4
        QString drive;         // the USB disk's folder; empty when none
        QString serialNo;      // the chosen device
        QString installRoot;   // Rootkeeper's root
    };

    // (entries done, entries in all)
    using Progress = std::function<void(int, int)>;

    // cancel, when set non-zero, ends an installation at the next entry
    // (and a running command line) as failed.
    explicit CPackageInstaller(const QAtomicInt* cancel = nullptr);

    // The package was deciphered as it arrived: it is not looked at again.
    void setPackageDeciphered(bool deciphered) { m_deciphered = deciphered; }
    // The package is kept in "Update" under this marker: it is deciphered
    // there as PackageStore::decipher() does, so a kill leaves nothing.
    void setPackageKeeping(PackageStore::Keeping* keeping) { m_keeping = keeping; }

    bool install(const SoftItem& task, const QString& packagePath, const Device& device,
                 const Progress& progress = Progress());

    bool installDiagnostic(const SoftItem& task, const QString& packagePath, const Device& device,
                           const Progress& progress);
    bool installPublic(const SoftItem& task, const QString& packagePath, const Device& device,
                       const Progress& progress);
    bool runCommandLine(const QString& packagePath);

    // The old web service's targets.
    bool installOldWebDiagnostic(const SoftItem& task, const QString& packagePath, const OldWebFolders& folders,
                                 const Progress& progress);
    bool installOntoDrive(const QString& packagePath, const QString& drive, const Progress& progress);

    // The folder the last package was (to be) installed into.
    QString installFolder() const { return m_installFolder; }
    QString errorText() const { return m_error; }

    // Unpacks every entry of the archive below folder (created when
    // missing) through the zip layer, reporting after each entry (always
    // from the calling thread). Nothing is written when entries share their
    // data or what they declare does not fit the free room. A large archive
    // is spread over several threads; what was unpacked before a failure
    // stays.
    static bool unpack(const QString& archive, const QString& folder, const Progress& progress,
                       const QAtomicInt* cancel, QString* error);

    // Moves the contents of source into target, folder into folder,
    // replacing files of the same name; source is left empty. What would
    // stop the move (a file where a folder stands, a link where a folder
    // goes) is found before anything moves.
    static bool moveInto(const QString& source, const QString& target, QString* error);

    // Whether two of the entries may land on one file of the target drive
    // (or one's file on the other's folder): their names are compared as a
    // case-insensitive, normalising file system would. Such a package is
    // unpacked in order, so the later entry wins.
    static bool namesMayMeet(const QVector<ZipEntryInfo>& infos);

    // Lists the archive's entries through describe (zipItemInfo on its
    // handle), 0 up to the count the archive declares; the first code other
    // than ZipOk ends it. The list grows by the entries read, never by the
    // count declared.
    using Describe = std::function<quint32(int index, ZipEntryInfo* info)>;
    static quint32 listEntries(int declared, const Describe& describe, QVector<ZipEntryInfo>* infos);

    // Free bytes this user may write in folder's file system and its block
    // size (0 when not known); false when the room is not known.
    static bool freeRoom(const QString& folder, quint64* bytes, quint64* blockSize);
    // Test seam: replaces the free-bytes query while set; an empty function
    // restores statvfs.
    using FreeRoomHook = std::function<bool(const QString& folder, quint64* bytes)>;
    RXWIDGETS_TEST_SEAM static void setFreeRoomHook(const FreeRoomHook& hook);

private:
    // staging: the lock on folder, a staging folder that must stay the one
    // in place (it is never made again).
    static bool unpackInto(const QString& archive, const QString& folder, const QString& shownFolder,
                           const Progress& progress, const QAtomicInt* cancel, QString* error,
                           const TemporaryLock* staging = nullptr);
    static bool checkEntries(const QString& archive, const QString& folder, const QString& shownFolder,
                             const QVector<ZipEntryInfo>& infos, QString* error);
    static bool unpackSpread(const QString& archive, const QString& folder, const QString& shownFolder,
                             const QVector<ZipEntryInfo>& infos, int threads, const Progress& progress,
                             const QAtomicInt* cancel, QString* error, const TemporaryLock* staging);

    bool fail(const QString& text);
    bool decipher(const QString& packagePath);
    bool makeOnDrive(const QString& drive, const QString& folder);
    bool unpackStaged(const QString& packagePath, const QString& folder, const Progress& progress);

    const QAtomicInt* m_cancel;
    bool m_deciphered = false;
    PackageStore::Keeping* m_keeping = nullptr;
    QString m_installFolder;
    QString m_error;
};

#endif
