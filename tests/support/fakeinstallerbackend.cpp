/*
 * A test double for the installer backend: it starts nothing, records every startDetached call
 * under a mutex, and returns a preset result that setResult changes.
 */
#include "fakeinstallerbackend.h"

#include <QMutexLocker>

bool FakeInstallerBackend::startDetached(const QString& program, const QStringList& arguments,
                                         const QString& workingDirectory, QString* error)
{
    QMutexLocker lock(&m_lock);
    m_starts.append({ program, arguments, workingDirectory });
    // The error text is written only on a failed result, and only when a pointer is given.
    if (!m_result && error)
        *error = QStringLiteral("cannot start %1").arg(program);
    return m_result;
}

void FakeInstallerBackend::setResult(bool started)
{
    QMutexLocker lock(&m_lock);
    m_result = started;
}

QList<FakeInstallerBackend::Start> FakeInstallerBackend::starts() const
{
    QMutexLocker lock(&m_lock);
    return m_starts;
}
