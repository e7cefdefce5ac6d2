#ifndef COPYDIRECTORY_H
#define COPYDIRECTORY_H

#include <QDir>
#include <QString>

// Recursive folder copies for the diagnostic-folder mirror.
//
// The target folder is created one level deep (its parent must exist); the
// source's visible entries are copied, sub-folders recursively. With replace
// set, a file of the same name in the target is replaced even when it is
// read-only. Copies keep the source's permissions without any group or
// other write bit. False at the first folder or file that cannot be made.
bool copyDirectory(const QDir& source, const QDir& target, bool replace);

// The same, except that every folder named skipName (any letter case), the
// source itself included, is left out.
bool copyDirectoryTree(const QDir& source, const QDir& target, const QString& skipName, bool replace);

#endif
