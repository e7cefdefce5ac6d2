/*
 * Logs each program, argument list and folder it is asked to run under a mutex, and answers every
 * call with the one result last set; the timeout and cancel flag are ignored.
 */
#include "fakeprocessbackend.h"

#include <QMutexLocker>

ProcessResult FakeProcessBackend::run(const QString& program, const QStringList& arguments,
                                      const QString& workingDirectory, int, const QAtomicInt*)
{
    QMutexLocker lock(&m_lock);
    m_calls.append({ program, arguments, workingDirectory });
    return m_result;
}

void FakeProcessBackend::setResult(const ProcessResult& result)
{
    QMutexLocker lock(&m_lock);
    m_result = result;
}

QList<FakeProcessBackend::Call> FakeProcessBackend::calls() const
{
    QMutexLocker lock(&m_lock);
    return m_calls;
}
