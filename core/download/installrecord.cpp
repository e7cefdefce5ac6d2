#include "installrecord.h"

#include "fixedtext.h"
#include "installroot.h"
#include "setupsoft.h"
#include "waitsetupsoft.h"

#include <QDebug>

#include <cstring>

void InstallRecord::record(const SoftItem& task, bool ok, const QString& packagePath, const QString& installFolder)
{
    if (ok) {
        SetupSoft soft;
        soft.softId = task.softId;
        std::memcpy(soft.softName, task.softName, sizeof soft.softName);
        std::memcpy(soft.softPackageID, task.softPackageID, sizeof soft.softPackageID);
        std::memcpy(soft.installVersion, task.upgradeVersion, sizeof soft.installVersion);
        soft.type = task.type;
        soft.lang = task.lang;
        std::memcpy(soft.diagVehicleType, task.diagVehicleType, sizeof soft.diagVehicleType);
        std::memcpy(soft.softApplicableArea, task.softApplicableArea, sizeof soft.softApplicableArea);
        if (addSetupSoft(&soft, InstallRoot::setupListPath()) != 0)
            qWarning() << "Cannot record the installation in" << InstallRoot::setupListPath();
        return;
    }
    WaitSetupSoft soft;
    soft.softId = task.softId;
    std::memcpy(soft.softName, task.softName, sizeof soft.softName);
    std::memcpy(soft.softPackageID, task.softPackageID, sizeof soft.softPackageID);
    soft.versionDetailId = task.versionDetailId;
    std::memcpy(soft.version, task.upgradeVersion, sizeof soft.version);
    soft.type = task.type;
    soft.lang = task.lang;
    FixedText::set(soft.srcPath, packagePath);
    FixedText::set(soft.installPath, installFolder);
    std::memcpy(soft.diagVehicleType, task.diagVehicleType, sizeof soft.diagVehicleType);
    std::memcpy(soft.softApplicableArea, task.softApplicableArea, sizeof soft.softApplicableArea);
    if (addWaitSetupSoft(&soft, InstallRoot::waitSetupListPath()) != 0)
        qWarning() << "Cannot record the waiting installation in" << InstallRoot::waitSetupListPath();
}
