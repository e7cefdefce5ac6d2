#ifndef STANDIN_PACKAGESTREAM_H
#define STANDIN_PACKAGESTREAM_H

#include <QByteArray>
#include <QFile>

// Reads the file of one reply (a built package, plain or already enciphered
// with its trailer) in the pieces the server asks for.
class PackageStream
{
public:
    explicit PackageStream(const QString& path);
    bool open();
    qint64 size() const;
    // Reads length bytes from offset into the stream's own buffer; the data
    // stays valid until the next read.
    bool read(qint64 offset, qint64 length, const char** data);

private:
    QFile m_file;
    QByteArray m_buffer;
};

#endif
