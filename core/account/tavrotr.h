#ifndef TAVROTR_H
#define TAVROTR_H

#include <QCoreApplication>

// Every text of the program is translated in the one context "tavroupdate":
// write tavroupdate::tr("...") so that lupdate files it there.
class tavroupdate
{
    Q_DECLARE_TR_FUNCTIONS(tavroupdate)
};

#endif
