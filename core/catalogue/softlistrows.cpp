/*
 * Turns the catalogue's software lists into table rows without touching any widget. filterUpdated
 * narrows the updated list by type. The two tick rules decide which rows start checked, and
 * initialTickUpgradable falls back on initialTickDiag for rows that are not public. columnWidths
 * scales a table's unit array to the table's width.
 */
#include "softlistrows.h"

#include "fixedtext.h"
#include "softtype.h"
#include "versionorder.h"

#include <cstring>

QList<SoftItem> SoftListRows::filterUpdated(const QList<SoftItem>& updated, UpdatedFilter filter)
{
    QList<SoftItem> rows;
    for (const SoftItem& item : updated) {
        // The public filter drops only type 1, so command-line entries (type 3) stay in it.
        if (filter == PublicUpdated && item.type == SoftType::Diagnostic)
            continue;
        if (filter == DiagUpdated && item.type != SoftType::Diagnostic)
            continue;
        rows.append(item);
    }
    return rows;
}

bool SoftListRows::initialTickUpgradable(const SoftItem& item, const QList<ProfileSoft>& profile)
{
    if (item.type == SoftType::Public)
        return true;
    // Only the first profile entry with the same name decides the tick, and a name that is missing
    // from the profile leaves the row unticked.
    const QByteArray name = FixedText::bytes(item.softName, sizeof item.softName);
    for (const ProfileSoft& p : profile) {
        if (FixedText::bytes(p.softName, sizeof p.softName) != name)
            continue;
        return p.select == 1 && initialTickDiag(item);
    }
    return false;
}

bool SoftListRows::initialTickDiag(const SoftItem& item)
{
    // Equal versions give 0 and leave the row unticked. An empty installed version sorts below any
    // upgrade version that is not empty, so that row starts ticked.
    return compareVersions(FixedText::text(item.installedVersion), FixedText::text(item.upgradeVersion)) < 0;
}

QVector<int> SoftListRows::columnWidths(int tableWidth, const QVector<int>& units)
{
    QVector<int> widths;
    widths.reserve(units.size());
    // Example: a 1024-wide table with 60 units gets 1024*60/1024+1 = 61.
    for (int u : units)
        widths.append(columnWidth(tableWidth, u));
    return widths;
}

QVector<int> SoftListRows::upgradableUnits() { return { 60, 60, 60, 244, 200, 200, 200 }; }
QVector<int> SoftListRows::updatedUnitsAtSetup() { return { 60, 60, 504, 200, 200 }; }
QVector<int> SoftListRows::updatedUnitsFilled() { return { 50, 50, 524, 200, 200 }; }
QVector<int> SoftListRows::diagUnitsAtSetup() { return { 60, 60, 60, 244, 200, 200, 200 }; }
QVector<int> SoftListRows::diagUnitsFilled() { return { 50, 50, 50, 274, 200, 200, 200 }; }
