#include "rc4.h"

#include <QtEndian>

#include <cstring>
#include <utility>

Rc4::Rc4(const QByteArray& key)
{
    const int end = key.indexOf('\0');
    const int length = end < 0 ? key.size() : end;
    for (quint32 n = 0; n < 256; ++n)
        m_s[n] = n;
    if (length == 0)
        return;
    quint32 j = 0;
    for (int n = 0; n < 256; ++n) {
        j = (j + m_s[n] + static_cast<unsigned char>(key[n % length])) & 0xff;
        std::swap(m_s[n], m_s[j]);
    }
}

void Rc4::apply(char* data, qint64 length)
{
    // The state in locals, so that i, j and the table stay in registers
    // instead of being reloaded through the object after every store.
    quint32* const s = m_s;
    quint32 i = m_i;
    quint32 j = m_j;
    auto next = [s, &i, &j]() -> quint64 {
        i = (i + 1) & 0xff;
        const quint32 si = s[i];
        j = (j + si) & 0xff;
        const quint32 sj = s[j];
        s[i] = sj;
        s[j] = si;
        return s[(si + sj) & 0xff];
    };
    qint64 n = 0;
    // Eight key bytes at a time, applied as one word.
    for (; n + 8 <= length; n += 8) {
        quint64 key = next();
        key |= next() << 8;
        key |= next() << 16;
        key |= next() << 24;
        key |= next() << 32;
        key |= next() << 40;
        key |= next() << 48;
        key |= next() << 56;
        quint64 word;
        std::memcpy(&word, data + n, sizeof word);
        word ^= qToLittleEndian(key);
        std::memcpy(data + n, &word, sizeof word);
    }
    for (; n < length; ++n)
        data[n] = static_cast<char>(data[n] ^ static_cast<char>(next()));
    m_i = i;
    m_j = j;
}
