#ifndef DIFFERENTIAL_CALLS_H
#define DIFFERENTIAL_CALLS_H

// One reading of a reply by one call of either deliverable, and what it
// read written out by the runtime as a tree.

#include <QByteArray>

#include <functional>
#include <vector>

namespace Differential {

struct Outcome
{
    int error = 0;
    QByteArray record; // the response as the runtime writes it, or the fault; the header
    QByteArray literal; // the first child of the result that no member takes
    // What the response made, written out as a tree, went past half the
    // reply's budget: with a caller's copy of it, past the budget.
    bool pastBudget = false;
    // ... past twice the budget, where the writing stopped.
    bool unbounded = false;
    // The runtime read a fault the server sent (not one it set itself).
    bool serverFault = false;
    bool operator==(const Outcome &o) const
    {
        return error == o.error && record == o.record && literal == o.literal && pastBudget == o.pastBudget;
    }
};

// What a reply of this body may make in all.
qint64 budgetOf(qint64 bodyBytes);

struct Operation
{
    const char *response; // the response element's local name
    bool library;         // a call of the library's code sets (else TavroDiag's)
    // Reads the reply MemoryReply hands out; what it made is written out up
    // to twice the budget.
    std::function<Outcome(qint64 budget)> run;
};

// Every call of both deliverables, TavroDiag's first.
const std::vector<Operation> &operations();
// The library's login, read where a reply holds no response of any call.
constexpr int LibraryLogin = 13;

} // namespace Differential

#endif
