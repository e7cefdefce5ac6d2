/*
 * backend() returns the stored test override if there is one, else a SimulatedPowerSchemes built
 * on first use from the default store file and system path.
 */
#include "powerschemes.h"

#include "simulatedpowerschemes.h"

#include <QAtomicPointer>

namespace {

QAtomicPointer<PowerSchemes::Backend> g_backend(nullptr);

} // namespace

PowerSchemes::Backend::~Backend() = default;

PowerSchemes::Backend* PowerSchemes::backend()
{
    if (Backend* b = g_backend.loadAcquire())
        return b;
    static SimulatedPowerSchemes simulation(SimulatedPowerSchemes::defaultStoreFile(),
                                            SimulatedPowerSchemes::defaultSystemPath());
    return &simulation;
}

void PowerSchemes::setBackend(Backend* b)
{
    g_backend.storeRelease(b);
}
