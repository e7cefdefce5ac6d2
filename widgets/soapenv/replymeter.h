#ifndef REPLYMETER_H
#define REPLYMETER_H

// The meter of a reply's normal form (soapreplyform.h): the one place its
// work is counted, held to its limit and to its deadline.
// Header only, internal: each deliverable compiles its own copy.

#include "siphash.h"
#include "soapreplyform.h"

#include <stdsoap2.h>

#include <algorithm>
#include <cstddef>

namespace SoapReplyForm {

// Work charged between looks at the clock: well under a millisecond of it.
constexpr std::size_t ClockWork = 64 * 1024;

// Thrown by the meter where the form stops: its reason is in the meter.
struct Stopped
{
};

// Everything the form looks at (lexing, searching, decoding, hashing,
// comparing keys, measuring, copying) is charged here where it is looked
// at; the moment a charge passes the work limit the form stops there
// (SOAP_EOM), and at the deadline, looked at as the work grows (SOAP_EOF).
class Meter
{
public:
    explicit Meter(const Limits &limits)
        : m_limits(limits)
        , m_key(limits.mapKey ? *limits.mapKey : SipHash::processKey())
    {
    }

    // A charge that would pass the limit stops the form uncounted: the work
    // never passes the limit, however large the charge that meets it. One
    // comparison and one subtraction on the way: the limit and the clock
    // are looked at where the work reaches the nearer of the two.
    __attribute__((always_inline)) void charge(std::size_t n)
    {
        if (__builtin_expect(n >= m_left, 0))
            passed(n);
        else
            m_left -= n;
    }

    // The memory the form holds, against its limit.
    void hold(std::size_t bytes)
    {
        if (bytes > m_limits.maxBytes)
            stop(SOAP_EOM);
    }

    [[noreturn]] void stop(int error)
    {
        m_error = error;
        throw Stopped();
    }

    std::size_t work() const { return m_next - m_left; }
    int error() const { return m_error; }
    // The key the form's maps hash with.
    const SipHash::Key &key() const { return m_key; }

private:
    __attribute__((noinline)) void passed(std::size_t n)
    {
        std::size_t work = m_next - m_left;
        if (n > m_limits.maxWork - work)
            stop(SOAP_EOM);
        work += n;
        // Counted first (modulo: it may lie past m_next for now), so that
        // the work is what it is when the clock is looked at.
        m_left = m_next - work;
        if (work >= m_nextLook) {
            m_nextLook = work + std::min(ClockWork, SIZE_MAX - work);
            if (m_limits.now() >= m_limits.deadline)
                stop(SOAP_EOF);
        }
        m_next = nextLook();
        m_left = m_next - work;
    }

    // Where the work next calls for a look: the clock's next look, or just
    // past the limit.
    std::size_t nextLook() const
    {
        return std::min(m_nextLook, m_limits.maxWork == SIZE_MAX ? SIZE_MAX : m_limits.maxWork + 1);
    }

    const Limits &m_limits;
    const SipHash::Key m_key;
    std::size_t m_nextLook = ClockWork;
    // The work is m_next - m_left: what is left before the next look.
    std::size_t m_next = nextLook();
    std::size_t m_left = m_next;
    int m_error = 0;
};

} // namespace SoapReplyForm

#endif
