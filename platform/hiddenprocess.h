#ifndef HIDDENPROCESS_H
#define HIDDENPROCESS_H

#include "rxexport.h"

#include <QAtomicInt>
#include <QString>
#include <QStringList>

// How a hidden run ended.
struct ProcessResult
{
    enum Status {
        Finished,      // ran to its end; see exitCode
        FailedToStart, // missing, not executable, ...
        Crashed,       // ended by a signal
        TimedOut,      // killed after the time limit
        Cancelled      // killed on the caller's request
    };
    Status status = FailedToStart;
    int exitCode = -1;
    QString errorText; // empty on success

    bool ok() const { return status == Finished && exitCode == 0; }
};

class RXWIDGETS_TEST_EXPORT ProcessBackend
{
public:
    virtual ~ProcessBackend();
    virtual ProcessResult run(const QString& program, const QStringList& arguments,
                              const QString& workingDirectory, int timeoutMs, const QAtomicInt* cancel) = 0;
};

// Runs a program without a window and waits for its end: an argument list,
// never a shell; no input, output discarded. Failure to start, a crash and a
// non-zero exit code are all reported (ProcessResult::ok() is false).
class RXWIDGETS_TEST_EXPORT HiddenProcess
{
public:
    // timeoutMs < 0: no limit. cancel, when given and set non-zero, kills
    // the program (checked every 100 ms).
    static ProcessResult run(const QString& program, const QStringList& arguments = QStringList(),
                             const QString& workingDirectory = QString(), int timeoutMs = -1,
                             const QAtomicInt* cancel = nullptr);

    // Test seam: replaces the real runner (null restores it). Not owned.
    static void setBackend(ProcessBackend* backend);
};

#endif
