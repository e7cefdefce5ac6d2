/*
 * Builds zero-filled list rows and fills one from an offer. Each text field is copied into the
 * row's own buffer through FixedText.
 */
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
    // Zero-filled, so installedVersion stays empty until a later step sets it.
    SoftItem item;
    item.softId = soft.softId;
    // copyText is given both sizes, since an offer's buffer and a row's buffer need not match.
    FixedText::copyText(item.softName, sizeof item.softName, soft.softName, sizeof soft.softName);
    FixedText::copyText(item.softPackageID, sizeof item.softPackageID, soft.softPackageID, sizeof soft.softPackageID);
    // The offer's single versionNo fills both upgradeVersion and topVersion.
    FixedText::copyText(item.upgradeVersion, sizeof item.upgradeVersion, soft.versionNo, sizeof soft.versionNo);
    FixedText::copyText(item.topVersion, sizeof item.topVersion, soft.versionNo, sizeof soft.versionNo);
    // The updated list passes false, so its rows carry 0 here.
    item.versionDetailId = withVersionDetailId ? soft.versionDetailId : 0;
    item.type = soft.type;
    item.lang = soft.lanId;
    FixedText::copyText(item.diagVehicleType, sizeof item.diagVehicleType, soft.diagVehicleType, sizeof soft.diagVehicleType);
    FixedText::copyText(item.softApplicableArea, sizeof item.softApplicableArea, soft.softApplicableArea, sizeof soft.softApplicableArea);
    FixedText::copyText(item.softDescription, sizeof item.softDescription, soft.softDescription, sizeof soft.softDescription);
    return item;
}
