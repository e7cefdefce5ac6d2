#ifndef INSTALLRECORD_H
#define INSTALLRECORD_H

#include "rxexport.h"
#include "softitem.h"

#include <QString>

#include <functional>

// What both download workers write after an installation: a success goes to
// "Setup.xml", a failure to "WaitSetup.xml" with the package and the folder
// it was to go to, for the installer; the copy of the same package that a
// replaced waiting record named goes, unless another record names it.
// A path that does not fit its field of the record is never cut: the
// record is not written, and that is an error as much as a list that
// cannot be written (or an "Update" folder that is a symbolic link). False
// then, with the reason in *error; it is logged too.
namespace InstallRecord {

bool record(const SoftItem& task, bool ok, const QString& packagePath, const QString& installFolder,
            QString* error = nullptr);

// The digest (setupSoftDigest()) of the record record() writes into
// "Setup.xml" for task installed.
QByteArray installedDigest(const SoftItem& task);

// Tests: runs once a waiting record is written, before the copies it
// replaced go. Empty: none.
RXWIDGETS_TEST_SEAM void setRecordedHook(const std::function<void()>& hook);

} // namespace InstallRecord

#endif
