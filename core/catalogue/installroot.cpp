#include "installroot.h"

#include "rootkeeper.h"
#include "winpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

QString InstallRoot::root()
{
    return Rootkeeper().GetRootDir();
}

QString InstallRoot::rootFolderName()
{
    return QFileInfo(WinPath::toNative(root())).fileName();
}

QString InstallRoot::updateFolder()
{
    return WinPath::toNative(root() + QStringLiteral("\\Update"));
}

QString InstallRoot::updateFile(const QString& fileName)
{
    return WinPath::toNative(root() + QStringLiteral("\\Update\\") + fileName);
}

QString InstallRoot::profilePath()
{
    return updateFile(QStringLiteral("UpdateProfile.xml"));
}

QString InstallRoot::setupListPath()
{
    return updateFile(QStringLiteral("Setup.xml"));
}

QString InstallRoot::waitSetupListPath()
{
    return updateFile(QStringLiteral("WaitSetup.xml"));
}

bool InstallRoot::ensureUpdateFolder()
{
    // A root named by $ORBEL_ROOT that is not there yet is made owner-only,
    // like the default one: it will hold settings.dat and the packages.
    const QString rootFolder = WinPath::toNative(root());
    if (!QFileInfo(rootFolder).isDir()) {
        const QString parent = QFileInfo(rootFolder).absolutePath();
        if (!QDir().mkpath(parent) || (::mkdir(QFile::encodeName(rootFolder).constData(), 0700) != 0 && errno != EEXIST))
            return false;
    }
    const QString folder = updateFolder();
    if (!QFileInfo(folder).isDir() && ::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                             | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}
