#include "tavroresources.h"

#include <QtGlobal>

static void registerTavro()
{
    Q_INIT_RESOURCE(tavro);
}

void initTavroResources()
{
    registerTavro();
}
