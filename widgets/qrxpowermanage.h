#ifndef QRXPOWERMANAGE_H
#define QRXPOWERMANAGE_H

#include "rxglobal.h"

#include <QString>
#include <QUuid>

// Reads and sets the power schemes' times (seconds; AC = mains, DC =
// battery): the display-off time on both system generations, and on
// Windows 7 also the disk-off, standby and hibernate times of the library's
// own scheme. Failed activations are shown in a "待机设定" box. GUI thread.
class RXWIDGETS_EXPORT QRXPowerManage
{
public:
    static const QUuid GLOBAL_GUID;
    static const QUuid POWER_SAVER_GUID;
    static const QUuid MONITOR_GROUP_GUID;
    static const QUuid MONTOR_GROUP_SUB_ID;
    static const QUuid HARD_DISK_GROUP_GUID;
    static const QUuid HARD_DISK_SUB_GUID;
    static const QUuid SLEEP_GROUP_GUID;
    static const QUuid SLEEP_SUB_GUID;
    static const QUuid SLEEP_SUB_HIBERNATE_GUID;

    // Display-off times of the active scheme; 0, 0 and false on failure.
    static bool GetActiveSchemeForXP(unsigned long& ac, unsigned long& dc);
    static bool GetActiveSchemeForWin7(unsigned long& ac, unsigned long& dc);
    // Sets the display-off times (the Windows 7 form takes the XP path on
    // other systems).
    static bool SetActiveSchemeForXP(QString name, QString description, unsigned long ac, unsigned long dc);
    static bool SetActiveSchemeForWin7(QString name, QString description, unsigned long ac, unsigned long dc);
    // Activates the library's own scheme with all eight times; true without
    // doing anything on other systems.
    static bool SetActiveSchemeForWin7(QString name, QString description, unsigned long videoAc,
                                       unsigned long videoDc, unsigned long diskAc, unsigned long diskDc,
                                       unsigned long standbyAc, unsigned long standbyDc, unsigned long hibernateAc,
                                       unsigned long hibernateDc);
    // Back to the Balanced scheme, the library's scheme deleted; true on
    // other systems.
    static bool DelSchemeFor7();

    // The index the XP path writes its scheme under.
    static const unsigned int XpSchemeIndex = 10;

private:
    QRXPowerManage() = delete;
};

#endif
