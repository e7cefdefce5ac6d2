#ifndef XMLLISTFILE_H
#define XMLLISTFILE_H

#include <QDomDocument>
#include <QList>
#include <QString>
#include <QVector>

#include <cstddef>
#include <cstring>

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
class XmlListFile
{
public:
    enum LoadResult { Loaded = 0, NotWellFormed = -1, CannotOpen = -2 };

    // Parses the file; Loaded only when it is well-formed and its root element
    // is the format's root.
    static int load(const XmlListFormat& format, const QString& path, QDomDocument* doc);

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
        QDomDocument doc;
        const int rc = load(format, path, &doc);
        if (rc == CannotOpen)
            return cannotOpenCode;
        if (rc != Loaded)
            return NotWellFormed;
        for (QDomElement soft = doc.documentElement().firstChildElement(QStringLiteral("soft")); !soft.isNull();
             soft = soft.nextSiblingElement(QStringLiteral("soft"))) {
            Record record;
            std::memset(static_cast<void*>(&record), 0, sizeof record);
            readRecord(format, soft, &record);
            if (skipZeroSoftId && record.softId == 0)
                continue;
            list->append(record);
        }
        return list->size();
    }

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
};

#define XML_TEXT_FIELD(Record, field) { #field, XmlListField::Text, offsetof(Record, field), sizeof(Record::field) }
#define XML_INT_FIELD(Record, field) { #field, XmlListField::Integer, offsetof(Record, field), sizeof(qint32) }

#endif
