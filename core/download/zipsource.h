#ifndef ZIPSOURCE_H
#define ZIPSOURCE_H

#include <QString>
#include <QtGlobal>

// What minizip reads an archive from: an open descriptor (from its position
// at open time on), a file the source opens itself, or a memory block.
// Reads use pread, so a caller's descriptor keeps its position.
class ZipSource
{
public:
    ZipSource() = default;
    ~ZipSource();

    // Each gives a zip result code (ZipResultCode).
    quint32 openDescriptor(int fd);
    quint32 openFile(const QString& nativePath);
    quint32 openMemory(const void* data, qint64 length);

    // An unzFile reading through this source, or null when minizip refuses
    // the archive. The source must outlive it.
    void* openUnzip();

    // True when the source ends with an end-of-central-directory record that
    // announces no entries and an empty directory (its comment may follow):
    // minizip refuses such an archive.
    bool isEmptyArchive();

    // Reads up to size bytes at the current position; the position moves on.
    qint64 read(void* buffer, qint64 size);
    qint64 position() const { return m_pos; }
    qint64 size() const { return m_size; }
    bool seek(qint64 offset, int origin);
    int error() const { return m_error; }

private:
    int m_fd = -1;
    bool m_ownsFd = false;
    qint64 m_base = 0;
    qint64 m_size = 0;
    qint64 m_pos = 0;
    const uchar* m_memory = nullptr;
    int m_error = 0;

    Q_DISABLE_COPY(ZipSource)
};

#endif
