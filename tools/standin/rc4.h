#ifndef STANDIN_RC4_H
#define STANDIN_RC4_H

#include <QByteArray>
#include <QtGlobal>

// RC4 as the client's package key uses it: the key is taken as a C string
// (up to its first zero byte) and the schedule reads at most its first 256 bytes.
class Rc4
{
public:
    explicit Rc4(const QByteArray& key);
    // Enciphers (or deciphers) in place, going on with the key stream.
    void apply(char* data, qint64 length);

private:
    // Word-sized cells: byte cells make every swap a partial-register write.
    quint32 m_s[256];
    quint32 m_i = 0;
    quint32 m_j = 0;
};

#endif
