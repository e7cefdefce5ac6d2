#include "installroot.h"

#include "rootkeeper.h"
#include "winpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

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

bool InstallRoot::ensureUpdateFolder(QString* error)
{
    const QString folder = updateFolder();
    auto failWith = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // A root named by $ORBEL_ROOT that is not there yet is made owner-only,
    // like the default one: it will hold settings.dat and the packages.
    const QString rootFolder = WinPath::toNative(root());
    if (!QFileInfo(rootFolder).isDir()) {
        const QString parent = QFileInfo(rootFolder).absolutePath();
        if (!QDir().mkpath(parent) || (::mkdir(QFile::encodeName(rootFolder).constData(), 0700) != 0 && errno != EEXIST))
            return failWith(QStringLiteral("cannot create %1").arg(rootFolder));
    }
    const QByteArray native = QFile::encodeName(folder);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) {
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return failWith(QStringLiteral("cannot create %1").arg(folder));
        if (::lstat(native.constData(), &st) != 0)
            return failWith(QStringLiteral("cannot create %1").arg(folder));
    }
    // A link the user made (to move the folder to a bigger disk) is
    // followed to a folder of the user's that nobody else can write; where
    // any other link points is not ours.
    if (S_ISLNK(st.st_mode)) {
        const QString refused = QStringLiteral("refused to use %1: it is a symbolic link ").arg(folder);
        if (st.st_uid != ::geteuid())
            return failWith(refused + QStringLiteral("owned by another user"));
        if (::stat(native.constData(), &st) != 0)
            return failWith(refused + QStringLiteral("that leads nowhere"));
        if (!S_ISDIR(st.st_mode))
            return failWith(refused + QStringLiteral("to something that is not a folder"));
        if (st.st_uid != ::geteuid())
            return failWith(refused + QStringLiteral("to a folder owned by another user"));
        if (st.st_mode & (S_IWGRP | S_IWOTH))
            return failWith(refused + QStringLiteral("to a folder others can write"));
    }
    if (!S_ISDIR(st.st_mode))
        return failWith(QStringLiteral("cannot create %1: a file stands there").arg(folder));
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return failWith(QStringLiteral("cannot make %1 owner-only").arg(folder));
    return true;
}
