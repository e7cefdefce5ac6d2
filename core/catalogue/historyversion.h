#ifndef HISTORYVERSION_H
#define HISTORYVERSION_H

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

// One older version of an old-web software: its version text and the id its
// package is downloaded by.
struct HistoryVersion
{
    QString version;
    qint32 versionDetailId = 0;
};

// The older versions of each software, by software name, in reply order.
using HistoryMap = QMap<QString, QList<HistoryVersion>>;

Q_DECLARE_METATYPE(HistoryVersion)

#endif
