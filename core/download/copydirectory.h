#ifndef COPYDIRECTORY_H
#define COPYDIRECTORY_H

#include <QDir>
#include <QString>

// Recursive folder copies for the diagnostic-folder mirror. What a killed
// copy left in a target folder goes when the next copy comes there.
//
// The target folder is created one level deep (its parent must exist); the
// source's visible entries are copied, sub-folders recursively. With replace
// set, a file of the same name in the target is replaced even when it is
// read-only. Copies keep the source's permissions without any group or
// other write bit. False at the first folder or file that cannot be made.
bool copyDirectory(const QDir& source, const QDir& target, bool replace);

// Copies the file from to the new name to (false when to exists), through
// a temporary of ours beside it (".tavro-copy-*", locked from the moment it
// exists, StaleTemporaries::installPatterns()), so a kill leaves no half
// file under that name, nor anything the next sweep there cannot tell for
// ours. (QFile::copy() writes through "qt_temp.*" where the file system
// has no anonymous files, as exFAT and vfat sticks have not.) The copy
// keeps the source's permissions without any group or other write bit.
bool copyFileThroughTemporary(const QString& from, const QString& to);

// The same, except that every folder named skipName (any letter case), the
// source itself included, is left out.
bool copyDirectoryTree(const QDir& source, const QDir& target, const QString& skipName, bool replace);

#endif
