#include "processlauncher.h"

#include <QAtomicPointer>
#include <QProcess>

namespace {

class DetachedProcessBackend : public ProcessLauncher::Backend
{
public:
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& workingDirectory, qint64* pid) override
    {
        if (program.isEmpty())
            return false;
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        if (!workingDirectory.isEmpty())
            process.setWorkingDirectory(workingDirectory);
        // Nobody reads or writes these: pipes would only fill up and stop
        // the program once it writes enough.
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        // Returns once the program runs, or false when it could not be run.
        return process.startDetached(pid);
    }
};

QAtomicPointer<ProcessLauncher::Backend> g_backend(nullptr);

} // namespace

ProcessLauncher::Backend::~Backend() = default;

bool ProcessLauncher::start(const QString& program, const QStringList& arguments,
                            const QString& workingDirectory, qint64* pid)
{
    Backend* b = g_backend.loadAcquire();
    static DetachedProcessBackend real;
    return (b ? b : &real)->startDetached(program, arguments, workingDirectory, pid);
}

void ProcessLauncher::setBackend(Backend* backend)
{
    g_backend.storeRelease(backend);
}
