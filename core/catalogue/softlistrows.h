#ifndef SOFTLISTROWS_H
#define SOFTLISTROWS_H

#include "profilesoft.h"
#include "softitem.h"
#include "softtype.h"

#include <QList>
#include <QVector>

// What the software-list tables show, apart from the widgets: which updated
// entries a filter shows, which rows start ticked, and the column widths.
class SoftListRows
{
public:
    enum UpdatedFilter { AllUpdated, PublicUpdated, DiagUpdated };

    // The updated entries the filter shows, in list order: all, the ones
    // whose type is not 1, or the ones of type 1.
    static QList<SoftItem> filterUpdated(const QList<SoftItem>& updated, UpdatedFilter filter);

    // An upgradable row starts ticked when it is public software, or when the
    // first profile entry of the same name (byte for byte) has select 1 and
    // the installed version is older than the upgrade version.
    static bool initialTickUpgradable(const SoftItem& item, const QList<ProfileSoft>& profile);

    // A history row starts ticked when its installed version is older than
    // its upgrade version.
    static bool initialTickDiag(const SoftItem& item);

    // The header toggle of the upgradable table leaves public rows alone.
    static bool toggleTouches(const SoftItem& item) { return item.type != SoftType::Public; }

    // Width of one column: W x units / 1024 + 1.
    static int columnWidth(int tableWidth, int units) { return tableWidth * units / 1024 + 1; }
    static QVector<int> columnWidths(int tableWidth, const QVector<int>& units);

    // Units of the tables (each adds up to 1024).
    static QVector<int> upgradableUnits();            // at set-up, after a fill, on resize
    static QVector<int> updatedUnitsAtSetup();
    static QVector<int> updatedUnitsFilled();         // after a fill and on resize
    static QVector<int> diagUnitsAtSetup();
    static QVector<int> diagUnitsFilled();            // after a fill and on resize
};

#endif
