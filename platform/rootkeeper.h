#ifndef ROOTKEEPER_H
#define ROOTKEEPER_H

#include "rxcommonexport.h"

#include <QString>

// The install root of the suite: holds "settings.dat" and the "Update" folder.
// $ORBEL_ROOT when set, else ~/.local/share/Orbel. Always absolute, never with
// a trailing separator. Only named here: InstallRootTrust judges it, and makes
// it when it is missing.
class RXCOMMON_EXPORT Rootkeeper
{
public:
    Rootkeeper();
    ~Rootkeeper();

    QString GetRootDir() const;

private:
    Rootkeeper(const Rootkeeper&) = delete;
    Rootkeeper& operator=(const Rootkeeper&) = delete;
};

#endif
