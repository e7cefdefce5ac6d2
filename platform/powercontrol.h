#ifndef POWERCONTROL_H
#define POWERCONTROL_H

#include "rxexport.h"
// Powering the computer off and restarting it, through systemd-logind over
// the system bus. logind decides whether this user may do it now (and honours
// inhibitors); without a reachable logind nothing happens.
class RXWIDGETS_TEST_EXPORT PowerControl
{
public:
    class Backend
    {
    public:
        virtual ~Backend();
        // False when the request could not be made or was refused.
        virtual bool powerOff() = 0;
        virtual bool reboot() = 0;
        // Whether the request would be carried out now, without asking.
        virtual bool canPowerOff();
        virtual bool canReboot();
    };

    static bool powerOff();
    static bool reboot();
    static bool canPowerOff();
    static bool canReboot();

    // Test seam: replaces logind (null restores it). Not owned.
    static void setBackend(Backend* backend);

private:
    PowerControl() = delete;
};

#endif
