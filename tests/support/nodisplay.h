#ifndef NODISPLAY_H
#define NODISPLAY_H

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

// This process's environment with an X display that is not there: for a
// program that must print its options without one.
inline QProcessEnvironment withoutADisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

// A program started outside a desktop session (no XDG_RUNTIME_DIR, TMPDIR
// at tmp) left one runtime folder there, Qt's own "runtime-<user>", and
// only its owner may enter it.
inline bool privateRuntimeFolderIn(const QString& tmp)
{
    const QFileInfoList entries = QDir(tmp).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (entries.size() != 1 || !entries.first().fileName().startsWith(QLatin1String("runtime-")))
        return false;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return entries.first().isDir() && !entries.first().isSymLink() && !(entries.first().permissions() & others);
}

#endif
