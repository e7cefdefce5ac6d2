#ifndef PROCESSLAUNCHER_H
#define PROCESSLAUNCHER_H

#include "rxcommonexport.h"

#include <QString>
#include <QStringList>

// Starts another program with an argument list, never through a shell. The
// started program is on its own: no pipe of ours is attached to it (its
// standard input, output and error are the null device), nothing of ours
// stays behind for it, and it keeps running after we end.
class RXCOMMON_EXPORT ProcessLauncher
{
public:
    class Backend
    {
    public:
        virtual ~Backend();
        // True once the program runs; pid (may be null) gets its process id.
        virtual bool startDetached(const QString& program, const QStringList& arguments,
                                   const QString& workingDirectory, qint64* pid) = 0;
    };

    // workingDirectory empty: ours.
    static bool start(const QString& program, const QStringList& arguments,
                      const QString& workingDirectory = QString(), qint64* pid = nullptr);

    // Test seam: replaces the real starter (null restores it). Not owned.
    RXCOMMON_TEST_SEAM static void setBackend(Backend* backend);

private:
    ProcessLauncher() = delete;
};

#endif
