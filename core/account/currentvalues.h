#ifndef CURRENTVALUES_H
#define CURRENTVALUES_H

#include <QString>

// Process-wide values of the current login. Written only by the login page,
// in the GUI thread; the list pages and the workers read them while no login
// runs.

// The product type chosen at login, which is also the device kind:
// 1 "Tavro Jox", 2 "Tavro Mirun", 3 "TavroIV", 4 "MekorIII",
// 5 "Other Products" (the old web service); 0 before any choice.
extern int currentProductType;

// The serial number chosen at login; empty before.
extern QString currentSerialNo;

// The old web service's vehicles folder ("HUX\VORNDALE\VEHICLES\",
// "HUX\VEHICLES\" or "TAVROZALT\DIAGNOSE\VEHICLES\"); empty before.
extern QString currentVehicleFolder;

#endif
