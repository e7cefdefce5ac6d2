/*
 * Starts an installer on its own, not waited for, with the single argument "Immediate" and its own
 * folder as working directory. The start goes through a backend a test may set through an atomic
 * pointer, and otherwise through ProcessLauncher.
 */
#include "installerlauncher.h"

#include "processlauncher.h"
#include "winpath.h"

#include <QAtomicPointer>
#include <QFileInfo>

namespace {

// The installer is started like any other program of ours: detached, with
// an argument list, no shell and no pipes.
class SystemInstallerBackend : public InstallerBackend
{
public:
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& workingDirectory, QString* error) override
    {
        if (ProcessLauncher::start(program, arguments, workingDirectory))
            return true;
        if (error)
            *error = QStringLiteral("cannot start %1").arg(program);
        return false;
    }
};

SystemInstallerBackend g_system;
QAtomicPointer<InstallerBackend> g_override;

} // namespace

const char* const InstallerLauncher::ImmediateArgument = "Immediate";

InstallerBackend::~InstallerBackend() = default;

bool InstallerLauncher::startInstaller(const QString& path, QString* error)
{
    // The path is mapped first, so the working directory taken from it below is native too.
    const QString program = WinPath::toNative(path);
    const QFileInfo info(program);
    InstallerBackend* b = g_override.loadAcquire();
    // The system backend writes *error only when the start fails.
    return (b ? b : &g_system)->startDetached(program, QStringList() << QLatin1String(ImmediateArgument),
                                             info.absolutePath(), error);
}

void InstallerLauncher::setBackend(InstallerBackend* backend)
{
    g_override.storeRelease(backend);
}
