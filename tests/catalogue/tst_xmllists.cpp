// The three XML list files: byte-exact documents, reader result codes, the
// add-or-replace procedure, atomic owner-only writing, and unreadable files
// kept aside.
#include "boundedxml.h"
#include "fixedtext.h"
#include "installroot.h"
#include "profilesoft.h"
#include "setupsoft.h"
#include "tempinstallroot.h"
#include "usernamespace.h"
#include "waitsetupsoft.h"
#include "xmllistfile.h"

#include <QDomDocument>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <vector>

#include <sys/stat.h>

// Checks the reading and writing of three XML list files in a temporary install root's Update
// folder. UpdateProfile.xml (root profile) is rewritten whole from a list. Setup.xml (root setup)
// and WaitSetup.xml (root waitsetup) change one record at a time by add-or-replace under a lock
// file. Records are fixed-size structs filled through FixedText and compared with memcmp, so both
// the exact bytes written and the struct bytes read back are pinned. Readers append to the
// caller's list and return its new size, or a negative code. A write that finds an unreadable list
// renames it to <name>.unreadable-* first. Several slots require the document reader, the record
// reader and the read-ahead thread to agree exactly.
class TestXmlLists : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void profileWrittenByteExact();
    void emptyProfile();
    void profileRoundTrip();
    void profileReadCodes_data();
    void profileReadCodes();
    void profileReadFieldRules();
    void readAppends();
    void readAheadOfManyRecords();
    void overlongTextIsCut();
    void writeIsOwnerOnlyAndAtomic();
    void killedWritersHalfFilesAreRemoved();
    void writeFailsWithoutFolder();
    void unreadableProfileKeptAsideOnWrite_data();
    void unreadableProfileKeptAsideOnWrite();

    void setupFirstAddByteExact();
    void setupAddOrReplace();
    void setupReadSkipsZeroIdAndCodes();
    void setupDamagedFileKeptAside_data();
    void setupDamagedFileKeptAside();
    void setupAddFailures();
    void setupAddRefusedKeepsContent();
    void addWritesEmptyElementsInFullForm();
    void referencedNoncharacterStaysReadable_data();
    void referencedNoncharacterStaysReadable();
    void concurrentAddsLoseNothing();
    void emptyLockLeftByKilledWriterDoesNotBlock();
    void recordReaderAgreesWithDocument();
    void boundedProfileKeptAside_data() { boundRows(); }
    void boundedProfileKeptAside();
    void boundedSetupListKeptAside_data() { boundRows(); }
    void boundedSetupListKeptAside();
    void boundedWaitListKeptAside_data() { boundRows(); }
    void boundedWaitListKeptAside();
    void listThatIsNoFileRefused_data();
    void listThatIsNoFileRefused();

    void waitSetupByteExact();
    void waitSetupKeys();

private:
    // file(name) and InstallRoot's paths name the same files: profileWrittenByteExact writes
    // through one and reads back through the other.
    QString file(const QString& name) const { return m_root->path() + "/Update/" + name; }
    static QByteArray read(const QString& path);
    static void write(const QString& path, const QByteArray& content);
    QStringList asideFiles(const QString& name) const;
    static void boundRows();
    static QByteArray boundedList(const QByteArray& root);
    void checkKeptAside(const QString& name, const QByteArray& content, bool refused);

    // Owned: made in init and deleted in cleanup, so every slot starts with an empty Update
    // folder.
    TempInstallRoot* m_root = nullptr;
};

namespace {

// Holds & and <, which must be escaped, plus non-ASCII text. kBenzSoft is the exact bytes this
// record must become.
ProfileSoft benz()
{
    ProfileSoft p;
    p.softId = 7;
    FixedText::set(p.softName, QStringLiteral("Benz & Co <诊断>"));
    FixedText::set(p.softPackageID, QStringLiteral("BENZ"));
    FixedText::set(p.availableVersion, QStringLiteral("V2.00"));
    FixedText::set(p.topVersion, QStringLiteral("V2.00"));
    p.type = 1;
    p.lang = 1001;
    p.select = 1;
    FixedText::set(p.diagVehicleType, QStringLiteral("3"));
    FixedText::set(p.softApplicableArea, QStringLiteral("5"));
    return p;
}

// A negative id, quotes and a newline in the description. The expected bytes keep the quotes and
// the newline as they are.
ProfileSoft odd()
{
    ProfileSoft p;
    p.softId = -3;
    FixedText::set(p.softName, QStringLiteral("\"quoted\" 'name'"));
    FixedText::set(p.currentVersion, QStringLiteral("V1.00"));
    p.type = 2;
    p.lang = 0;
    p.select = 0;
    FixedText::set(p.softDescription, QStringLiteral("line one\nline two"));
    return p;
}

SetupSoft setup(int id, const QString& name, int type, int lang, const QString& version)
{
    SetupSoft s;
    s.softId = id;
    FixedText::set(s.softName, name);
    FixedText::set(s.softPackageID, QStringLiteral("PKG"));
    FixedText::set(s.installVersion, version);
    s.type = type;
    s.lang = lang;
    FixedText::set(s.diagVehicleType, QStringLiteral("1"));
    FixedText::set(s.softApplicableArea, QStringLiteral("2"));
    return s;
}

// versionDetailId and installPath are the same in every record, so the wait-list key slots vary
// only id, name, language, version and source.
WaitSetupSoft waiting(int id, const QString& name, int lang, const QString& version, const QString& src)
{
    WaitSetupSoft w;
    w.softId = id;
    FixedText::set(w.softName, name);
    FixedText::set(w.softPackageID, QStringLiteral("PKG"));
    w.versionDetailId = 55;
    FixedText::set(w.version, version);
    w.type = 1;
    w.lang = lang;
    FixedText::set(w.srcPath, src);
    FixedText::set(w.installPath, QStringLiteral("/media/usb"));
    FixedText::set(w.diagVehicleType, QStringLiteral("2"));
    FixedText::set(w.softApplicableArea, QStringLiteral("1"));
    return w;
}

// Turns each record into "id|name|type|lang|installVersion", so order and replacement can be
// compared as a string list.
QStringList setupSummary(const QList<SetupSoft>& list)
{
    QStringList out;
    for (const SetupSoft& s : list)
        out << QString::number(s.softId) + "|" + FixedText::text(s.softName) + "|" + QString::number(s.type) + "|"
                   + QString::number(s.lang) + "|" + FixedText::text(s.installVersion);
    return out;
}

// & and < are escaped while > is not, empty fields are written with both tags, and each level is
// indented two spaces.
const QByteArray kBenzSoft = "  <soft softId=\"7\">\n"
                             "    <softName>Benz &amp; Co &lt;诊断></softName>\n"
                             "    <softPackageID>BENZ</softPackageID>\n"
                             "    <availableVersion>V2.00</availableVersion>\n"
                             "    <currentVersion></currentVersion>\n"
                             "    <topVersion>V2.00</topVersion>\n"
                             "    <type>1</type>\n"
                             "    <lang>1001</lang>\n"
                             "    <select>1</select>\n"
                             "    <diagVehicleType>3</diagVehicleType>\n"
                             "    <softApplicableArea>5</softApplicableArea>\n"
                             "    <softDescription></softDescription>\n"
                             "  </soft>\n";

} // namespace

void TestXmlLists::init()
{
    m_root = new TempInstallRoot;
    QVERIFY(m_root->isValid());
    QVERIFY(InstallRoot::ensureUpdateFolder());
}

void TestXmlLists::cleanup()
{
    delete m_root;
    m_root = nullptr;
}

// Returns a marker instead of failing, so a missing file shows up as a mismatch inside the
// caller's QCOMPARE.
QByteArray TestXmlLists::read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<cannot open>");
    return f.readAll();
}

void TestXmlLists::write(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(content), qint64(content.size()));
}

QStringList TestXmlLists::asideFiles(const QString& name) const
{
    // Counts only files directly in Update whose names start with the list's name followed by
    // .unreadable-.
    return QDir(m_root->path() + "/Update").entryList({ name + ".unreadable-*" }, QDir::Files);
}

void TestXmlLists::profileWrittenByteExact()
{
    const QList<ProfileSoft> list{ benz(), odd() };
    // The profile writer returns 0 on success and -1 on failure.
    QCOMPARE(writeUpdateProfileList(&list, InstallRoot::profilePath()), 0);
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                "<profile>\n"
                                + kBenzSoft
                                + "  <soft softId=\"-3\">\n"
                                  "    <softName>\"quoted\" 'name'</softName>\n"
                                  "    <softPackageID></softPackageID>\n"
                                  "    <availableVersion></availableVersion>\n"
                                  "    <currentVersion>V1.00</currentVersion>\n"
                                  "    <topVersion></topVersion>\n"
                                  "    <type>2</type>\n"
                                  "    <lang>0</lang>\n"
                                  "    <select>0</select>\n"
                                  "    <diagVehicleType></diagVehicleType>\n"
                                  "    <softApplicableArea></softApplicableArea>\n"
                                  "    <softDescription>line one\nline two</softDescription>\n"
                                  "  </soft>\n"
                                  "</profile>\n";
    QCOMPARE(read(file("UpdateProfile.xml")), expected);
}

void TestXmlLists::emptyProfile()
{
    const QList<ProfileSoft> list;
    // The Windows spelling of the path names the same file.
    QCOMPARE(writeUpdateProfileList(&list, m_root->path() + "\\Update\\UpdateProfile.xml"), 0);
    // An empty list writes a self-closed root after the declaration.
    QCOMPARE(read(file("UpdateProfile.xml")), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<profile/>\n"));
    QList<ProfileSoft> back;
    // The read gives 0: nothing was appended to an empty list.
    QCOMPARE(readUpdateProfileList(&back, InstallRoot::profilePath()), 0);
}

void TestXmlLists::profileRoundTrip()
{
    const QList<ProfileSoft> list{ benz(), odd(), benz() };
    QCOMPARE(writeUpdateProfileList(&list, InstallRoot::profilePath()), 0);
    QList<ProfileSoft> back;
    QCOMPARE(readUpdateProfileList(&back, InstallRoot::profilePath()), 3);
    QCOMPARE(back.size(), 3);
    // Duplicates are kept. Each of the three records must come back byte for byte over the whole
    // struct, not only in the visible text of its fields.
    for (int i = 0; i < 3; ++i)
        QVERIFY2(std::memcmp(&back.at(i), &list.at(i), sizeof(ProfileSoft)) == 0, qPrintable(QString::number(i)));
}

void TestXmlLists::profileReadCodes_data()
{
    QTest::addColumn<QByteArray>("content"); // "<none>" for a missing file
    QTest::addColumn<int>("expected");
    QTest::newRow("missing") << QByteArray("<none>") << -2;
    QTest::newRow("not XML") << QByteArray("this is no xml") << -1;
    QTest::newRow("empty file") << QByteArray("") << -1;
    QTest::newRow("truncated") << QByteArray("<?xml version=\"1.0\"?>\n<profile>\n  <soft softId=\"1\">") << -1;
    // A well-formed document with the wrong root is refused as a whole.
    QTest::newRow("root setup") << QByteArray("<?xml version=\"1.0\"?>\n<setup><soft softId=\"1\"/></setup>") << -1;
    // Only soft children of the root count, so <other/> is skipped and two records are read.
    QTest::newRow("two records") << QByteArray("<profile><soft softId=\"1\"/><other/><soft softId=\"2\"/></profile>")
                                 << 2;
    // A document without an XML declaration is still read.
    QTest::newRow("no declaration") << QByteArray("<profile/>") << 0;
}

void TestXmlLists::profileReadCodes()
{
    QFETCH(QByteArray, content);
    QFETCH(int, expected);
    if (content != "<none>")
        write(InstallRoot::profilePath(), content);
    QList<ProfileSoft> list{ benz() };
    const int result = readUpdateProfileList(&list, InstallRoot::profilePath());
    // The list already holds one record, so a successful read answers expected + 1. A failure
    // returns its negative code.
    QCOMPARE(result, expected < 0 ? expected : expected + 1);
    if (expected < 0)
        QCOMPARE(list.size(), 1); // a failed read appends nothing
    // A null list and an empty path give -1 without touching the file.
    QCOMPARE(readUpdateProfileList(nullptr, InstallRoot::profilePath()), -1);
    QCOMPARE(readUpdateProfileList(&list, QString()), -1);

    // Read ahead on a thread of its own: the same results.
    QList<ProfileSoft> ahead{ benz() };
    // The read ahead starts reading when it is constructed. readInto waits for it and appends, and
    // must match the direct read in both the return value and the struct bytes.
    QCOMPARE(UpdateProfileReadAhead(InstallRoot::profilePath()).readInto(&ahead), result);
    QCOMPARE(ahead.size(), list.size());
    for (int i = 0; i < ahead.size(); ++i)
        QVERIFY(std::memcmp(&ahead.at(i), &list.at(i), sizeof(ProfileSoft)) == 0);
    QCOMPARE(UpdateProfileReadAhead(InstallRoot::profilePath()).readInto(nullptr), -1);
    QCOMPARE(UpdateProfileReadAhead(QString()).readInto(&ahead), -1);
}

void TestXmlLists::profileReadFieldRules()
{
    write(InstallRoot::profilePath(),
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
          "<profile>\n"
          "  <soft>\n"
          "    <softName>first</softName>\n"
          "    <softName>second</softName>\n"
          "    <type>abc</type>\n"
          "    <lang> 1002 </lang>\n"
          "    <unknown>x</unknown>\n"
          "    <topVersion>   </topVersion>\n"
          "  </soft>\n"
          "  <soft softId=\"x1\"><select>1</select></soft>\n"
          "</profile>\n");
    QList<ProfileSoft> list;
    // Two records. A soft without softId reads id 0, a repeated element keeps its last value, and
    // type "abc" reads 0. " 1002 " is trimmed to 1002, unknown elements are skipped, and softId
    // "x1" reads 0.
    QCOMPARE(readUpdateProfileList(&list, InstallRoot::profilePath()), 2);
    QCOMPARE(list.at(0).softId, 0);
    QCOMPARE(FixedText::text(list.at(0).softName), QStringLiteral("second"));
    QCOMPARE(list.at(0).type, 0);
    QCOMPARE(list.at(0).lang, 1002);
    QVERIFY(FixedText::isEmpty(list.at(0).topVersion)); // white space only reads as empty
    QCOMPARE(list.at(1).softId, 0);
    QCOMPARE(list.at(1).select, 1);
    QVERIFY(FixedText::isEmpty(list.at(1).softName));
}

void TestXmlLists::readAppends()
{
    const QList<ProfileSoft> list{ benz(), odd() };
    QCOMPARE(writeUpdateProfileList(&list, InstallRoot::profilePath()), 0);
    QList<ProfileSoft> back;
    QCOMPARE(readUpdateProfileList(&back, InstallRoot::profilePath()), 2);
    // A second read appends to what is already there: 2, then 4.
    QCOMPARE(readUpdateProfileList(&back, InstallRoot::profilePath()), 4);
}

// Read ahead, a long list travels in many pieces: every record arrives
// whole and in order, and a list damaged after hundreds of records gives
// nothing.
void TestXmlLists::readAheadOfManyRecords()
{
    QList<ProfileSoft> list;
    // 700 records alternate between odd and benz, with names of up to 249 CJK characters and
    // descriptions of up to 4999 letters, so the file is large and record sizes vary.
    for (int i = 0; i < 700; ++i) {
        ProfileSoft p = i % 2 ? benz() : odd();
        p.softId = i;
        FixedText::set(p.softName, QString(i % 250, QChar(0x4E2D + i % 7)));
        FixedText::set(p.softDescription, QString(i * 13 % 5000, QLatin1Char('a' + i % 26)));
        list.append(p);
    }
    QCOMPARE(writeUpdateProfileList(&list, InstallRoot::profilePath()), 0);
    QList<ProfileSoft> direct;
    QCOMPARE(readUpdateProfileList(&direct, InstallRoot::profilePath()), 700);
    // Taken as they come, and taken only once all are waiting.
    for (const bool afterAll : { false, true }) {
        QSemaphore readAll;
        // The callback fires once the whole file has been read. With afterAll the slot waits for
        // it first, so readInto takes records already queued; otherwise it takes them as they
        // arrive.
        UpdateProfileReadAhead reader(InstallRoot::profilePath(), [&readAll] { readAll.release(); });
        if (afterAll)
            readAll.acquire();
        QList<ProfileSoft> ahead{ benz() };
        // 701 is the 700 records read plus the benz record already in the list.
        QCOMPARE(reader.readInto(&ahead), 701);
        for (int i = 0; i < 700; ++i)
            QVERIFY2(std::memcmp(&ahead.at(i + 1), &direct.at(i), sizeof(ProfileSoft)) == 0,
                     qPrintable(QString::number(i)));
    }

    QFile file(InstallRoot::profilePath());
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Cutting the last 20 bytes breaks the closing tags, so the read-ahead result is -1 and the
    // list keeps only its one earlier record.
    QVERIFY(file.resize(file.size() - 20));
    file.close();
    QList<ProfileSoft> damaged{ benz() };
    QCOMPARE(UpdateProfileReadAhead(InstallRoot::profilePath()).readInto(&damaged), -1);
    QCOMPARE(damaged.size(), 1);
}

void TestXmlLists::overlongTextIsCut()
{
    const QString name = QString(200, QChar(0x4E2D)); // 600 bytes of UTF-8
    const QString description = QString(5000, QLatin1Char('d'));
    write(InstallRoot::profilePath(), "<profile><soft softId=\"1\"><softName>" + name.toUtf8() + "</softName>"
                                          "<softDescription>" + description.toUtf8() + "</softDescription>"
                                          "</soft></profile>");
    QList<ProfileSoft> list;
    QCOMPARE(readUpdateProfileList(&list, InstallRoot::profilePath()), 1);
    // The cut keeps whole characters only. 86 characters of 3 bytes each are 258 bytes, and the
    // next byte checked is a terminator.
    QCOMPARE(FixedText::text(list.at(0).softName), name.left(86)); // 258 bytes, no split character
    QCOMPARE(list.at(0).softName[259], '\0');
    // ASCII text is cut at 4095 bytes.
    QCOMPARE(FixedText::text(list.at(0).softDescription), description.left(4095));
}

void TestXmlLists::writeIsOwnerOnlyAndAtomic()
{
    // An old file with wide permissions is replaced by an owner-only one.
    write(InstallRoot::profilePath(), "<profile/>");
    // In Qt's permission bits, 0x6666 is read and write for the owner, user, group and others.
    QFile::setPermissions(InstallRoot::profilePath(), QFile::Permissions(0x6666));
    const QList<ProfileSoft> list{ benz() };
    QCOMPARE(writeUpdateProfileList(&list, InstallRoot::profilePath()), 0);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    // The rewrite replaces the file instead of writing into it, so the old group and other bits
    // don't survive.
    QCOMPARE(QFile::permissions(InstallRoot::profilePath()) & others, QFile::Permissions());

    SetupSoft s = setup(1, "A", 1, 1001, "V1");
    QCOMPARE(addSetupSoft(&s, InstallRoot::setupListPath()), 0);
    QCOMPARE(QFile::permissions(InstallRoot::setupListPath()) & others, QFile::Permissions());
    // The Update folder itself is closed to group and others as well.
    QCOMPARE(QFile::permissions(InstallRoot::updateFolder()) & others, QFile::Permissions());

    // No temporary files are left behind.
    QCOMPARE(QDir(InstallRoot::updateFolder()).entryList(QDir::Files),
             QStringList({ "Setup.xml", "UpdateProfile.xml" }));
}

void TestXmlLists::killedWritersHalfFilesAreRemoved()
{
    // A writer killed inside its atomic save leaves its temporary file
    // beside the list; the next write of that list removes it, and nothing
    // else.
    const QString update = InstallRoot::updateFolder();
    // The half files are written straight into Update before any list exists.
    QVERIFY(QDir().mkpath(update));
    // What QSaveFile names them: the list's name, a dot, six letters.
    const QStringList half{ "UpdateProfile.xml.AbxdEy", "Setup.xml.qWeRtz", "WaitSetup.xml.zzqqZZ" };
    // Not of that shape: a package of that name in another case, or with a
    // digit, stays.
    const QStringList kept{ "Setup.xml.unreadable-20260101-000000", "Setup.xml.bak", "Setup.xml.Ab3dE9x", "notes.txt",
                            "UpdateProfile.xml.lock.rmlock", "setup.XML.Abcdef", "WaitSetup.xml.abc123",
                            "WAITSETUP.XML.abcdef" };
    // Every planted file gets the same cut-off soft, so none of them is valid XML.
    for (const QString& name : half + kept)
        write(update + '/' + name, "<setup>\n  <soft softId=\"1\">\n    <softN");
    // One named by Qt's own generator, as a killed QSaveFile leaves it.
    QTemporaryFile qtMade(InstallRoot::waitSetupListPath() + QStringLiteral(".XXXXXX"));
    qtMade.setAutoRemove(false);
    QVERIFY(qtMade.open());
    const QString qtMadeName = qtMade.fileName(); // gives the file its name
    qtMade.close();
    QVERIFY(QFile::exists(qtMadeName));

    const QList<ProfileSoft> list{ benz() };
    QCOMPARE(writeUpdateProfileList(&list, InstallRoot::profilePath()), 0);
    SetupSoft s = setup(1, "A", 1, 1001, "V1");
    QCOMPARE(addSetupSoft(&s, InstallRoot::setupListPath()), 0);
    const WaitSetupSoft w = waiting(2, "Benz", 1001, "V1", "b.zip");
    QCOMPARE(addWaitSetupSoft(&w, InstallRoot::waitSetupListPath()), 0);

    // The half files of all three lists are gone once each list has been written, and every name
    // in kept remains.
    QStringList expected = kept + QStringList{ "Setup.xml", "UpdateProfile.xml", "WaitSetup.xml" };
    expected.sort();
    QCOMPARE(QDir(update).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    QVERIFY2(!QFile::exists(qtMadeName), qPrintable(qtMadeName));
}

void TestXmlLists::writeFailsWithoutFolder()
{
    const QList<ProfileSoft> list{ benz() };
    const QString path = m_root->path() + "/Missing/UpdateProfile.xml";
    // The missing folder is not created. The write fails with -1 and leaves no file.
    QCOMPARE(writeUpdateProfileList(&list, path), -1);
    QCOMPARE(writeUpdateProfileList(nullptr, InstallRoot::profilePath()), -1);
    QCOMPARE(writeUpdateProfileList(&list, QString()), -1);
    QVERIFY(!QFile::exists(path));
    // The null-list and empty-path calls did not create the real profile either.
    QVERIFY(!QFile::exists(InstallRoot::profilePath()));
}

void TestXmlLists::unreadableProfileKeptAsideOnWrite_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("keptAside");
    QTest::newRow("damaged") << QByteArray("<profile><soft softId=\"7\">") << true;
    QTest::newRow("foreign root") << QByteArray("<setup/>") << true;
    // A file holding only a newline has nothing worth keeping, so it is written over without an
    // aside copy.
    QTest::newRow("empty file: nothing to keep") << QByteArray("\n") << false;
    QTest::newRow("readable profile is replaced") << QByteArray("<profile/>") << false;
}

void TestXmlLists::unreadableProfileKeptAsideOnWrite()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, keptAside);
    write(InstallRoot::profilePath(), content);
    const QList<ProfileSoft> list{ benz() };
    QCOMPARE(writeUpdateProfileList(&list, InstallRoot::profilePath()), 0);
    QList<ProfileSoft> back;
    QCOMPARE(readUpdateProfileList(&back, InstallRoot::profilePath()), 1);
    const QStringList aside = asideFiles("UpdateProfile.xml");
    // An unreadable old profile leaves exactly one aside copy holding its exact old bytes.
    QCOMPARE(aside.size(), keptAside ? 1 : 0);
    if (keptAside)
        QCOMPARE(read(file(aside.first())), content);
}

void TestXmlLists::setupFirstAddByteExact()
{
    // The first add, with no file present, builds the whole document around the one record.
    QVERIFY(!QFile::exists(InstallRoot::setupListPath()));
    SetupSoft s = setup(12, QStringLiteral("Audi"), 1, 1001, QStringLiteral("V3.10"));
    QCOMPARE(addSetupSoft(&s, InstallRoot::setupListPath()), 0);
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                "<setup>\n"
                                "  <soft softId=\"12\">\n"
                                "    <softName>Audi</softName>\n"
                                "    <softPackageID>PKG</softPackageID>\n"
                                "    <installVersion>V3.10</installVersion>\n"
                                "    <type>1</type>\n"
                                "    <lang>1001</lang>\n"
                                "    <diagVehicleType>1</diagVehicleType>\n"
                                "    <softApplicableArea>2</softApplicableArea>\n"
                                "    <softDescription></softDescription>\n"
                                "  </soft>\n"
                                "</setup>\n";
    QCOMPARE(read(InstallRoot::setupListPath()), expected);
}

// A list whose earlier record holds a character XML can only carry as a
// reference (&#xFFFE;) reads fine; after an add, and after a rewrite of
// the profile, it must still read: the character is left out.
void TestXmlLists::referencedNoncharacterStaysReadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("profile") << "UpdateProfile.xml";
    QTest::newRow("installed") << "Setup.xml";
    QTest::newRow("waiting") << "WaitSetup.xml";
}

void TestXmlLists::referencedNoncharacterStaysReadable()
{
    QFETCH(QString, name);
    const QString root = name == QLatin1String("UpdateProfile.xml") ? "profile"
                         : name == QLatin1String("Setup.xml")       ? "setup"
                                                                     : "waitsetup";
    const QString path = file(name);
    // The softName holds a noncharacter written as a character reference, inside the root that
    // belongs to this row's file.
    write(path, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + root.toUtf8()
                    + ">\n  <soft softId=\"1\">\n    <softName>A&#xFFFE;B</softName>\n  </soft>\n</" + root.toUtf8()
                    + ">\n");
    if (name == QLatin1String("UpdateProfile.xml")) {
        QList<ProfileSoft> list;
        QCOMPARE(readUpdateProfileList(&list, path), 1);
        QCOMPARE(writeUpdateProfileList(&list, path), 0);
        list.clear();
        QCOMPARE(readUpdateProfileList(&list, path), 1);
        // After the read and the rewrite, the name reads back as AB.
        QCOMPARE(FixedText::text(list.first().softName), QStringLiteral("AB"));
    } else if (name == QLatin1String("Setup.xml")) {
        const SetupSoft s = setup(2, "Benz", 1, 1001, "V1");
        QCOMPARE(addSetupSoft(&s, path), 0);
        QList<SetupSoft> list;
        // 2: the old record, whose name reads as AB, and the new one.
        QCOMPARE(readSetupList(&list, path), 2);
        QCOMPARE(FixedText::text(list.first().softName), QStringLiteral("AB"));
    } else {
        const WaitSetupSoft w = waiting(2, "Benz", 1001, "V1", "b.zip");
        QCOMPARE(addWaitSetupSoft(&w, path), 0);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QDomDocument doc;
        // The wait list is checked with a plain DOM parse: it must stay well-formed and hold both
        // soft elements.
        QVERIFY(doc.setContent(&f));
        QCOMPARE(doc.documentElement().elementsByTagName("soft").count(), 2);
    }
    // No write along the way found the list unreadable.
    QVERIFY(asideFiles(name).isEmpty());
}

// Two writers adding at once (threads here, programs in use) keep every
// record: each add reads, changes and writes the list under its lock.
void TestXmlLists::concurrentAddsLoseNothing()
{
    const QString path = InstallRoot::setupListPath();
    const int perWriter = 60;
    std::atomic<int> failures(0);
    // Ids base to base+59 in each thread, so the two writers never replace each other's records.
    auto writer = [&](int base) {
        for (int i = 0; i < perWriter; ++i) {
            const SetupSoft s = setup(base + i, QStringLiteral("Soft%1").arg(base + i), 1, 1001, "V1");
            if (addSetupSoft(&s, path) != 0)
                ++failures;
        }
    };
    QThread* a = QThread::create(writer, 1000);
    QThread* b = QThread::create(writer, 2000);
    a->start();
    b->start();
    // The two threads make 120 adds in all, and each add takes the list's lock, so the generous
    // timeout covers a lot of lock contention.
    QVERIFY(a->wait(120000));
    QVERIFY(b->wait(120000));
    delete a;
    delete b;
    // Every add succeeded, and all 120 records are in the file; a lost update would leave fewer.
    QCOMPARE(failures.load(), 0);
    QList<SetupSoft> list;
    QCOMPARE(readSetupList(&list, path), 2 * perWriter);
    // The .lock file each add creates is removed again once it is done.
    QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
}

namespace {

// Old reading: the document, then one record per soft.
int oldRead(const XmlListFormat& f, const QString& path, size_t size, std::vector<QByteArray>* out) {
    // The reference reader loads the whole DOM and then fills one zeroed record buffer per soft
    // child of the root through readRecord.
    QDomDocument doc; const int rc = XmlListFile::load(f, path, &doc);
    if (rc != XmlListFile::Loaded) return rc;
    for (QDomElement soft = doc.documentElement().firstChildElement("soft"); !soft.isNull(); soft = soft.nextSiblingElement("soft")) {
        QByteArray r(int(size), 0); XmlListFile::readRecord(f, soft, r.data()); out->push_back(r); }
    return 0;
}
// readRecords hands each record to the callback as it is parsed. Records are collected in tmp and
// copied out only on success, so a late failure leaves out empty, as oldRead does.
int newRead(const XmlListFormat& f, const QString& path, size_t size, std::vector<QByteArray>* out) {
    std::vector<QByteArray> tmp;
    const int rc = XmlListFile::readRecords(f, path, size, [&](const void* r) { tmp.push_back(QByteArray(static_cast<const char*>(r), int(size))); });
    if (rc == 0) *out = tmp;
    return rc;
}
// The same collection, taken from XmlListReadAhead, whose records are produced on another thread.
int aheadRead(const XmlListFormat& f, const QString& path, size_t size, std::vector<QByteArray>* out) {
    XmlListReadAhead ahead(f, path, size);
    std::vector<QByteArray> tmp;
    const int rc = ahead.takeRecords([&](const void* r) { tmp.push_back(QByteArray(static_cast<const char*>(r), int(size))); });
    if (rc == 0) *out = tmp;
    return rc;
}
} // namespace

// The record reader takes its records straight from the parser: on plain
// lists, odd but well-formed ones (CDATA, comments, entities refused or
// not, nested elements, other encodings) and thousands of damaged variants it must
// accept, refuse and read exactly what the document reader does. So must
// the read on a thread of its own, whose records travel packed.
void TestXmlLists::recordReaderAgreesWithDocument()
{
    // Each generated document overwrites x.xml and is read by all three readers in both the setup
    // format and the waitsetup format.
    QTemporaryDir dir; const QString path = dir.filePath("x.xml");
    struct F { const XmlListFormat* f; size_t size; const char* root; };
    const F formats[] = { { &setupListFormat(), sizeof(SetupSoft), "setup" }, { &waitSetupListFormat(), sizeof(WaitSetupSoft), "waitsetup" } };
    QList<QByteArray> bases;
    for (const F& fm : formats) {
        const QByteArray r(fm.root);
        // The bases are: a plain list; duplicate attributes with CDATA, comments, nested elements
        // and a PI; internal entities; external, unparsed and parameter entities; Latin-1; a BOM
        // with namespaces and char references; bytes that are invalid UTF-8; white space around
        // CDATA and references; a foreign root; empty and blank files; an empty root; and CRLF
        // line ends.
        bases << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + r + ">\n  <soft softId=\"7\">\n    <softName>Benz &amp; Co &lt;x></softName>\n    <type>1</type>\n    <lang>1001</lang>\n  </soft>\n</" + r + ">\n"
              << "<" + r + "><soft softId=\"1\" softId=\"2\"><softName>a<![CDATA[ <b> ]]>c<!--x-->d<i>e<j>f</j></i></softName><softName>  </softName><lang> 12 </lang><?pi x?></soft><other><soft softId=\"9\"/></other><soft/></" + r + ">"
              << "<!DOCTYPE " + r + " [<!ENTITY e \"E&amp;\"><!ENTITY sp \"  \">]><" + r + "><soft softId=\"3\"><softName>&e;&sp;&e;</softName><type>&#x31;</type><version>&amp;  &amp;</version></soft></" + r + ">"
              << "<!DOCTYPE " + r + " [<!NOTATION n SYSTEM 'n'><!ENTITY x SYSTEM 'x.xml'><!ENTITY u SYSTEM 'u' NDATA n><!ENTITY % p SYSTEM 'p'>%p;<!ATTLIST soft i ENTITY #IMPLIED>]><" + r + "><soft softId=\"3\" i=\"u\"><softName>a&x;b</softName><type>&#x31;</type></soft></" + r + ">"
              << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><" + r + "><soft softId=\"4\"><softName>\xe9t\xe9</softName></soft></" + r + ">"
              << "\xef\xbb\xbf<" + r + " xmlns:a=\"u\"><a:soft softId=\"5\"/><soft a:softId=\"6\" softId=\"x\"><softName>&#xFFFE;&#1;</softName></soft></" + r + ">"
              << "<" + r + "><soft softId=\"8\"><softName>\xff\xfe bad</softName></soft></" + r + ">"
              << "<" + r + ">\n <soft softId=\"2\"> <softName><![CDATA[  ]]></softName> <type> <![CDATA[\t]]>1</type><lang>&#32;<!--c--> </lang><version> &#x9; </version><softPackageID> &amp; </softPackageID></soft> \n</" + r + ">\n  "
              << "<profile/>" << "" << "  \n" << "<" + r + "/>" << "<" + r + "><soft softId='1'>\r\n<softName>a\r\nb</softName></soft></" + r + ">";
    }
    // Fragments for insertion: markup pieces, field names, references and single bytes, so damage
    // lands near real syntax.
    const char* tokens[] = { "<", ">", "/", "&amp;", "&", ";", "\"", "'", " ", "\n", "soft", "softName", "softId=\"1\"", "<![CDATA[", "]]>", "<!--", "-->", "&#x41;", "&#0;", "\xc3", "\xa9", "=", "<?", "?>", "<!DOCTYPE x>", "lang", "type", "1", "-" };
    // The fixed seed 7 produces the same 4000 documents on every run.
    QRandomGenerator rng(7);
    long cases = 0, mism = 0, withRecords = 0;
    const long total = 4000;
    for (long i = 0; i < total; ++i) {
        QByteArray doc = bases.at(rng.bounded(bases.size()));
        // Case 0 is always an unchanged base. The others get 0 to 3 mutations.
        const int muts = i == 0 ? 0 : rng.bounded(0, 4);
        for (int m = 0; m < muts; ++m) {
            // pos may equal the size, so an insertion can append at the end.
            const int pos = doc.isEmpty() ? 0 : rng.bounded(doc.size() + 1);
            const int kind = rng.bounded(3);
            // The mutations are: insert a token, remove 1 to 3 bytes, or overwrite one byte with
            // any value. The last two skip a position at the end.
            if (kind == 0) doc.insert(pos, tokens[rng.bounded(int(sizeof tokens / sizeof *tokens))]);
            else if (kind == 1 && pos < doc.size()) doc.remove(pos, rng.bounded(1, 4));
            else if (pos < doc.size()) doc[pos] = char(rng.bounded(256));
        }
        QFile f(path); f.open(QIODevice::WriteOnly | QIODevice::Truncate); f.write(doc); f.close();
        for (const F& fm : formats) {
            std::vector<QByteArray> a, b;
            std::vector<QByteArray> c;
            const int ra = oldRead(*fm.f, path, fm.size, &a), rb = newRead(*fm.f, path, fm.size, &b);
            const int rc = aheadRead(*fm.f, path, fm.size, &c);
            // withRecords counts documents the reference reader accepted with at least one record.
            ++cases; if (ra == 0 && !a.empty()) ++withRecords;
            // Only the first nine mismatches are printed, while mism counts all of them.
            if (ra != rb || a != b) { if (++mism < 10) qWarning() << "old" << ra << a.size() << "new" << rb << b.size() << doc; }
            if (rb != rc || b != c) { if (++mism < 10) qWarning() << "new" << rb << b.size() << "ahead" << rc << c.size() << doc; }
        }
    }
    QCOMPARE(mism, 0L);
    // More than 100 read documents are required, so the agreement is not only about refusals.
    QVERIFY(withRecords > 100);
}

void TestXmlLists::boundRows()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<QByteArray>("dtd"); // the internal subset
    QTest::addColumn<QByteArray>("name"); // softName's content
    QTest::addColumn<bool>("refused");
    QByteArray attributes;
    // MaxDeclarations attribute-list declarations are exactly at the bound; the next row adds one
    // notation to pass it.
    for (int i = 0; i < BoundedXml::MaxDeclarations; ++i)
        attributes += "<!ATTLIST soft a" + QByteArray::number(i) + " CDATA #IMPLIED>";
    QTest::newRow("at the bound") << BoundedXml::MaxDepth << QByteArray() << QByteArray("Old") << false;
    QTest::newRow("one level more") << BoundedXml::MaxDepth + 1 << QByteArray() << QByteArray("Old") << true;
    // 100000 levels, far beyond MaxDepth.
    QTest::newRow("100 000 levels") << 100000 << QByteArray() << QByteArray("Old") << true;
    QTest::newRow("declarations at the bound") << 2 << attributes << QByteArray("Old") << false;
    QTest::newRow("one declaration more")
        << 2 << attributes + "<!NOTATION n SYSTEM \"n\">" << QByteArray("Old") << true;
    // Fully expanded, the name would be 2000 × 10000 = 20000000 bytes.
    QTest::newRow("a large entity referenced many times")
        << 2 << "<!ENTITY a \"" + QByteArray(10000, 'A') + "\">" << QByteArray("&a;").repeated(2000) << true;
}

// A list of the row's DTD, whose record has the row's softName, holding
// elements the row's levels deep.
QByteArray TestXmlLists::boundedList(const QByteArray& root)
{
    // QFETCH works here because the helper is only called from data-driven slots, and it reads the
    // current row.
    QFETCH(int, levels);
    QFETCH(QByteArray, dtd);
    QFETCH(QByteArray, name);
    QByteArray content = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    if (!dtd.isEmpty())
        content += "<!DOCTYPE " + root + " [" + dtd + "]>";
    content += "<" + root + "><soft softId=\"4\"><softName>" + name + "</softName><type>1</type><lang>1001</lang></soft>";
    // levels - 1 nested <n> under the root, so together with the root the chain is levels elements
    // deep.
    for (int i = 1; i < levels; ++i)
        content += "<n>";
    for (int i = 1; i < levels; ++i)
        content += "</n>";
    return content + "</" + root + ">\n";
}

// After a write: a refused list lies aside unchanged, a read one was
// written over; no lock is left behind.
void TestXmlLists::checkKeptAside(const QString& name, const QByteArray& content, bool refused)
{
    const QStringList aside = asideFiles(name);
    QCOMPARE(aside.size(), refused ? 1 : 0);
    if (refused)
        QCOMPARE(read(file(aside.first())), content);
    // The add's lock file is gone whether or not the list was refused.
    QVERIFY(!QFile::exists(file(name) + ".lock"));
}

// A list nesting deeper than any real one, declaring more than the bound
// or an entity of its own is unreadable to every reader (the document, the
// record reader, the read ahead): refused before the parser's recursion
// runs out of stack (100 000 levels crashed the add and left "<list>.lock"
// behind) or an entity's copies fill the memory. A write keeps it aside as
// any unreadable list.
void TestXmlLists::boundedProfileKeptAside()
{
    QFETCH(bool, refused);
    const QString path = file("UpdateProfile.xml");
    const QByteArray content = boundedList("profile");
    write(path, content);
    // A refused list gives -1 from every reader; an accepted one gives its single record.
    const int readable = refused ? -1 : 1;
    QList<ProfileSoft> list;
    QCOMPARE(readUpdateProfileList(&list, path), readable);
    QList<ProfileSoft> taken;
    QCOMPARE(UpdateProfileReadAhead(path).readInto(&taken), readable);
    QCOMPARE(taken.size(), refused ? 0 : 1);
    // Reading never changes the file.
    QCOMPARE(read(path), content);

    // A whole new list in either case.
    const QList<ProfileSoft> mine{ benz() };
    QCOMPARE(writeUpdateProfileList(&mine, path), 0);
    QList<ProfileSoft> back;
    QCOMPARE(readUpdateProfileList(&back, path), 1);
    checkKeptAside("UpdateProfile.xml", content, refused);
}

void TestXmlLists::boundedSetupListKeptAside()
{
    QFETCH(bool, refused);
    const QString path = file("Setup.xml");
    const QByteArray content = boundedList("setup");
    write(path, content);
    const int readable = refused ? -1 : 1;
    QList<SetupSoft> list;
    QCOMPARE(readSetupList(&list, path), readable);
    XmlListReadAhead reader(setupListFormat(), path, sizeof(SetupSoft));
    QList<SetupSoft> taken;
    // takeList drains the read ahead into the list and follows the same return rule as the direct
    // read.
    QCOMPARE(XmlListFile::takeList(&reader, &taken, XmlListFile::CannotOpen, false), readable);
    QCOMPARE(read(path), content);

    // The record added to a readable list, else to a new one.
    const SetupSoft s = setup(12, "Audi", 1, 1001, "V3.10");
    QCOMPARE(addSetupSoft(&s, path), 0);
    QList<SetupSoft> back;
    // An add to a refused list starts a new document with 1 record; on a readable list it joins
    // the existing record, making 2.
    QCOMPARE(readSetupList(&back, path), refused ? 1 : 2);
    checkKeptAside("Setup.xml", content, refused);
}

void TestXmlLists::boundedWaitListKeptAside()
{
    QFETCH(bool, refused);
    const QString path = file("WaitSetup.xml");
    const QByteArray content = boundedList("waitsetup");
    write(path, content);
    const int readable = refused ? -1 : 1;
    QList<WaitSetupSoft> list;
    QCOMPARE(XmlListFile::readList(waitSetupListFormat(), &list, path, XmlListFile::CannotOpen, false), readable);
    XmlListReadAhead reader(waitSetupListFormat(), path, sizeof(WaitSetupSoft));
    QList<WaitSetupSoft> taken;
    QCOMPARE(XmlListFile::takeList(&reader, &taken, XmlListFile::CannotOpen, false), readable);
    QCOMPARE(read(path), content);

    const WaitSetupSoft w = waiting(12, "Audi", 1001, "V3.10", "/tmp/a.zip");
    QCOMPARE(addWaitSetupSoft(&w, path), 0);
    QList<WaitSetupSoft> back;
    QCOMPARE(XmlListFile::readList(waitSetupListFormat(), &back, path, XmlListFile::CannotOpen, false),
             refused ? 1 : 2);
    checkKeptAside("WaitSetup.xml", content, refused);
}

void TestXmlLists::listThatIsNoFileRefused_data()
{
    QTest::addColumn<bool>("linked");
    QTest::newRow("FIFO") << false;
    QTest::newRow("link to a FIFO") << true;
}

// A FIFO in a list's place held every reader for ever, waiting for a
// writer. It is no list: each reader refuses it as a file it cannot open,
// without waiting, and a write keeps it aside.
void TestXmlLists::listThatIsNoFileRefused()
{
    QFETCH(bool, linked);
    const QString path = file("Setup.xml");
    const QString fifo = linked ? file("pipe") : path;
    // Opening a FIFO for reading would block until a writer appears, so the readers below must
    // refuse it without opening it that way.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    if (linked)
        QVERIFY(QFile::link(fifo, path));

    QList<SetupSoft> list;
    QCOMPARE(XmlListFile::readList(setupListFormat(), &list, path, XmlListFile::CannotOpen, false),
             XmlListFile::CannotOpen);
    XmlListReadAhead reader(setupListFormat(), path, sizeof(SetupSoft));
    QCOMPARE(XmlListFile::takeList(&reader, &list, XmlListFile::CannotOpen, false), XmlListFile::CannotOpen);
    QCOMPARE(XmlListFile::load(setupListFormat(), path, nullptr), XmlListFile::CannotOpen);

    const SetupSoft s = setup(12, "Audi", 1, 1001, "V3.10");
    QCOMPARE(addSetupSoft(&s, path), 0);
    QCOMPARE(readSetupList(&list, path), 1);
    // QDir::System is needed to list a FIFO or a link to one under the aside name.
    const QStringList aside = QDir(m_root->path() + "/Update").entryList({ "Setup.xml.unreadable-*" }, QDir::System);
    QCOMPARE(aside.size(), 1);
    struct stat st;
    // stat follows links, so in either row the aside entry resolves to a FIFO.
    QCOMPARE(::stat(QFile::encodeName(file(aside.first())).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
}

void TestXmlLists::setupAddOrReplace()
{
    const QString path = InstallRoot::setupListPath();
    const QList<SetupSoft> adds{
        setup(1, "Audi", 1, 1001, "V1"),
        setup(2, "Benz", 1, 1001, "V1"),
        setup(1, "Audi", 1, 1002, "V1"), // other language: beside
        setup(1, "audi", 1, 1001, "V1"), // other case: another software
        setup(1, "Audi", 1, 1001, "V2"), // newer version: replaces, goes last
    };
    for (const SetupSoft& s : adds)
        QCOMPARE(addSetupSoft(&s, path), 0);
    QList<SetupSoft> list;
    // 4 records: the V2 Audi replaced the first 1001 Audi and was appended last. Matching uses id,
    // the name with its case, and the language; the version does not count.
    QCOMPARE(readSetupList(&list, path), 4);
    QCOMPARE(setupSummary(list), QStringList({ "2|Benz|1|1001|V1", "1|Audi|1|1002|V1", "1|audi|1|1001|V1",
                                               "1|Audi|1|1001|V2" }));

    // Every matching record goes, a record without a key element stays, and
    // foreign children are kept in place.
    write(path, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup>"
                "<soft softId=\"5\"><softName>X</softName><type>1</type><lang>7</lang></soft>"
                "<note>kept</note>"
                "<soft softId=\"5\"><softName>X</softName><type>1</type><lang>9</lang><lang>7</lang></soft>"
                "<soft softId=\"5\"><softName>X</softName><type>1</type></soft>"
                "</setup>\n");
    // Records 1 and 3 both match, because the third reads lang 7 with the last element winning.
    // The record with no lang stays, and the new record goes after <note>.
    SetupSoft x = setup(5, "X", 1, 7, "V9");
    QCOMPARE(addSetupSoft(&x, path), 0);
    const QByteArray doc = read(path);
    QCOMPARE(doc.count("<soft "), 2);
    QVERIFY(doc.contains("<note>kept</note>"));
    // The note stays before every remaining soft.
    QVERIFY(doc.indexOf("<note>") < doc.indexOf("<soft "));
    list.clear();
    QCOMPARE(readSetupList(&list, path), 2);
    // The kept record reads lang 0 and an empty version.
    QCOMPARE(setupSummary(list), QStringList({ "5|X|1|0|", "5|X|1|7|V9" }));
    QVERIFY(asideFiles("Setup.xml").isEmpty());
}

void TestXmlLists::setupReadSkipsZeroIdAndCodes()
{
    const QString path = InstallRoot::setupListPath();
    QList<SetupSoft> list{ setup(9, "Keep", 1, 1, "V1") };
    // A missing file gives -1 and leaves the list's one record alone.
    QCOMPARE(readSetupList(&list, path), -1); // missing file
    QCOMPARE(list.size(), 1);

    SetupSoft zero = setup(0, "Zero", 1, 1001, "V1");
    SetupSoft one = setup(3, "One", 2, 1001, "V1");
    QCOMPARE(addSetupSoft(&zero, path), 0);
    QCOMPARE(addSetupSoft(&one, path), 0);
    QVERIFY(read(path).contains("<softName>Zero</softName>"));
    list.clear();
    // The id-0 record is written but skipped on reading, so only one record is counted.
    QCOMPARE(readSetupList(&list, path), 1);
    QCOMPARE(setupSummary(list), QStringList{ "3|One|2|1001|V1" });

    QCOMPARE(readSetupList(nullptr, path), -1);
    QCOMPARE(readSetupList(&list, QString()), -1);
    // Wrong root and garbage both give -1, and the list still holds one record.
    write(path, "<profile/>");
    QCOMPARE(readSetupList(&list, path), -1);
    write(path, "garbage");
    QCOMPARE(readSetupList(&list, path), -1);
    QCOMPARE(list.size(), 1);
}

void TestXmlLists::setupDamagedFileKeptAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("keptAside");
    QTest::newRow("damaged") << QByteArray("<setup><soft softId=\"1\"><softName>A</soft") << true;
    QTest::newRow("foreign root") << QByteArray("<?xml version=\"1.0\"?>\n<profile/>\n") << true;
    // An empty file is written over without an aside copy.
    QTest::newRow("empty file") << QByteArray() << false;
}

void TestXmlLists::setupDamagedFileKeptAside()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, keptAside);
    write(InstallRoot::setupListPath(), content);
    SetupSoft s = setup(12, QStringLiteral("Audi"), 1, 1001, QStringLiteral("V3.10"));
    QCOMPARE(addSetupSoft(&s, InstallRoot::setupListPath()), 0);

    // A fresh document with only the new record.
    QList<SetupSoft> list;
    QCOMPARE(readSetupList(&list, InstallRoot::setupListPath()), 1);
    // The new document starts with the declaration and the setup root.
    QVERIFY(read(InstallRoot::setupListPath()).startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup>\n"));

    const QStringList aside = asideFiles("Setup.xml");
    QCOMPARE(aside.size(), keptAside ? 1 : 0);
    if (keptAside)
        QCOMPARE(read(file(aside.first())), content);
}

void TestXmlLists::setupAddFailures()
{
    SetupSoft s = setup(1, "A", 1, 1, "V1");
    QCOMPARE(addSetupSoft(nullptr, InstallRoot::setupListPath()), -1);
    QCOMPARE(addSetupSoft(&s, QString()), -1);
    // A folder that doesn't exist is not created, and the add fails.
    QCOMPARE(addSetupSoft(&s, m_root->path() + "/NoFolder/Setup.xml"), -1);
}

void TestXmlLists::setupAddRefusedKeepsContent()
{
    // A list whose folder refuses the write keeps its content.
    TAVRO_RUN_UNPRIVILEGED();
    SetupSoft s = setup(1, "A", 1, 1, "V1");
    QCOMPARE(addSetupSoft(&s, InstallRoot::setupListPath()), 0);
    const QByteArray before = read(InstallRoot::setupListPath());
    // With the folder readable and enterable but not writable, the add must fail.
    QVERIFY(QFile::setPermissions(InstallRoot::updateFolder(), QFile::ReadOwner | QFile::ExeOwner));
    SetupSoft t = setup(2, "B", 1, 1, "V1");
    const int result = addSetupSoft(&t, InstallRoot::setupListPath());
    // Write permission is restored before the checks, so cleanup can delete the folder even if a
    // check fails.
    QFile::setPermissions(InstallRoot::updateFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(result, -1);
    QCOMPARE(read(InstallRoot::setupListPath()), before);
}

void TestXmlLists::addWritesEmptyElementsInFullForm()
{
    // Every element under a child of the root that reads back without
    // content is written with both tags, in each record and foreign child
    // alike, and a second write gives the same bytes.
    const QString path = InstallRoot::setupListPath();
    // The input mixes short empty forms, a blank description, a comment and a foreign note with
    // nested children.
    write(path, "<?xml version=\"1.0\"?>\n<setup>"
                "<soft softId=\"1\"><softName>A</softName><softPackageID/><type>1</type><lang>1</lang>"
                "<softDescription>   </softDescription></soft>"
                "<!-- kept --><note><inner/><deeper><x/></deeper></note>"
                "<soft softId=\"2\"><softName>B</softName><installVersion></installVersion></soft>"
                "</setup>\n");
    SetupSoft c = setup(3, "C", 1, 1, "V1");
    // Only elements directly under a root child get both tags: softPackageID and inner do, while
    // x, one level further down, keeps its short form. The blank description is written empty.
    QCOMPARE(addSetupSoft(&c, path), 0);
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                "<setup>\n"
                                "  <soft softId=\"1\">\n"
                                "    <softName>A</softName>\n"
                                "    <softPackageID></softPackageID>\n"
                                "    <type>1</type>\n"
                                "    <lang>1</lang>\n"
                                "    <softDescription></softDescription>\n"
                                "  </soft>\n"
                                "  <!-- kept -->\n"
                                "  <note>\n"
                                "    <inner></inner>\n"
                                "    <deeper>\n"
                                "      <x/>\n"
                                "    </deeper>\n"
                                "  </note>\n"
                                "  <soft softId=\"2\">\n"
                                "    <softName>B</softName>\n"
                                "    <installVersion></installVersion>\n"
                                "  </soft>\n"
                                "  <soft softId=\"3\">\n"
                                "    <softName>C</softName>\n"
                                "    <softPackageID>PKG</softPackageID>\n"
                                "    <installVersion>V1</installVersion>\n"
                                "    <type>1</type>\n"
                                "    <lang>1</lang>\n"
                                "    <diagVehicleType>1</diagVehicleType>\n"
                                "    <softApplicableArea>2</softApplicableArea>\n"
                                "    <softDescription></softDescription>\n"
                                "  </soft>\n"
                                "</setup>\n";
    QCOMPARE(read(path), expected);
    // Adding the same record again replaces it at the end, so the bytes are identical.
    QCOMPARE(addSetupSoft(&c, path), 0);
    QCOMPARE(read(path), expected);
}

void TestXmlLists::emptyLockLeftByKilledWriterDoesNotBlock()
{
    // A writer killed between making its lock file and writing its name into
    // it leaves an empty lock that nobody holds; the next add goes on at once
    // instead of waiting out a stale time (30 s, twice the bound below).
    QVERIFY(QDir().mkpath(InstallRoot::updateFolder()));
    // An empty lock file, as a killed writer leaves it.
    write(InstallRoot::setupListPath() + ".lock", QByteArray());
    std::atomic<int> rc(1);
    QScopedPointer<QThread> adder(QThread::create([&rc] {
        SetupSoft s = setup(1, "A", 1, 1001, "V1");
        rc = addSetupSoft(&s, InstallRoot::setupListPath());
    }));
    adder->start();
    // The add must finish within 15 s; the longer wait below only joins the thread.
    QTRY_VERIFY_WITH_TIMEOUT(adder->isFinished(), 15000);
    QVERIFY(adder->wait(60000));
    QCOMPARE(rc.load(), 0);
    QList<SetupSoft> list;
    QCOMPARE(readSetupList(&list, InstallRoot::setupListPath()), 1);
    // The lock file taken over from the killed writer is removed when the add is done.
    QVERIFY(!QFile::exists(InstallRoot::setupListPath() + ".lock"));
}

void TestXmlLists::waitSetupByteExact()
{
    WaitSetupSoft w = waiting(4, QStringLiteral("Ford"), 1002, QStringLiteral("V1.5"), QStringLiteral("/r/Update/4.zip"));
    QCOMPARE(addWaitSetupSoft(&w, InstallRoot::waitSetupListPath()), 0);
    // The field order differs from Setup.xml: versionDetailId and version come first, then lang
    // before type, then the two paths.
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                "<waitsetup>\n"
                                "  <soft softId=\"4\">\n"
                                "    <softName>Ford</softName>\n"
                                "    <softPackageID>PKG</softPackageID>\n"
                                "    <versionDetailId>55</versionDetailId>\n"
                                "    <version>V1.5</version>\n"
                                "    <lang>1002</lang>\n"
                                "    <type>1</type>\n"
                                "    <srcPath>/r/Update/4.zip</srcPath>\n"
                                "    <installPath>/media/usb</installPath>\n"
                                "    <diagVehicleType>2</diagVehicleType>\n"
                                "    <softApplicableArea>1</softApplicableArea>\n"
                                "    <softDescription></softDescription>\n"
                                "  </soft>\n"
                                "</waitsetup>\n";
    QCOMPARE(read(InstallRoot::waitSetupListPath()), expected);
    // A null record and an empty path give -1.
    QCOMPARE(addWaitSetupSoft(nullptr, InstallRoot::waitSetupListPath()), -1);
    QCOMPARE(addWaitSetupSoft(&w, QString()), -1);
}

void TestXmlLists::waitSetupKeys()
{
    const QString path = InstallRoot::waitSetupListPath();
    const QList<WaitSetupSoft> adds{
        waiting(4, "Ford", 1001, "V1.5", "/a"),
        waiting(4, "Ford", 1001, "V1.6", "/b"), // another version: beside
        waiting(4, "Ford", 1002, "V1.5", "/c"), // another language: beside
        waiting(4, "Ford", 1001, "V1.5", "/d"), // same again: replaces, goes last
    };
    for (const WaitSetupSoft& w : adds)
        QCOMPARE(addWaitSetupSoft(&w, path), 0);
    // 3 records: /a was replaced by /d, while /b (another version) and /c (another language) sit
    // beside it.
    const QByteArray doc = read(path);
    QCOMPARE(doc.count("<soft "), 3);
    const int b = doc.indexOf("<srcPath>/b</srcPath>");
    const int c = doc.indexOf("<srcPath>/c</srcPath>");
    const int d = doc.indexOf("<srcPath>/d</srcPath>");
    // The order is b, c, d, because the replacement is appended after the records that were
    // already there.
    QVERIFY(b > 0 && c > b && d > c);
    QVERIFY(!doc.contains("<srcPath>/a</srcPath>"));
}

QTEST_GUILESS_MAIN(TestXmlLists)
#include "tst_xmllists.moc"
