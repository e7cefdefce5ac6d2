#ifndef INSTALLERLAUNCHER_H
#define INSTALLERLAUNCHER_H

#include "rxexport.h"

#include <QString>
#include <QStringList>

class RXWIDGETS_TEST_EXPORT InstallerBackend
{
public:
    virtual ~InstallerBackend();
    // Starts the program on its own (not waited for); false with a reason
    // when it cannot be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments,
                               const QString& workingDirectory, QString* error) = 0;
};

// Hands unfinished installations to the installer: starts it detached with
// the argument "Immediate", from its own folder, without a shell.
class RXWIDGETS_TEST_EXPORT InstallerLauncher
{
public:
    static const char* const ImmediateArgument; // "Immediate"

    // Windows-form paths are mapped to native ones first.
    static bool startInstaller(const QString& path, QString* error = nullptr);

    // Test seam: replaces the real starter (null restores it). Not owned.
    static void setBackend(InstallerBackend* backend);
};

#endif
