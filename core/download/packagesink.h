#ifndef PACKAGESINK_H
#define PACKAGESINK_H

#include <QByteArray>
#include <QString>

#include <memory>

class CRC4;
class QFile;

// Where the body of a package goes as it arrives: one open file, each byte
// written once. A zip package may come enciphered (RC4 cipher text followed
// by the trailer "JOXENC"); given the key, it is deciphered on its way to
// the file. Whether it carries the trailer is known only at its end, so the
// last 6 bytes are held back until finish(). Whether to decipher is guessed
// from the first bytes (a plain archive begins with a zip signature); a
// wrong guess is mended at the end, so the file always ends up as either
// the plain archive (deciphered() true) or exactly the bytes that arrived.
class PackageSink
{
public:
    // file: open for reading and writing, empty. key: empty when the
    // package is not to be deciphered here.
    PackageSink(QFile* file, const QByteArray& key);
    ~PackageSink();

    // False when the file cannot be written (errorString()). May change
    // the bytes given.
    bool write(char* data, qint64 length);
    // Writes what was held back (or drops the trailer); false on a write error.
    bool finish();

    qint64 received() const { return m_received; }
    bool deciphered() const { return m_deciphered; }
    QString errorString() const;
    // The last write failed because the file system is full.
    bool noSpace() const;

private:
    enum class Form { Unknown, Plain, Deciphering };

    bool commit(char* data, qint64 length);
    bool restoreArrived();
    bool failed(int error);

    QFile* m_file;
    QByteArray m_key;
    std::unique_ptr<CRC4> m_rc4;
    Form m_form = Form::Unknown;
    qint64 m_received = 0;
    qint64 m_committed = 0;
    char m_head[4];
    int m_headSize = 0;
    char m_tail[6];
    int m_tailSize = 0;
    bool m_deciphered = false;
    bool m_noSpace = false;
};

#endif
