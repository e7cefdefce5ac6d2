#ifndef CZIPEXTRACTOR_H
#define CZIPEXTRACTOR_H

#include "zipextract.h"
#include "rxexport.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class ZipSource;

// One open archive of the zip layer; the zip* functions hold one per handle.
class CZipExtractor
{
public:
    CZipExtractor();
    ~CZipExtractor();

    quint32 open(const void* source, qint64 length, int kind, const char* password);
    quint32 setTargetDir(const QString& folder);
    quint32 itemInfo(int index, ZipEntryInfo* info);
    quint32 findItem(const QString& name, bool ignoreCase, int* index, ZipEntryInfo* info);
    quint32 extractItem(int index, const void* target, qint64 length, int kind, qint64* bytesRead = nullptr);
    quint32 close();

    // The native target folder, always ending with "/".
    QString targetDir() const { return m_targetDir; }

    // Bytes per read of an entry.
    static const int BufferSize;

    // Test seam: called with the path of an entry's half file once it is
    // written whole, before it takes the entry's name. Empty: none.
    using WholeEntryHook = std::function<void(const QString& halfFile)>;
    RXWIDGETS_TEST_SEAM static void setWholeEntryHook(const WholeEntryHook& hook);

private:
    struct Entry
    {
        ZipEntryInfo info;
        QString storedName;   // decoded, unsanitised
        quint32 flags = 0;    // general purpose bits
        quint32 crc = 0;
        bool symlink = false;
        bool encrypted() const { return flags & 1; }
    };

    quint32 goTo(int index);
    quint32 describe(int index, Entry* entry);
    quint32 openEntry(const Entry& entry);
    quint32 finishEntry(const Entry& entry, quint64 bytesRead);
    quint32 extractToFile(const Entry& entry, const QString& path);
    quint32 extractToHandle(const Entry& entry, int fd);
    quint32 extractToMemory(int index, void* buffer, qint64 capacity, qint64* bytesRead);
    quint32 copyEntry(const Entry& entry, int fd);
    void closePiecewise();

    void* m_zip = nullptr;                 // unzFile; null for an empty archive
    bool m_open = false;
    std::unique_ptr<ZipSource> m_source;
    int m_openIndex = -1;                  // entry open for piecewise reading
    quint64 m_openRead = 0;
    Entry m_openEntry;
    Entry m_cached;
    int m_cachedIndex = -1;
    QByteArray m_password;
    bool m_hasPassword = false;
    std::unique_ptr<char[]> m_buffer;
    QString m_targetDir;
    qint64 m_count = 0;
    int m_current = -1;                    // entry the library stands on
    QVector<QPair<quint64, quint64>> m_positions; // per entry: central dir position, entry number

    Q_DISABLE_COPY(CZipExtractor)
};

#endif
