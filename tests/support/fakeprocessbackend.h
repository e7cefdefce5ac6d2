/*
 * Declares a process backend for tests that keeps a log of calls and one canned result, both
 * behind a single lock so runs from other threads and the test's reads do not race.
 */
#ifndef FAKEPROCESSBACKEND_H
#define FAKEPROCESSBACKEND_H

#include "hiddenprocess.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

// For tests: records each call and answers with a set result.
class FakeProcessBackend : public ProcessBackend
{
public:
    struct Call
    {
        QString program;
        QStringList arguments;
        QString workingDirectory;
    };

    ProcessResult run(const QString& program, const QStringList& arguments,
                      const QString& workingDirectory, int timeoutMs, const QAtomicInt* cancel) override;

    void setResult(const ProcessResult& result);
    QList<Call> calls() const;

private:
    mutable QMutex m_lock;
    // Until setResult is called, each run returns this Finished result.
    ProcessResult m_result = { ProcessResult::Finished, 0, QString() };
    QList<Call> m_calls;
};

#endif
