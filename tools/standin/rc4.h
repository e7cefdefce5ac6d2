#ifndef STANDIN_RC4_H
#define STANDIN_RC4_H

#include <QByteArray>

// RC4 as the client's package key uses it: the key is taken as a C string
// (up to its first zero byte) and the schedule reads at most its first 256 bytes.
class Rc4
{
public:
    explicit Rc4(const QByteArray& key);
    void apply(char* data, qint64 length);

private:
    unsigned char m_s[256];
    int m_i = 0;
    int m_j = 0;
};

#endif
