/*
 * QThread subclass whose run does nothing, so a started thread ends at once.
 */
#include "qthreadlogin.h"

QThreadLogin::QThreadLogin(QObject* parent)
    : QThread(parent)
{
}

QThreadLogin::~QThreadLogin() = default;

void QThreadLogin::run()
{
}
