/*
 * Builds each path under the install root by asking Rootkeeper for the root on every call,
 * appending fixed names and passing the result through WinPath::toNative. It also tells whether a
 * name is one of the program's own files in "Update" by matching wildcard patterns against several
 * case forms of the name. Folder and settings checks are handed to InstallRootTrust, and the
 * profile path is only handed out by trustedProfilePath after ensureUpdateFolder succeeds.
 */
#include "installroot.h"

#include "installroottrust.h"
#include "rootkeeper.h"
#include "winpath.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QVector>

QString InstallRoot::root()
{
    return Rootkeeper().GetRootDir();
}

QString InstallRoot::rootFolderName()
{
    // The root is made native first, and QFileInfo then takes its last path component.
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

QString InstallRoot::trustedProfilePath()
{
    // Gives an empty string, not the plain path, when the folder is refused or cannot be made, so
    // a caller gets no path into an unchecked folder.
    return ensureUpdateFolder() ? profilePath() : QString();
}

QString InstallRoot::setupListPath()
{
    return updateFile(QStringLiteral("Setup.xml"));
}

QString InstallRoot::waitSetupListPath()
{
    return updateFile(QStringLiteral("WaitSetup.xml"));
}

QStringList InstallRoot::ownFileNames()
{
    return { QStringLiteral("Setup.xml"),         QStringLiteral("WaitSetup.xml"),
             QStringLiteral("UpdateProfile.xml"), QLatin1String(SerialReplyFile),
             QLatin1String(DiagReplyFile),        QLatin1String(PublicReplyFile) };
}

QStringList InstallRoot::ownFilePatterns()
{
    // ".*" comes first and matches every hidden name. Each own name then adds four patterns:
    // itself, its lock, the six-character suffix an atomic write leaves (each "?" stands for one
    // character) and the kept-aside unreadable copies. The six names give 25 patterns in all.
    QStringList patterns{ QStringLiteral(".*") };
    for (const QString& name : ownFileNames())
        patterns << name << name + QStringLiteral(".lock") << name + QStringLiteral(".??????")
                 << name + QStringLiteral(".unreadable-*");
    return patterns;
}

namespace {

// FAT and exFAT drop a name's trailing dots and spaces.
QString withoutTrailingDots(const QString& name)
{
    // Cuts only at the end: "Setup.xml. " becomes "Setup.xml", while a leading dot stays, so
    // hidden names still match ".*".
    int end = name.size();
    while (end > 0 && (name.at(end - 1) == QLatin1Char('.') || name.at(end - 1) == QLatin1Char(' ')))
        --end;
    return name.left(end);
}

} // namespace

QString InstallRoot::foldedName(const QString& name)
{
    return withoutTrailingDots(name).toUpper();
}

bool InstallRoot::isOwnFileName(const QString& name)
{
    // Compiled once, on the first call. Each wildcard is anchored, so it must cover the whole
    // name, and matching ignores case.
    static const QVector<QRegularExpression> patterns = [] {
        QVector<QRegularExpression> compiled;
        for (const QString& pattern : ownFilePatterns())
            compiled << QRegularExpression(QRegularExpression::anchoredPattern(
                                               QRegularExpression::wildcardToRegularExpression(pattern)),
                                           QRegularExpression::CaseInsensitiveOption);
        return compiled;
    }();
    // Upper and lower case both: FAT compares one way, exFAT the other,
    // and a few letters ("ſ", "ı", the Kelvin sign) meet only in one.
    const QString stripped = withoutTrailingDots(name);
    // The three forms are upper case, upper case then lowered, and lower case. A match of any
    // pattern against any form counts as an own name.
    const QString forms[] = { stripped.toUpper(), stripped.toUpper().toLower(), stripped.toLower() };
    for (const QRegularExpression& pattern : patterns) {
        for (const QString& form : forms) {
            if (pattern.match(form).hasMatch())
                return true;
        }
    }
    return false;
}

bool InstallRoot::ensureUpdateFolder(QString* error)
{
    return InstallRootTrust::ensureFolder(QStringLiteral("Update"), error);
}

bool InstallRoot::ensureSettingsFile(QString* error)
{
    return InstallRootTrust::ensureRoot(error) && InstallRootTrust::ensureSettingsFile(error);
}
