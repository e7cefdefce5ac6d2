#ifndef SAFEPATHWALKER_H
#define SAFEPATHWALKER_H

#include <QString>

// Turns the names a zip archive carries into places below a target folder
// that they cannot leave: names are reduced, relative paths are resolved
// and refused when they climb out, and the folders on the way are created,
// a link among them being refused (it could lead anywhere).
class SafePathWalker
{
public:
    enum class Result { Ok, Refused, Failed };

    // Reduces a stored entry name: drive prefixes, leading separators and
    // ".." steps are dropped.
    static QString sanitiseName(const QString& name);

    // A path that begins with a separator or a drive ("C:").
    static bool isAbsoluteForm(const QString& path);

    // Creates every missing folder of an absolute native path, outermost
    // first; false when one cannot be made or a file stands in the way.
    static bool makeChain(const QString& nativePath);

    // The place of a relative path ("\" or "/" separated) below targetDir
    // (native, ending with "/"): *folder (native, ending with "/") and
    // *fileName (empty for a folder entry). The folders are created.
    static Result resolve(const QString& targetDir, const QString& path, bool isFolder, QString* folder,
                          QString* fileName);

    // Creates the folders of folder (native, absolute) from root down,
    // refusing a link anywhere on the way below root: a linked folder on a
    // USB disk could send an installation anywhere. Refused too when folder
    // is not root or below it. root itself is taken as it is.
    static Result makeBelow(const QString& root, const QString& folder);
};

#endif
