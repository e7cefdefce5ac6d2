#ifndef MD5CONTEXT_H
#define MD5CONTEXT_H

#include "rxcommonexport.h"

#include <QByteArray>
#include <QCryptographicHash>

// MD5 in the init / update / finalize shape of the system routines the
// callers were written against. init() fails when the routines are not
// available (only ever through the test seam here).
class RXCOMMON_EXPORT Md5Context
{
public:
    Md5Context();

    bool init();
    void update(const char* data, int length);
    void update(const QByteArray& data) { update(data.constData(), data.size()); }
    void finalize();
    // The 16 digest bytes once finalized, else empty.
    QByteArray digest() const { return m_digest; }

    // Test seam: false makes every later init() fail.
    RXCOMMON_TEST_SEAM static void setAvailable(bool available);
    // Test seam: the next inits succeed, every one after them fails.
    RXCOMMON_TEST_SEAM static void setAvailableFor(int inits);

private:
    QCryptographicHash m_hash;
    QByteArray m_digest;
    bool m_started = false;
};

#endif
