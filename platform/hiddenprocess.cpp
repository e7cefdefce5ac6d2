/*
 * Runs a program with no window and waits for its end. All three standard streams are tied to the
 * null device and nothing is read back. The wait polls, so a cancel flag or a time limit can kill
 * the program between steps. HiddenProcess::run hands each call to a backend a test may set
 * through an atomic pointer, and to the QProcess runner when none is set.
 */
#include "hiddenprocess.h"

#include <QAtomicPointer>
#include <QElapsedTimer>
#include <QProcess>

namespace {

// Cancel and the time limit are checked once per step, so a kill can come up to this late.
const int PollMs = 100;

class SystemProcessBackend : public ProcessBackend
{
public:
    ProcessResult run(const QString& program, const QStringList& arguments,
                      const QString& workingDirectory, int timeoutMs, const QAtomicInt* cancel) override
    {
        ProcessResult result;
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        if (!workingDirectory.isEmpty())
            process.setWorkingDirectory(workingDirectory);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QIODevice::NotOpen);
        // With -1 the wait for the start has no limit; the time limit counts only from a
        // successful start.
        if (!process.waitForStarted(-1)) {
            result.status = ProcessResult::FailedToStart;
            result.errorText = QStringLiteral("cannot start %1: %2").arg(program, process.errorString());
            return result;
        }

        QElapsedTimer clock;
        clock.start();
        while (!process.waitForFinished(PollMs)) {
            // waitForFinished also answers false for a process that has already stopped; without
            // this test the loop would run on until the limit.
            if (process.state() == QProcess::NotRunning)
                break;
            const bool cancelled = cancel && cancel->loadAcquire() != 0;
            // For example, timeoutMs 250 is not reached after 100 or 200 ms, but is after about
            // 300 ms, at the third step.
            const bool late = timeoutMs >= 0 && clock.elapsed() >= timeoutMs;
            if (cancelled || late) {
                process.kill();
                // Waiting after the kill collects the ended program before the result goes back,
                // so no child is left running when the QProcess is destroyed.
                process.waitForFinished(-1);
                result.status = cancelled ? ProcessResult::Cancelled : ProcessResult::TimedOut;
                result.errorText = QStringLiteral("%1 was stopped: %2")
                                       .arg(program, cancelled ? QStringLiteral("cancelled") : QStringLiteral("time limit reached"));
                return result;
            }
        }
        if (process.exitStatus() == QProcess::CrashExit) {
            result.status = ProcessResult::Crashed;
            result.errorText = QStringLiteral("%1 crashed").arg(program);
            return result;
        }
        result.status = ProcessResult::Finished;
        result.exitCode = process.exitCode();
        if (result.exitCode != 0)
            result.errorText = QStringLiteral("%1 ended with exit code %2").arg(program).arg(result.exitCode);
        return result;
    }
};

SystemProcessBackend g_system;
QAtomicPointer<ProcessBackend> g_override;

} // namespace

ProcessBackend::~ProcessBackend() = default;

ProcessResult HiddenProcess::run(const QString& program, const QStringList& arguments,
                                 const QString& workingDirectory, int timeoutMs, const QAtomicInt* cancel)
{
    // The override is read once per call; null selects the system runner.
    ProcessBackend* b = g_override.loadAcquire();
    return (b ? b : &g_system)->run(program, arguments, workingDirectory, timeoutMs, cancel);
}

void HiddenProcess::setBackend(ProcessBackend* backend)
{
    g_override.storeRelease(backend);
}
