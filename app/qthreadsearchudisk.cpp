/*
 * QThread subclass whose run does nothing, so a started thread ends at once.
 */
#include "qthreadsearchudisk.h"

QThreadSearchUDisk::QThreadSearchUDisk(QObject* parent)
    : QThread(parent)
{
}

QThreadSearchUDisk::~QThreadSearchUDisk() = default;

void QThreadSearchUDisk::run()
{
}
