/*
 * Implements the package cipher's key schedule and key stream. schedule() fills the state from the
 * key and resets the stream positions. crypt() schedules and runs over its data in one call, while
 * setKey() followed by repeated process() calls continues one stream, carrying m_i and m_j from
 * call to call.
 */
#include "crc4.h"

#include <QtEndian>

#include <cstring>

CRC4::CRC4()
    : m_lastByte(0), m_position(0), m_scheduleIndex(0), m_i(0), m_j(0), m_keyLength(0)
{
    memset(m_state, 0, sizeof m_state);
    memset(m_key, 0, sizeof m_key);
}

CRC4::~CRC4()
{
    // Key material does not outlive the object.
    volatile uchar* s = m_state;
    volatile uchar* k = m_key;
    for (int n = 0; n < 256; ++n) {
        s[n] = 0;
        k[n] = 0;
    }
}

void CRC4::schedule(const uchar* key, int keyLength)
{
    m_keyLength = keyLength;
    for (int n = 0; n < 256; ++n) {
        // The key repeats to fill 256 bytes: a 3-byte key gives K = key[0], key[1], key[2], key[0]
        // and so on; bytes past the 256th are never read.
        m_key[n] = key[n % keyLength];
        m_state[n] = uchar(n);
    }
    int j = 0;
    for (m_position = 0; m_position < 256; ++m_position) {
        const int n = m_position;
        j = (j + m_state[n] + m_key[n]) & 0xff;
        const uchar t = m_state[n];
        m_state[n] = m_state[j];
        m_state[j] = t;
    }
    m_scheduleIndex = j;
    m_i = 0;
    m_j = 0;
}

bool CRC4::setKey(const QByteArray& key)
{
    if (key.isEmpty())
        return false;
    schedule(reinterpret_cast<const uchar*>(key.constData()), key.size());
    return true;
}

char* CRC4::crypt(char* data, qint64 length, const char* key)
{
    if (!key || !*key)
        return data;
    const size_t n = strlen(key);
    // The length is clamped to fit an int; only the first 256 bytes matter to schedule() in any
    // case.
    schedule(reinterpret_cast<const uchar*>(key), int(qMin<size_t>(n, 0x7fffffff)));
    process(data, length);
    return data;
}

char* CRC4::decrypt(char* data, qint64 length, const char* key)
{
    // XOR with the same key stream undoes itself, so deciphering is the same call as enciphering.
    return crypt(data, length, key);
}

// The hot loop. S[i+1] is loaded before this step's swap so the chain through
// j is one add and one load per byte; the swap can only change it when
// j == i+1, which the (rarely taken) branch repairs. Eight key-stream bytes
// are gathered into one word and XORed in one go.
void CRC4::process(char* data, qint64 length)
{
    // Without a scheduled key (m_keyLength 0) the data is left unchanged.
    if (length <= 0 || m_keyLength == 0)
        return;
    uchar* S = m_state;
    uchar* d = reinterpret_cast<uchar*>(data);
    // x is the next i, and tx is its state byte, loaded ahead just as each step loads the one for
    // the step after it.
    uchar x = uchar(m_i + 1);
    uchar y = uchar(m_j);
    uchar tx = S[x];
    quint64 w = 0;

#define CRC4_STEP(shift)                                    \
    {                                                       \
        const uchar xn = uchar(x + 1);                      \
        uchar tn = S[xn];                                   \
        y = uchar(y + tx);                                  \
        const uchar ty = S[y];                              \
        S[x] = ty;                                          \
        S[y] = tx;                                          \
        if (Q_UNLIKELY(y == xn)) {                          \
            asm volatile("");                               \
            tn = tx;                                        \
        }                                                   \
        w |= quint64(S[uchar(tx + ty)]) << (shift);         \
        x = xn;                                             \
        tx = tn;                                            \
    }

    // Whole 8-byte blocks go first: 19 bytes give two blocks (16 bytes) followed by three single
    // steps.
    qint64 k = 0;
    for (; k + 8 <= length; k += 8) {
        w = 0;
        CRC4_STEP(0) CRC4_STEP(8) CRC4_STEP(16) CRC4_STEP(24)
        CRC4_STEP(32) CRC4_STEP(40) CRC4_STEP(48) CRC4_STEP(56)
        quint64 v;
        memcpy(&v, d + k, 8);
        // Key-stream byte n of the block sits at bits 8n, and little-endian order lines it up with
        // data byte k+n on any host.
        v ^= qToLittleEndian(w);
        memcpy(d + k, &v, 8);
    }
    // When no single bytes follow, the last key-stream byte is the top byte of the final block;
    // when no block ran at all, w is 0.
    uchar last = uchar(w >> 56);
    for (; k < length; ++k) {
        w = 0;
        CRC4_STEP(0)
        last = uchar(w);
        d[k] ^= last;
    }
#undef CRC4_STEP

    // The stored i is one behind x, because the next call starts from m_i + 1.
    m_i = uchar(x - 1);
    m_j = y;
    m_lastByte = last;
}
