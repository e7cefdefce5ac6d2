/*
 * True when TAVRO_CI holds anything other than empty or "0".
 */
#include "machineskip.h"

bool everyCaseMustRun()
{
    const QByteArray value = qgetenv("TAVRO_CI");
    return !value.isEmpty() && value != "0";
}
