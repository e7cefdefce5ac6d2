#ifndef CONTROLPANELINTERFACEDATA_H
#define CONTROLPANELINTERFACEDATA_H

#include <QMetaType>
#include <QString>

// What a settings-menu action carries in its data: the entry's name, its id
// and the category it is listed under.
struct ControlPanelInterfaceData
{
    QString name;
    int id = 0;
    int category = 0;
};

Q_DECLARE_METATYPE(ControlPanelInterfaceData)

#endif
