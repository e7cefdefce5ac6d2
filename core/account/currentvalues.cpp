/*
 * Defines the current-login globals: type 0 and empty texts until a login.
 */
#include "currentvalues.h"

int currentProductType = 0;
QString currentSerialNo;
QString currentVehicleFolder;
