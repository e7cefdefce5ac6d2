#include "rc4.h"

#include <utility>

Rc4::Rc4(const QByteArray& key)
{
    const int end = key.indexOf('\0');
    const int length = end < 0 ? key.size() : end;
    for (int n = 0; n < 256; ++n)
        m_s[n] = static_cast<unsigned char>(n);
    if (length == 0)
        return;
    int j = 0;
    for (int n = 0; n < 256; ++n) {
        j = (j + m_s[n] + static_cast<unsigned char>(key[n % length])) & 0xff;
        std::swap(m_s[n], m_s[j]);
    }
}

void Rc4::apply(char* data, qint64 length)
{
    for (qint64 n = 0; n < length; ++n) {
        m_i = (m_i + 1) & 0xff;
        m_j = (m_j + m_s[m_i]) & 0xff;
        std::swap(m_s[m_i], m_s[m_j]);
        data[n] ^= static_cast<char>(m_s[(m_s[m_i] + m_s[m_j]) & 0xff]);
    }
}
