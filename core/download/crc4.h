#ifndef CRC4_H
#define CRC4_H

#include <QByteArray>
#include <QtGlobal>

// The package cipher (RC4). Enciphering and deciphering are the same
// operation. crypt() keys afresh on every call; setKey() + process() keep the
// key stream running across calls, so a package can be deciphered in pieces.
class CRC4
{
public:
    CRC4();
    virtual ~CRC4();

    // One-shot: keys with the C string `key` (must not be empty; an empty or
    // null key leaves the data unchanged) and runs over `length` bytes in place.
    char* crypt(char* data, qint64 length, const char* key);
    char* decrypt(char* data, qint64 length, const char* key);

    // Streaming: schedules the key (the first 256 bytes count); false for an
    // empty key. process() continues the key stream from the last call.
    bool setKey(const QByteArray& key);
    void process(char* data, qint64 length);

private:
    void schedule(const uchar* key, int keyLength);

    uchar m_state[256];   // S
    uchar m_key[256];     // K
    uchar m_lastByte;     // last key-stream byte
    int m_position;       // loop position of the key schedule
    int m_scheduleIndex;  // j of the key schedule
    int m_i;
    int m_j;
    int m_keyLength;

    Q_DISABLE_COPY(CRC4)
};

#endif
