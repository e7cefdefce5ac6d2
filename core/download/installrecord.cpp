#include "installrecord.h"

#include "fixedtext.h"
#include "installroot.h"
#include "safepathname.h"
#include "setupsoft.h"
#include "waitsetupsoft.h"

#include <QDebug>

#include <cstring>

namespace {

bool failWith(QString* error, const QString& text)
{
    qWarning().noquote() << text;
    if (error)
        *error = text;
    return false;
}

} // namespace

bool InstallRecord::record(const SoftItem& task, bool ok, const QString& packagePath, const QString& installFolder,
                           QString* error)
{
    QString why;
    if (!InstallRoot::ensureUpdateFolder(&why)) {
        return failWith(error, QStringLiteral("the installation of %1 is not recorded: %2")
                                   .arg(shownText(FixedText::text(task.softName)), why));
    }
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
            return failWith(error, QStringLiteral("cannot record the installation in %1").arg(InstallRoot::setupListPath()));
        return true;
    }
    WaitSetupSoft soft;
    soft.softId = task.softId;
    std::memcpy(soft.softName, task.softName, sizeof soft.softName);
    std::memcpy(soft.softPackageID, task.softPackageID, sizeof soft.softPackageID);
    soft.versionDetailId = task.versionDetailId;
    std::memcpy(soft.version, task.upgradeVersion, sizeof soft.version);
    soft.type = task.type;
    soft.lang = task.lang;
    // A cut path would name another file, or none.
    const struct {
        const char* what;
        const QString& path;
        char* field;
        std::size_t size;
    } paths[] = { { "package", packagePath, soft.srcPath, sizeof soft.srcPath },
                  { "install folder", installFolder, soft.installPath, sizeof soft.installPath } };
    for (const auto& p : paths) {
        if (!FixedText::copy(p.field, p.size, p.path.toUtf8())) {
            return failWith(error, QStringLiteral("the waiting installation of %1 is not recorded in %2: its %3 %4 "
                                                  "takes %5 bytes, the record holds %6")
                                       .arg(shownText(FixedText::text(task.softName)), InstallRoot::waitSetupListPath(),
                                            QLatin1String(p.what), shownText(p.path))
                                       .arg(p.path.toUtf8().size())
                                       .arg(p.size - 1));
        }
    }
    std::memcpy(soft.diagVehicleType, task.diagVehicleType, sizeof soft.diagVehicleType);
    std::memcpy(soft.softApplicableArea, task.softApplicableArea, sizeof soft.softApplicableArea);
    if (addWaitSetupSoft(&soft, InstallRoot::waitSetupListPath()) != 0) {
        return failWith(error, QStringLiteral("cannot record the waiting installation in %1")
                                   .arg(InstallRoot::waitSetupListPath()));
    }
    return true;
}
