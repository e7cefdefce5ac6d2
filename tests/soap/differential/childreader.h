#ifndef DIFFERENTIAL_CHILDREADER_H
#define DIFFERENTIAL_CHILDREADER_H

// Readings in a child process: one reads reply after reply until a reading
// runs out of its allowance or dies, and the next reading starts another.
// So the runtime alone can be given an allowance of processor time, and a
// reading that dies is a result, not the end of the test.

#include "calls.h"

#include <QByteArray>
#include <QTemporaryFile>

#include <sys/types.h>

namespace Differential {

struct Reading
{
    enum Status { Ended, OutOfTime, Died };
    Status status = Ended;
    int signal = 0;
    QByteArray report; // what a reading that died wrote (a sanitizer's report)
    double seconds = 0; // processor time of the reading
    Outcome outcome;
};

class Reader
{
public:
    ~Reader() { stop(); }

    // Reads the reply by the call, handed as the calls hand it (its normal
    // form) or as it came (bare), with at most `allowance` milliseconds of
    // processor time (0: no allowance but the call's own ceiling).
    Reading read(int operation, const QByteArray &reply, qint64 budget, bool bare, int allowance);

private:
    void start();
    [[noreturn]] static void serve(int requests, int answers);
    void stop(int *status = nullptr);

    pid_t m_pid = -1;
    int m_requests = -1;
    int m_answers = -1;
    QTemporaryFile m_report;
};

} // namespace Differential

#endif
