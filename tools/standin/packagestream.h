#ifndef STANDIN_PACKAGESTREAM_H
#define STANDIN_PACKAGESTREAM_H

#include "rc4.h"

#include <QByteArray>
#include <QFile>

#include <memory>

// Reads a built package for one reply: plain, or RC4-enciphered on the fly
// with the "JOXENC" trailer after the cipher text.
class PackageStream
{
public:
    PackageStream(const QString& path, bool encipher, const QByteArray& key);
    bool open();
    qint64 size() const;
    // Reads length bytes from offset (sequential reads are cheap).
    bool read(qint64 offset, qint64 length, QByteArray* out);

private:
    QFile m_file;
    bool m_encipher;
    QByteArray m_key;
    std::unique_ptr<Rc4> m_rc4;
    qint64 m_position = 0;  // cipher stream position
};

#endif
