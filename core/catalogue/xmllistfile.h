#ifndef XMLLISTFILE_H
#define XMLLISTFILE_H

#include <QDomDocument>
#include <QList>
#include <QString>
#include <QVector>

#include <cstddef>
#include <functional>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// One element of a list file's "soft" record: its name and where the field
// lies in the record.
struct XmlListField
{
    enum Kind { Text, Integer };
    const char* name;
    Kind kind;
    std::size_t offset;
    std::size_t size; // bytes of a text field, terminator included
};

// What one list file looks like: its root element, the elements of "soft"
// in written order, and the key elements (besides the softId attribute) by
// which an added record replaces an earlier one.
struct XmlListFormat
{
    const char* rootName;
    const XmlListField* fields;
    int fieldCount;
    const char* const* keys;
    int keyCount;
    std::size_t softIdOffset;
};

// The procedures the three XML list files share (software profile,
// installed-package list, waiting-installation list): UTF-8 documents with a
// declaration, indented by two, written whole and atomically, owner-only.
// A file that exists but is no readable list of the expected root is never
// overwritten: it is renamed aside ("<name>.unreadable-<time>") first.
// Every write runs under a lock file beside the list ("<name>.lock"), which
// also makes the temporary files of writers killed mid-write
// ("<name>.XXXXXX") safe to remove.
class XmlListReadAhead;

class XmlListFile
{
public:
    enum LoadResult { Loaded = 0, NotWellFormed = -1, CannotOpen = -2 };

    // Parses the file; Loaded only when it is well-formed, nests no deeper
    // than BoundedXml::MaxDepth and its root element is the format's root.
    static int load(const XmlListFormat& format, const QString& path, QDomDocument* doc);

    // Reads every "soft" of the file into a zero-filled record of
    // recordSize bytes and hands it to take, in document order, as the
    // parser reaches it: keep the records only when the result is Loaded.
    // Accepts and refuses exactly the documents load() does, without
    // building one.
    static int readRecords(const XmlListFormat& format, const QString& path, std::size_t recordSize,
                           const std::function<void(const void*)>& take);

    // Fills a zero-filled record from one "soft" element.
    static void readRecord(const XmlListFormat& format, const QDomElement& soft, void* record);

    // A "soft" element holding the record.
    static QDomElement buildSoft(const XmlListFormat& format, QDomDocument& doc, const void* record);

    // A new document: the declaration and an empty root.
    static QDomDocument newDocument(const XmlListFormat& format, QDomElement* root);

    // Writes the document atomically with an indentation of 2; 0 or -1.
    static int save(const QDomDocument& doc, const QString& path);

    // A new list holding the records, as save() would write it.
    static QByteArray serialize(const XmlListFormat& format, const QVector<const void*>& records);

    // Writes the records as a new list, after setting an unreadable file
    // aside; 0 or -1.
    static int writeRecords(const XmlListFormat& format, const QVector<const void*>& records, const QString& path);

    // Renames a file that is not a readable list out of the way, unless it
    // is empty. True when the path is now free to be written.
    static bool keepAsideIfUnreadable(const XmlListFormat& format, const QString& path);

    // The add-or-replace procedure: removes every "soft" whose softId and
    // key elements equal the record's, appends the record last; 0 or -1.
    static int addOrReplace(const XmlListFormat& format, const void* record, const QString& path);

    // Appends one record per "soft" to list; the list's size, or the
    // failure code (cannotOpenCode when the file cannot be opened, -1 for
    // every other failure). Records whose softId is 0 are skipped when asked.
    template <class Record>
    static int readList(const XmlListFormat& format, QList<Record>* list, const QString& path, int cannotOpenCode,
                        bool skipZeroSoftId)
    {
        if (!list || path.isEmpty())
            return NotWellFormed;
        return collectList(list, cannotOpenCode, skipZeroSoftId, [&](const std::function<void(const void*)>& take) {
            return readRecords(format, path, sizeof(Record), take);
        });
    }

    // readList for a file read ahead: same results.
    template <class Record>
    static int takeList(XmlListReadAhead* ahead, QList<Record>* list, int cannotOpenCode, bool skipZeroSoftId);

    // Writes the whole list as a new document; 0 or -1.
    template <class Record>
    static int writeList(const XmlListFormat& format, const QList<Record>* list, const QString& path)
    {
        if (!list || path.isEmpty())
            return NotWellFormed;
        QVector<const void*> records;
        records.reserve(list->size());
        for (const Record& record : *list)
            records.append(&record);
        return writeRecords(format, records, path);
    }

private:
    template <class Record, class Read>
    static int collectList(QList<Record>* list, int cannotOpenCode, bool skipZeroSoftId, const Read& read)
    {
        QList<Record> records;
        const int rc = read([&](const void* record) {
            const Record& r = *static_cast<const Record*>(record);
            if (!skipZeroSoftId || r.softId != 0)
                records.append(r);
        });
        if (rc == CannotOpen)
            return cannotOpenCode;
        if (rc != Loaded)
            return NotWellFormed;
        list->append(records);
        return list->size();
    }
};

// A list file read by XmlListFile::readRecords on a thread of its own while
// the caller goes on. The records wait in packed form (the bytes their
// fields use) and are made again in the caller's thread as it takes them,
// so their memory comes from the heap of the thread that keeps them, not
// from the reader's, which would give it back to the system as it is freed.
class XmlListReadAhead
{
public:
    // path empty: nothing is read and takeRecords gives NotWellFormed.
    // The reading thread runs afterwards, when given, once it has read the
    // file: other work with time to spare.
    XmlListReadAhead(const XmlListFormat& format, const QString& path, std::size_t recordSize,
                     std::function<void()> afterwards = nullptr);
    ~XmlListReadAhead();
    XmlListReadAhead(const XmlListReadAhead&) = delete;
    XmlListReadAhead& operator=(const XmlListReadAhead&) = delete;

    // Hands every record to take in document order as the reading gets
    // to it and returns readRecords' result once the reading has ended:
    // keep the records only when it is Loaded. Once only.
    int takeRecords(const std::function<void(const void*)>& take);

private:
    void read();

    const XmlListFormat& m_format;
    const QString m_path;
    const std::size_t m_recordSize;
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::deque<QByteArray> m_pieces; // packed records not taken yet
    bool m_finished = false;
    int m_result = XmlListFile::NotWellFormed;
    std::thread m_reader;
};

template <class Record>
int XmlListFile::takeList(XmlListReadAhead* ahead, QList<Record>* list, int cannotOpenCode, bool skipZeroSoftId)
{
    if (!list || !ahead)
        return NotWellFormed;
    return collectList(list, cannotOpenCode, skipZeroSoftId, [&](const std::function<void(const void*)>& take) {
        return ahead->takeRecords(take);
    });
}

#define XML_TEXT_FIELD(Record, field) { #field, XmlListField::Text, offsetof(Record, field), sizeof(Record::field) }
#define XML_INT_FIELD(Record, field) { #field, XmlListField::Integer, offsetof(Record, field), sizeof(qint32) }

#endif
