#ifndef PACKAGEFILENAME_H
#define PACKAGEFILENAME_H

#include <QByteArray>
#include <QString>

// The file name a download server gives its package, and the form of it
// that may name a file in the "Update" folder.
class PackageFileName
{
public:
    // The name of a content-disposition value: what follows "filename=",
    // without the quotes around it; empty when there is none. Read as UTF-8.
    static QString fromContentDisposition(const QByteArray& value);

    // The name reduced to one file name of the "Update" folder: folders,
    // drives and separators of either kind are dropped (the last component
    // stays). Empty, i.e. refused, when nothing usable is left: no name,
    // ".", "..", control characters, a hidden name (the download's own
    // temporary files start with "."), or one of the program's own files
    // there (the lists, the old web service's replies, a list's lock) as
    // a FAT or exFAT folder compares names. A name shaped like another file
    // of ours (InstallRoot::isOwnFileName: what a killed list write leaves,
    // "Setup.xml.AbcDef") gets "_" in front.
    static QString sanitise(const QString& name);
};

#endif
