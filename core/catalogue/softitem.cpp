#include "softitem.h"

#include "fixedtext.h"
#include "websoft.h"

#include <cstring>

SoftItem::SoftItem()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

SoftItem SoftItem::fromWebSoft(const WebSoft& soft, bool withVersionDetailId)
{
    SoftItem item;
    item.softId = soft.softId;
    FixedText::set(item.softName, FixedText::bytes(soft.softName, sizeof soft.softName));
    FixedText::set(item.softPackageID, FixedText::bytes(soft.softPackageID, sizeof soft.softPackageID));
    FixedText::set(item.upgradeVersion, FixedText::bytes(soft.versionNo, sizeof soft.versionNo));
    FixedText::set(item.topVersion, FixedText::bytes(soft.versionNo, sizeof soft.versionNo));
    item.versionDetailId = withVersionDetailId ? soft.versionDetailId : 0;
    item.type = soft.type;
    item.lang = soft.lanId;
    FixedText::set(item.diagVehicleType, FixedText::bytes(soft.diagVehicleType, sizeof soft.diagVehicleType));
    FixedText::set(item.softApplicableArea, FixedText::bytes(soft.softApplicableArea, sizeof soft.softApplicableArea));
    FixedText::set(item.softDescription, FixedText::bytes(soft.softDescription, sizeof soft.softDescription));
    return item;
}
