#ifndef MACHINESKIP_H
#define MACHINESKIP_H

#include <QString>
#include <QtTest>

// CI sets TAVRO_CI=1: there every case must run.
bool everyCaseMustRun();

// Skips a case this machine cannot run (a missing locale, device or the
// like). Under TAVRO_CI the case fails instead and names what is missing; the
// one skip CI accepts is a machine that refuses user namespaces
// (usernamespace.h).
#define TAVRO_MACHINE_SKIP(reason)                                                                        \
    do {                                                                                                  \
        if (everyCaseMustRun())                                                                           \
            QFAIL(qPrintable(QStringLiteral("TAVRO_CI: every case must run, but ") + QString(reason)));   \
        QSKIP(qPrintable(QString(reason)));                                                               \
    } while (0)

#endif
