#ifndef INSTALLRECORD_H
#define INSTALLRECORD_H

#include "softitem.h"

#include <QString>

// What both download workers write after an installation: a success goes to
// "Setup.xml", a failure to "WaitSetup.xml" with the package and the folder
// it was to go to, for the installer. A failed write is logged only.
namespace InstallRecord {

void record(const SoftItem& task, bool ok, const QString& packagePath, const QString& installFolder);

} // namespace InstallRecord

#endif
