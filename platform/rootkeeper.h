#ifndef ROOTKEEPER_H
#define ROOTKEEPER_H

#include "rxexport.h"

#include <QString>

// The install root of the suite: holds "settings.dat" and the "Update" folder.
// $ORBEL_ROOT when set, else ~/.local/share/Orbel. Always absolute, never with
// a trailing separator.
class RXWIDGETS_TEST_EXPORT Rootkeeper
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
