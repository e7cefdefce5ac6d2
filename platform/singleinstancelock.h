#ifndef SINGLEINSTANCELOCK_H
#define SINGLEINSTANCELOCK_H

#include "rxexport.h"

#include <QScopedPointer>
#include <QString>

class QLockFile;

// A named lock of the user's session that marks a program as running: a lock
// file in the runtime folder. It is released when its holder ends, also when
// the holder dies (the file then names a process that no longer runs).
class RXWIDGETS_TEST_EXPORT SingleInstanceLock
{
public:
    enum Result {
        Acquired,    // first instance: we hold it now
        AlreadyHeld, // another live holder has it
        Failed       // the lock could not be made
    };

    explicit SingleInstanceLock(const QString& name);
    ~SingleInstanceLock();

    Result tryLock();
    void unlock();
    bool isLocked() const;
    QString name() const { return m_name; }

    // Takes the lock for the rest of the process; an acquired lock is kept
    // until the process ends.
    static Result acquireForProcess(const QString& name);

private:
    QString m_name;
    QScopedPointer<QLockFile> m_file;
    bool m_locked = false;

    Q_DISABLE_COPY(SingleInstanceLock)
};

#endif
