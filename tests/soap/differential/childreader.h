#ifndef DIFFERENTIAL_CHILDREADER_H
#define DIFFERENTIAL_CHILDREADER_H

// Readings in child processes: each reads reply after reply until a reading
// runs out of its allowance or dies, and the next reading starts another.
// So the runtime alone can be given an allowance of processor time, and a
// reading that dies is a result, not the end of the test. The readings of
// one reply run side by side, each in its own process and on its own
// allowance.

#include "calls.h"

#include <QByteArray>

#include <memory>
#include <vector>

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

// One reading asked of the readers: the call, the reply handed as the calls
// hand it (its normal form) or as it came (bare), and at most `allowance`
// milliseconds of processor time (0: no allowance but the call's own
// ceiling).
struct Request
{
    int operation = 0;
    bool bare = false;
    int allowance = 0;
};

// Child processes that read, as many as may read at once; each reads
// reading after reading until one runs out of its allowance or dies.
class Reader
{
public:
    // jobs: the readings read at once (jobs()).
    explicit Reader(int jobs = Reader::jobs());
    ~Reader();

    Reading read(int operation, const QByteArray &reply, qint64 budget, bool bare, int allowance);
    // The readings of one reply, as many at once as there are children, each
    // on its own allowance; their results in the order asked.
    std::vector<Reading> read(const std::vector<Request> &requests, const QByteArray &reply, qint64 budget);

    // TAVRO_DIFF_JOBS, else as many as the processors this process may run
    // on, at most 2 (as many as CTest gives the test).
    static int jobs();

private:
    class Child;
    std::vector<std::unique_ptr<Child>> m_children;
};

} // namespace Differential

#endif
