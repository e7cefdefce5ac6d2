// The three XML list files as they may lie on disk: a list that reads adds a
// record and reads back with it; a list that does not read is set aside,
// never overwritten, and the add starts a new one. A list nesting deeper
// than the bound or declaring an internal entity does not read, and the
// record reader agrees with the document reader.
#include "boundedxml.h"
#include "fuzzsupport.h"
#include "profilesoft.h"
#include "setupsoft.h"
#include "waitsetupsoft.h"
#include "xmllistfile.h"

#include <cstring>

namespace {

template <class Record>
void fill(Record* r)
{
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    r->softId = 4242;
    std::strcpy(r->softName, "Fuzz");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::app();
    QTemporaryDir dir;
    const QByteArray content = Fuzz::bytes(data, size);
    const bool refused = Fuzz::nestsDeeper(content, BoundedXml::MaxDepth) || Fuzz::declaresInternalEntity(content);

    // Profile: read, write back, read again: as many records, and from then
    // on the same bytes of every record (the first write drops what XML
    // cannot carry, nothing else changes after it).
    {
        const QString path = dir.filePath(QStringLiteral("UpdateProfile.xml"));
        FUZZ_CHECK(Fuzz::writeFile(path, content));
        QList<ProfileSoft> first;
        const int n = readUpdateProfileList(&first, path);
        FUZZ_CHECK(!refused || n < 0);
        if (n >= 0) {
            FUZZ_CHECK(n == first.size());
            FUZZ_CHECK(writeUpdateProfileList(&first, path) == 0);
            QList<ProfileSoft> second;
            FUZZ_CHECK(readUpdateProfileList(&second, path) == n);
            FUZZ_CHECK(writeUpdateProfileList(&second, path) == 0);
            QList<ProfileSoft> third;
            FUZZ_CHECK(readUpdateProfileList(&third, path) == n);
            for (int i = 0; i < n; ++i)
                FUZZ_CHECK(std::memcmp(&second.at(i), &third.at(i), sizeof(ProfileSoft)) == 0);
        }
    }

    // Installed-package list: an add always leaves a readable list holding
    // the record; an unreadable file is kept aside with its bytes.
    {
        const QString path = dir.filePath(QStringLiteral("Setup.xml"));
        FUZZ_CHECK(Fuzz::writeFile(path, content));
        QList<SetupSoft> before;
        const int n = readSetupList(&before, path);
        FUZZ_CHECK(!refused || n < 0);
        // The records come from a parser of their own; it reads and refuses
        // the same lists as the document reader the add uses.
        QDomDocument doc;
        FUZZ_CHECK((n >= 0) == (XmlListFile::load(setupListFormat(), path, &doc) == XmlListFile::Loaded));
        SetupSoft record;
        fill(&record);
        std::strcpy(record.installVersion, "V1.00");
        FUZZ_CHECK(addSetupSoft(&record, path) == 0);
        QList<SetupSoft> after;
        const int m = readSetupList(&after, path);
        FUZZ_CHECK(m >= 1);
        FUZZ_CHECK(after.last().softId == 4242);
        // No record appears from nowhere (records skipped for an unreadable
        // id may become readable once what XML cannot carry is dropped).
        if (n >= 0)
            FUZZ_CHECK(m <= content.count("<soft") + 1);
        else if (!content.trimmed().isEmpty()) { // a blank file holds nothing to keep
            const QStringList aside = QDir(dir.path()).entryList({ QStringLiteral("Setup.xml.unreadable-*") });
            FUZZ_CHECK(aside.size() == 1);
            FUZZ_CHECK(Fuzz::readFile(dir.filePath(aside.first())) == content);
        }
    }

    // Waiting list: the same promise through its own add.
    {
        const QString path = dir.filePath(QStringLiteral("WaitSetup.xml"));
        FUZZ_CHECK(Fuzz::writeFile(path, content));
        WaitSetupSoft record;
        fill(&record);
        FUZZ_CHECK(addWaitSetupSoft(&record, path) == 0);
        QDomDocument doc;
        FUZZ_CHECK(doc.setContent(Fuzz::readFile(path)));
        FUZZ_CHECK(doc.documentElement().tagName() == QLatin1String("waitsetup"));
        FUZZ_CHECK(doc.documentElement().lastChildElement(QStringLiteral("soft")).attribute(QStringLiteral("softId"))
                   == QLatin1String("4242"));
    }
    return 0;
}
