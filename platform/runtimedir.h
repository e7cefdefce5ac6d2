#ifndef RUNTIMEDIR_H
#define RUNTIMEDIR_H

#include "rxexport.h"

#include <QString>

// The per-user folder of the suite's window sockets, instance locks and the
// registered-message table: "$XDG_RUNTIME_DIR/orbel", or "<tmp>/orbel-<uid>"
// when the session has no runtime folder. Created 0700 and used only when it
// is a real folder owned by this user with no group or other access.
class RXWIDGETS_EXPORT RuntimeDir
{
public:
    // The folder, created on first use; empty when it is unusable.
    static QString path();

    // A file name for an outside name (a window title, a mutex name) that
    // never leaves the folder: letters, digits, "_" and "-" stay, every other
    // byte of the UTF-8 form is written "%XX"; over-long names become a hash.
    static QString encodeName(const QString& name);
    static QString decodeName(const QString& fileName);

    // path() + "/" + encodeName(name) + suffix, or empty when the folder is
    // unusable or the result is too long for a local socket address.
    static QString filePath(const QString& name, const QString& suffix);

private:
    RuntimeDir() = delete;
};

#endif
