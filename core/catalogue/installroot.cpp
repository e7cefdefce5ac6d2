#include "installroot.h"

#include "rootkeeper.h"
#include "winpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    const QString folder = updateFolder();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return false;
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                             | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}
