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
    // temporary files start with "."), or one of the lists kept in that
    // folder ("Setup.xml", "WaitSetup.xml", "UpdateProfile.xml") or their
    // lock files ("Setup.xml.lock").
    static QString sanitise(const QString& name);
};

#endif
