/*
 * Tests the zip extraction layer through its C-style interface. Archives are built with minizip's
 * writer from Entry descriptions and sometimes patched byte by byte. They are then opened from a
 * file, from memory or from a descriptor. Entries are counted, described, found and extracted to
 * files, descriptors or memory, and each test checks result codes, names, contents, modes and
 * times. init clears root/target before every test. extractAll repeats the installer's order of
 * calls: open, set target, count with index -1, then describe and extract each entry.
 * zipLastResult keeps the last result, so several tests reset it before a call to prove that call
 * set it.
 */
#include "downloadfixture.h"
#include "machineskip.h"
#include "safepathwalker.h"
#include "zipextract.h"

#include <QtTest>

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>

#include <zip.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// One entry of an archive built for a test.
struct Entry
{
    QByteArray name;                  // raw bytes as stored
    QByteArray data;
    int method = Z_DEFLATED;          // 0 = stored
    uLong versionMadeBy = 20;         // host in the high byte (0 = MS-DOS, 3 = Unix)
    uLong externalAttributes = 0;
    uLong flags = 0;                  // general purpose bits (0x800 = UTF-8 name)
    const char* password = nullptr;
    QByteArray localExtra;
    tm_zip date = { 0, 30, 12, 15, 5, 2020 }; // 2020-06-15 12:30:00 local

    // Every other field keeps its default: deflated, made on MS-DOS with no attributes, no flags,
    // no password, no extra field, and a fixed date.
    Entry(const QByteArray& n, const QByteArray& d) : name(n), data(d) {}
};

Q_DECLARE_METATYPE(QList<Entry>)

class TestZipExtract : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function. Removing root takes with it both the target and anything an
    // earlier test let escape into root.
    void init();

    void entryCountAndInfo();
    void sanitisedNames();
    void traversalStaysInside_data();
    void traversalStaysInside();
    void callerPathCannotEscape();
    void symbolicLinksRefused();
    void linkInsideTargetRefused();
    void namesGbkAndUtf8();
    void foldersAndChains();
    void largeEntryStreams();

    void damagedEntries_data();
    void damagedEntries();
    void encryptedEntry();
    void openFailures_data();
    void openFailures();
    void emptyArchive();
    void declaredCountBeyondTheDirectory_data();
    void declaredCountBeyondTheDirectory();

    void readOnlyAttribute_data();
    void readOnlyAttribute();
    void dosTime();
    void extendedTimes_data();
    void extendedTimes();

    void findItem();
    void memoryPieces();
    void handleSourceAndTarget();
    void fullTargetIsNamed();
    void badHandlesAndArguments();
    void resultMessages();

private:
    QString build(const QList<Entry>& entries, const QString& name = QStringLiteral("test.zip"));
    // The target is nested two levels deep, so an escape by one or two ".." segments would land
    // inside m_dir, where traversalStaysInside can see it.
    QString target() const { return m_dir.filePath("root/target"); }
    QStringList leftovers(const QString& folder) const;

    QTemporaryDir m_dir;
};

// Returns a marker for a file that cannot be read, so a missing file never compares equal to an
// empty one.
static QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A fixed seed gives the same bytes on every run. Each byte is the low 8 bits of one 32-bit draw.
static QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    for (int i = 0; i < size; ++i)
        b[i] = char(rng.generate() & 0xff);
    return b;
}

// Little-endian patch of the local and central record of the first entry.
static void patch32(QByteArray& zip, int localOffset, int centralOffset, quint32 value)
{
    // The central directory is found by its signature. value is written little-endian at the local
    // offset and at the matching central offset, for example 0x12345678 as 78 56 34 12. In the
    // local header, offsets 14, 18 and 22 hold CRC, compressed size and uncompressed size. In the
    // central record they sit at 16, 20 and 24.
    const int central = zip.indexOf(QByteArray("PK\x01\x02", 4));
    // In a void function QVERIFY returns only from patch32.
    QVERIFY(central > 0);
    for (int at : { localOffset, central + centralOffset }) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char((value >> (8 * i)) & 0xff);
    }
}

// Reads four bytes little-endian, from the high byte down. Bytes 78 56 34 12 give 0x12345678.
static quint32 read32(const QByteArray& zip, int at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uchar(zip.at(at + i));
    return v;
}

// Builds an extended timestamp block: "UT", a two-byte little-endian size, the flags byte, then
// four little-endian bytes per time. Three times give size 13. sizeOverride makes the declared
// size differ from the bytes present.
static QByteArray utExtra(quint8 flags, const QList<qint32>& times, int sizeOverride = -1)
{
    QByteArray data;
    data.append(char(flags));
    for (qint32 t : times) {
        for (int i = 0; i < 4; ++i)
            data.append(char((quint32(t) >> (8 * i)) & 0xff));
    }
    const int size = sizeOverride >= 0 ? sizeOverride : data.size();
    QByteArray block("UT");
    block.append(char(size & 0xff)).append(char(size >> 8));
    return block + data;
}

void TestZipExtract::init()
{
    QVERIFY(m_dir.isValid());
    QDir(m_dir.filePath("root")).removeRecursively();
    QVERIFY(QDir().mkpath(target()));
}

// Any old file is removed first, so each call builds a fresh archive.
QString TestZipExtract::build(const QList<Entry>& entries, const QString& name)
{
    const QString path = m_dir.filePath(name);
    QFile::remove(path);
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zf)
        qFatal("zipOpen64 failed");
    for (const Entry& e : entries) {
        zip_fileinfo zi;
        // Zeroes the date and attribute fields not set here.
        memset(&zi, 0, sizeof zi);
        zi.tmz_date = e.date;
        zi.external_fa = e.externalAttributes;
        // The CRC is computed ahead and passed as the writer's crcForCrypting argument, which
        // encryption needs.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()), uInt(e.data.size()));
        // Stored entries get level 0. Deflated entries use the default level with raw deflate
        // (-MAX_WBITS). versionMadeBy and flags are stored as given, which is how the tests set
        // the host, the attribute style and the UTF-8 bit.
        int rc = zipOpenNewFileInZip4_64(zf, e.name.constData(), &zi,
                                         e.localExtra.isEmpty() ? nullptr : e.localExtra.constData(),
                                         uInt(e.localExtra.size()), nullptr, 0, nullptr, e.method,
                                         e.method ? Z_DEFAULT_COMPRESSION : 0, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                         Z_DEFAULT_STRATEGY, e.password, crc, e.versionMadeBy, e.flags, 0);
        if (rc != ZIP_OK)
            qFatal("zipOpenNewFileInZip4_64 failed");
        // Empty data skips the write, so the entry holds zero bytes.
        if (!e.data.isEmpty() && zipWriteInFileInZip(zf, e.data.constData(), unsigned(e.data.size())) != ZIP_OK)
            qFatal("zipWriteInFileInZip failed");
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
    return path;
}

// Searches recursively, hidden entries included, for half files left from extraction.
QStringList TestZipExtract::leftovers(const QString& folder) const
{
    QStringList found;
    QDirIterator it(folder, QStringList(".tavro-unzip-*"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// The installation's sequence: count, then describe and extract each entry.
static quint32 extractAll(const QString& archive, const QString& folder, QStringList* names = nullptr)
{
    // On a failed open the result is only in zipLastResult.
    ZipHandle* h = zipOpenArchiveFromFile(archive, nullptr);
    if (!h)
        return zipLastResult;
    quint32 rc = zipSetTargetDir(h, folder);
    ZipEntryInfo info;
    if (rc == ZipOk)
        rc = zipItemInfo(h, -1, &info);
    const int n = info.index;
    // The loop stops at the first result other than ZipOk, so entries after a refused or damaged
    // one are not extracted.
    for (int i = 0; rc == ZipOk && i < n; ++i) {
        rc = zipItemInfo(h, i, &info);
        if (rc == ZipOk) {
            if (names)
                names->append(info.name);
            // Each entry is extracted under its reduced name, relative to the target.
            rc = zipExtractItemToFile(h, i, info.name);
        }
    }
    zipCloseArchive(h);
    return rc;
}

void TestZipExtract::entryCountAndInfo()
{
    const QString zip = build({ Entry("a.txt", "alpha"), Entry("dir/b.txt", QByteArray(1000, 'b')),
                                Entry("c.bin", "") });
    ZipHandle* h = zipOpenArchiveFromFile(zip, nullptr);
    QVERIFY(h);
    ZipEntryInfo info;
    // Asking for the count leaves the name empty and the size zero.
    QCOMPARE(zipItemInfo(h, -1, &info), quint32(ZipOk));
    QCOMPARE(info.index, 3);
    QVERIFY(info.name.isEmpty());
    QCOMPARE(info.uncompressedSize, quint64(0));

    // Backwards and forwards, and the same entry twice.
    for (int i : { 2, 0, 1, 1, 2 }) {
        QCOMPARE(zipItemInfo(h, i, &info), quint32(ZipOk));
        QCOMPARE(info.index, i);
    }
    QCOMPARE(info.name, QString("c.bin"));
    QCOMPARE(zipItemInfo(h, 1, &info), quint32(ZipOk));
    QCOMPARE(info.name, QString("dir/b.txt"));
    QCOMPARE(info.uncompressedSize, quint64(1000));
    QVERIFY(info.compressedSize < 1000);
    // Index 3 equals the count, so it is out of range. -2 is below the count request. Both are
    // rejected, and zipLastResult records it.
    QCOMPARE(zipItemInfo(h, 3, &info), quint32(ZipBadArguments));
    QCOMPARE(zipItemInfo(h, -2, &info), quint32(ZipBadArguments));
    QCOMPARE(zipLastResult.load(), quint32(ZipBadArguments));
    QCOMPARE(zipCloseArchive(h), quint32(ZipOk));

    QCOMPARE(extractAll(zip, target()), quint32(ZipOk));
    QCOMPARE(readAll(target() + "/a.txt"), QByteArray("alpha"));
    QCOMPARE(readAll(target() + "/dir/b.txt"), QByteArray(1000, 'b'));
    QCOMPARE(readAll(target() + "/c.bin"), QByteArray());
}

// Entries are described by their reduced names (the reduction itself is
// tested with SafePathWalker).
void TestZipExtract::sanitisedNames()
{
    // Drive, absolute, inner "..", backslash ".." and plain names.
    const QList<QByteArray> stored = { "C:\\data\\a.txt", "/x/y.txt", "a/b/../c/d.txt", "..\\..\\evil.txt",
                                       "dir/file.txt" };
    QList<Entry> entries;
    for (const QByteArray& name : stored)
        entries.append(Entry(name, "x"));
    ZipHandle* h = zipOpenArchiveFromFile(build(entries), nullptr);
    QVERIFY(h);
    for (int i = 0; i < stored.size(); ++i) {
        ZipEntryInfo info;
        QCOMPARE(zipItemInfo(h, i, &info), quint32(ZipOk));
        QCOMPARE(info.name, SafePathWalker::sanitiseName(QString::fromUtf8(stored[i])));
    }
    zipCloseArchive(h);
}

// Whatever an entry is called, the file lands inside the target or nowhere.
void TestZipExtract::traversalStaysInside_data()
{
    QTest::addColumn<QByteArray>("stored");
    // landsAt is the relative path where the payload must appear.
    QTest::addColumn<QString>("landsAt"); // relative to the target; empty: refused
    QTest::newRow("dot-dot") << QByteArray("../escape.txt") << "escape.txt";
    QTest::newRow("deep dot-dot") << QByteArray("a/../../../escape.txt") << "escape.txt";
    QTest::newRow("backslash dot-dot") << QByteArray("..\\..\\escape.txt") << "escape.txt";
    QTest::newRow("absolute") << QByteArray("/tavro_zip_escape_probe.txt") << "tavro_zip_escape_probe.txt";
    QTest::newRow("drive") << QByteArray("C:\\escape.txt") << "escape.txt";
    QTest::newRow("drive slash") << QByteArray("D:/x/escape.txt") << "x/escape.txt";
    QTest::newRow("unc") << QByteArray("\\\\host\\share\\escape.txt") << "host/share/escape.txt";
    QTest::newRow("dot segments") << QByteArray("./a/./escape.txt") << "a/escape.txt";
    // A name that reduces to nothing is refused, not extracted.
    QTest::newRow("bare dot-dot") << QByteArray("..") << "";
}

void TestZipExtract::traversalStaysInside()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, landsAt);
    const QString zip = build({ Entry(stored, "payload") });
    const quint32 rc = extractAll(zip, target());
    if (landsAt.isEmpty()) {
        QCOMPARE(rc, quint32(ZipRefused));
    } else {
        QCOMPARE(rc, quint32(ZipOk));
        QCOMPARE(readAll(target() + "/" + landsAt), QByteArray("payload"));
    }
    // Nothing above the target.
    QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        QVERIFY2(f.startsWith(target() + "/") || f.endsWith(".zip"), qPrintable(f));
    }
    // The absolute and current-folder probes catch escapes outside m_dir.
    QVERIFY(!QFileInfo::exists("/tavro_zip_escape_probe.txt"));
    QVERIFY(!QFileInfo::exists(QDir::current().filePath("escape.txt")));
}

// A caller that hands over a raw relative path gets it checked too.
void TestZipExtract::callerPathCannotEscape()
{
    const QString zip = build({ Entry("f.txt", "payload") });
    ZipHandle* h = zipOpenArchiveFromFile(zip, nullptr);
    QVERIFY(h);
    QCOMPARE(zipSetTargetDir(h, target()), quint32(ZipOk));
    // Relative paths passed by the caller are checked against the target like stored names are.
    for (const QString& p : { QString("../f.txt"), QString("a/../../f.txt"), QString("..\\f.txt"), QString("..") })
        QCOMPARE(zipExtractItemToFile(h, 0, p), quint32(ZipRefused));
    QVERIFY(!QFileInfo::exists(m_dir.filePath("root/f.txt")));
    // An absolute path is the caller's own choice.
    QCOMPARE(zipExtractItemToFile(h, 0, m_dir.filePath("root/chosen/f.txt")), quint32(ZipOk));
    QCOMPARE(readAll(m_dir.filePath("root/chosen/f.txt")), QByteArray("payload"));
    zipCloseArchive(h);
}

void TestZipExtract::symbolicLinksRefused()
{
    // Made on Unix (host 3 in the high byte) with mode 0120777 in the upper 16 attribute bits,
    // which marks a symbolic link. Extraction stops at the link: the entry before it exists, and
    // no link or file appears under its name.
    Entry link("link", "/etc/passwd");
    link.method = 0;
    link.versionMadeBy = (3 << 8) | 20;
    link.externalAttributes = uLong(0120777) << 16;
    Entry after("after.txt", "later");
    const QString zip = build({ Entry("before.txt", "first"), link, after });
    QCOMPARE(extractAll(zip, target()), quint32(ZipRefused));
    QVERIFY(QFileInfo::exists(target() + "/before.txt"));
    QVERIFY(!QFileInfo(target() + "/link").exists());
    QVERIFY(!QFileInfo(target() + "/link").isSymLink());

    // Read into memory, a link entry is only bytes.
    ZipHandle* h = zipOpenArchiveFromFile(zip, nullptr);
    char buf[64];
    qint64 n = 0;
    // n receives the number of bytes written, here the stored target path.
    QCOMPARE(zipExtractItemToMemory(h, 1, buf, sizeof buf, &n), quint32(ZipOk));
    QCOMPARE(QByteArray(buf, int(n)), QByteArray("/etc/passwd"));
    zipCloseArchive(h);
}

void TestZipExtract::linkInsideTargetRefused()
{
    const QString outside = m_dir.filePath("root/outside");
    QVERIFY(QDir().mkpath(outside));
    // A link inside the target points outside it. Entries through that link, at one or two levels,
    // must be refused, and nothing may appear outside.
    QVERIFY(QFile::link(outside, target() + "/jump"));
    const QString zip = build({ Entry("jump/planted.txt", "x"), Entry("jump/deeper/planted.txt", "x") });
    QCOMPARE(extractAll(zip, target()), quint32(ZipRefused));
    QVERIFY(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

void TestZipExtract::namesGbkAndUtf8()
{
    const QString name = QString::fromUtf8("中文目录/诊断软件.txt");
    QTextCodec* gbk = QTextCodec::codecForName("GBK");
    QVERIFY(gbk);
    // The GBK name has no UTF-8 flag. The UTF-8 name gets flag 0x800 and a different folder, so
    // both files can exist side by side.
    Entry legacy(gbk->fromUnicode(name), "gbk");
    Entry modern(name.toUtf8(), "utf8");
    modern.flags = 0x800;
    modern.name.replace("中文", "统一");
    const QString zip = build({ legacy, modern });

    QStringList names;
    QCOMPARE(extractAll(zip, target(), &names), quint32(ZipOk));
    QCOMPARE(names, QStringList({ name, QString::fromUtf8("统一目录/诊断软件.txt") }));
    QCOMPARE(readAll(target() + "/" + names.at(0)), QByteArray("gbk"));
    QCOMPARE(readAll(target() + "/" + names.at(1)), QByteArray("utf8"));

    // UTF-8 bytes without the flag are read as GBK, not as UTF-8.
    const QString zip2 = build({ Entry(name.toUtf8(), "x") }, "noflag.zip");
    ZipHandle* h = zipOpenArchiveFromFile(zip2, nullptr);
    ZipEntryInfo info;
    QCOMPARE(zipItemInfo(h, 0, &info), quint32(ZipOk));
    QCOMPARE(info.name, gbk->toUnicode(name.toUtf8()));
    zipCloseArchive(h);
}

void TestZipExtract::foldersAndChains()
{
    // 0x10 is the MS-DOS folder attribute.
    Entry dosDir("made/empty/", "");
    dosDir.externalAttributes = 0x10;
    Entry bareDir("bare/", ""); // no attributes, only the trailing separator
    const QString zip = build({ dosDir, bareDir, Entry("dir/sub/f.txt", "deep") });
    // new/level does not exist yet, so extraction must create it.
    QCOMPARE(extractAll(zip, target() + "/new/level"), quint32(ZipOk));
    const QString t = target() + "/new/level";
    QVERIFY(QFileInfo(t + "/made/empty").isDir());
    QVERIFY(QFileInfo(t + "/bare").isDir());
    QCOMPARE(readAll(t + "/dir/sub/f.txt"), QByteArray("deep"));
    // "" checks the extraction folder itself. Neither it nor the folders made inside it may be
    // writable by group or others.
    for (const QString& d : { QString("/made"), QString("/dir/sub"), QString("") }) {
        const QFile::Permissions p = QFile::permissions(t + d);
        QVERIFY2(!(p & (QFile::WriteGroup | QFile::WriteOther)), qPrintable(d));
    }

    // A folder chain blocked by a file fails plainly.
    const QString zip2 = build({ Entry("dir/sub/f.txt/x", "x") }, "blocked.zip");
    QCOMPARE(extractAll(zip2, t), quint32(ZipNoFile));
}

void TestZipExtract::largeEntryStreams()
{
    // 3 MiB + 17 random bytes and 2 MiB of 'z', 5242897 bytes in all, so both a stored and a
    // deflated entry are read in many pieces.
    QByteArray data = randomBytes(3 * 1024 * 1024 + 17, 3);
    data.append(QByteArray(2 * 1024 * 1024, 'z'));
    Entry stored("stored.bin", data);
    stored.method = 0;
    const QString zip = build({ Entry("deflated.bin", data), stored });
    QCOMPARE(extractAll(zip, target()), quint32(ZipOk));
    QVERIFY(readAll(target() + "/deflated.bin") == data);
    QVERIFY(readAll(target() + "/stored.bin") == data);
}

// Damaged entries fail; an existing file of that name keeps its content and
// no temporary file is left behind.
void TestZipExtract::damagedEntries_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("method");
    QTest::addColumn<quint32>("code");
    QTest::newRow("bad CRC stored") << "crc" << 0 << quint32(ZipCorrupt);
    QTest::newRow("bad CRC deflated") << "crc" << int(Z_DEFLATED) << quint32(ZipCorrupt);
    QTest::newRow("corrupt deflate") << "deflate" << int(Z_DEFLATED) << quint32(ZipFlateError);
    QTest::newRow("size too large") << "bigger" << int(Z_DEFLATED) << quint32(ZipCorrupt);
    QTest::newRow("size too small") << "smaller" << int(Z_DEFLATED) << quint32(ZipCorrupt);
    QTest::newRow("stored size too large") << "bigger" << 0 << quint32(ZipFlateError);
    QTest::newRow("compressed size short") << "short" << int(Z_DEFLATED) << quint32(ZipFlateError);
    QTest::newRow("local header differs") << "local" << int(Z_DEFLATED) << quint32(ZipCorrupt);
}

void TestZipExtract::damagedEntries()
{
    QFETCH(QString, damage);
    QFETCH(int, method);
    QFETCH(quint32, code);
    const QByteArray data = randomBytes(20000, 9) + QByteArray(20000, 'q');
    Entry e("victim.bin", data);
    e.method = method;
    const QString path = build({ e });

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray zip = f.readAll();
    f.close();
    const int central = zip.indexOf(QByteArray("PK\x01\x02", 4));
    // The 30-byte fixed local header plus the 10-byte name. No extra field is written, so data
    // starts at 40.
    const int dataStart = 30 + 10; // local header + "victim.bin"
    if (damage == "crc") {
        // Flips the lowest CRC bit in both headers, so they still agree with each other and only
        // the data check can catch it.
        patch32(zip, 14, 16, read32(zip, 14) ^ 0x1);
    } else if (damage == "deflate") {
        zip[dataStart] = char(0xff); // a final block of the reserved type
    } else if (damage == "bigger") {
        // A stored entry's compressed size equals its size, so both are raised. It then runs out
        // of data (ZipFlateError), while the deflated one only disagrees on size (ZipCorrupt).
        patch32(zip, 22, 24, quint32(data.size() + 100));
        if (method == 0)
            patch32(zip, 18, 20, quint32(data.size() + 100));
    } else if (damage == "smaller") {
        patch32(zip, 22, 24, quint32(data.size() - 100));
    } else if (damage == "short") {
        // Halving the compressed size cuts the deflate stream short.
        patch32(zip, 18, 20, read32(zip, 18) / 2);
    } else if (damage == "local") {
        zip[14] = char(zip.at(14) ^ 0x1); // CRC in the local header only
    }
    QVERIFY(central > 0);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(zip);
    f.close();

    // A file already in place must keep its content when extraction fails.
    QFile old(target() + "/victim.bin");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("installed before");
    old.close();

    QCOMPARE(extractAll(path, target()), code);
    QCOMPARE(readAll(target() + "/victim.bin"), QByteArray("installed before"));
    QCOMPARE(leftovers(target()), QStringList());

    // Read piece by piece into memory, the damage shows too.
    ZipHandle* h = zipOpenArchiveFromMemory(zip.constData(), zip.size(), nullptr);
    QVERIFY(h);
    QByteArray buf(4096, '\0');
    quint32 rc = ZipMoreData;
    while (rc == ZipMoreData)
        rc = zipExtractItemToMemory(h, 0, buf.data(), buf.size());
    QCOMPARE(rc, code);
    zipCloseArchive(h);
}

void TestZipExtract::encryptedEntry()
{
    Entry secret("secret.txt", QByteArray(5000, 's'));
    secret.password = "opensesame";
    const QString zip = build({ Entry("plain.txt", "plain"), secret });

    // Without a password the plain entry is extracted first, then the encrypted one stops the run.
    QCOMPARE(extractAll(zip, target()), quint32(ZipPassword));
    QCOMPARE(readAll(target() + "/plain.txt"), QByteArray("plain"));
    QVERIFY(!QFileInfo::exists(target() + "/secret.txt"));

    ZipHandle* wrong = zipOpenArchiveFromFile(zip, "wrong");
    QVERIFY(wrong);
    QCOMPARE(zipSetTargetDir(wrong, target()), quint32(ZipOk));
    QCOMPARE(zipExtractItemToFile(wrong, 1, "secret.txt"), quint32(ZipPassword));
    QVERIFY(!QFileInfo::exists(target() + "/secret.txt"));
    zipCloseArchive(wrong);

    // Debian's minizip is built without decryption: even the right password
    // may be refused, but never with a damaged file in place.
    ZipHandle* right = zipOpenArchiveFromFile(zip, "opensesame");
    QVERIFY(right);
    QCOMPARE(zipSetTargetDir(right, target()), quint32(ZipOk));
    const quint32 rc = zipExtractItemToFile(right, 1, "secret.txt");
    if (rc == ZipOk)
        QCOMPARE(readAll(target() + "/secret.txt"), QByteArray(5000, 's'));
    else
        QCOMPARE(rc, quint32(ZipPassword));
    zipCloseArchive(right);
    QCOMPARE(leftovers(target()), QStringList());
}

void TestZipExtract::openFailures_data()
{
    // A null array means no file is written. QByteArray("") is empty but not null, so it makes an
    // empty file.
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("text") << QByteArray("this is not a zip archive at all\n");
    QTest::newRow("local header only") << QByteArray("PK\x03\x04garbage", 11);
    QTest::newRow("random") << randomBytes(5000, 1);
}

void TestZipExtract::openFailures()
{
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath("notzip.zip");
    QFile::remove(path);
    if (!content.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Reset first, so ZipNoFile must come from this open.
    zipLastResult = ZipOk;
    QVERIFY(!zipOpenArchiveFromFile(path, nullptr));
    QCOMPARE(zipLastResult.load(), quint32(ZipNoFile));
    if (!content.isNull()) {
        QVERIFY(!zipOpenArchiveFromMemory(content.constData(), content.size(), nullptr));
        QCOMPARE(zipLastResult.load(), quint32(ZipNoFile));
    }
    // A folder path also fails to open.
    QVERIFY(!zipOpenArchiveFromFile(m_dir.path(), nullptr)); // a folder
    QCOMPARE(zipLastResult.load(), quint32(ZipNoFile));
}

void TestZipExtract::emptyArchive()
{
    const QString zip = build({});
    QCOMPARE(extractAll(zip, target()), quint32(ZipOk));
    ZipHandle* h = zipOpenArchiveFromFile(zip, nullptr);
    QVERIFY(h);
    ZipEntryInfo info;
    QCOMPARE(zipItemInfo(h, -1, &info), quint32(ZipOk));
    QCOMPARE(info.index, 0);
    QCOMPARE(zipItemInfo(h, 0, &info), quint32(ZipBadArguments));
    QCOMPARE(zipExtractItemToFile(h, 0, "x"), quint32(ZipBadArguments));
    // zipFindItem must overwrite index with -1 on a miss, so it starts at 5.
    int index = 5;
    QCOMPARE(zipFindItem(h, "x", false, &index, &info), quint32(ZipNotFound));
    QCOMPARE(index, -1);
    zipCloseArchive(h);
}

void TestZipExtract::declaredCountBeyondTheDirectory_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<quint32>("result");
    using DownloadFixture::declaringEntries;
    QTest::newRow("zip64: 0x7FFFFFFE entries") << declaringEntries(0x7FFFFFFE) << quint32(ZipTooManyEntries);
    QTest::newRow("zip64: 30 000 000 entries") << declaringEntries(30000000) << quint32(ZipTooManyEntries);
    QTest::newRow("65535 entries") << declaringEntries(65535, false) << quint32(ZipTooManyEntries);
    QTest::newRow("one more than the directory holds") << declaringEntries(2, false) << quint32(ZipTooManyEntries);
    // A count of 2^40 is expected to give ZipCorrupt rather than ZipTooManyEntries.
    QTest::newRow("zip64: past what the layer counts") << declaringEntries(quint64(1) << 40) << quint32(ZipCorrupt);
    QTest::newRow("the one it holds") << declaringEntries(1, false) << quint32(ZipOk);
    QTest::newRow("zip64: the one it holds") << declaringEntries(1) << quint32(ZipOk);
}

void TestZipExtract::declaredCountBeyondTheDirectory()
{
    QFETCH(QByteArray, archive);
    QFETCH(quint32, result);
    const QString path = m_dir.filePath("declared.zip");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(archive), qint64(archive.size()));
    f.close();
    // Each archive is opened from a file and from memory. zipLastResult starts at
    // ZipNotInitialised, so even ZipOk must be written by the open.
    for (bool fromFile : { true, false }) {
        zipLastResult = ZipNotInitialised;
        ZipHandle* h = fromFile ? zipOpenArchiveFromFile(path, nullptr)
                                : zipOpenArchiveFromMemory(archive.constData(), archive.size(), nullptr);
        QCOMPARE(zipLastResult.load(), result);
        if (result != ZipOk) {
            QVERIFY(!h);
            continue;
        }
        QVERIFY(h);
        ZipEntryInfo info;
        QCOMPARE(zipItemInfo(h, -1, &info), quint32(ZipOk));
        QCOMPARE(info.index, 1);
        // extractAll opens its own handle from the same file. The one opened here stays open
        // meanwhile.
        QCOMPARE(extractAll(path, target()), quint32(ZipOk));
        QCOMPARE(readAll(target() + "/one.txt"), QByteArray("the only entry"));
        zipCloseArchive(h);
    }
    QVERIFY(zipResultText(ZipTooManyEntries).contains("more entries"));
}

void TestZipExtract::readOnlyAttribute_data()
{
    QTest::addColumn<uLong>("madeBy");
    QTest::addColumn<uLong>("external");
    QTest::addColumn<bool>("readOnly");
    // 0x21 sets the MS-DOS archive bit and the read-only bit. 0x20 has only the archive bit.
    QTest::newRow("dos read-only") << uLong(20) << uLong(0x21) << true;
    QTest::newRow("dos normal") << uLong(20) << uLong(0x20) << false;
    // 0100444 is a regular file readable by all and writable by none.
    QTest::newRow("unix 0444") << uLong((3 << 8) | 20) << (uLong(0100444) << 16) << true;
    QTest::newRow("unix 0666") << uLong((3 << 8) | 20) << (uLong(0100666) << 16) << false;
}

void TestZipExtract::readOnlyAttribute()
{
    QFETCH(uLong, madeBy);
    QFETCH(uLong, external);
    QFETCH(bool, readOnly);
    Entry e("file.txt", "content");
    e.versionMadeBy = madeBy;
    e.externalAttributes = external;
    const QString zip = build({ e });

    // An older read-only copy is replaced.
    QFile old(target() + "/file.txt");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // The existing copy is read-only, so replacing it must work without write permission on the
    // file.
    QVERIFY(old.setPermissions(QFile::ReadOwner));

    QCOMPARE(extractAll(zip, target()), quint32(ZipOk));
    QCOMPARE(readAll(target() + "/file.txt"), QByteArray("content"));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(target() + "/file.txt").constData(), &st), 0);
    // Only the permission bits are compared: 0444 for read-only entries, 0644 otherwise.
    QCOMPARE(int(st.st_mode & 07777), readOnly ? 0444 : 0644);

    ZipHandle* h = zipOpenArchiveFromFile(zip, nullptr);
    ZipEntryInfo info;
    QCOMPARE(zipItemInfo(h, 0, &info), quint32(ZipOk));
    QCOMPARE(bool(info.attributes & ZipAttrReadOnly), readOnly);
    zipCloseArchive(h);
}

// Only whole seconds in UTC are compared. A failed stat gives an invalid QDateTime.
static QDateTime fileTime(const QString& path, bool access)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QDateTime();
    return QDateTime::fromSecsSinceEpoch(access ? st.st_atim.tv_sec : st.st_mtim.tv_sec, Qt::UTC);
}

void TestZipExtract::dosTime()
{
    Entry e("dated.txt", "x");
    // tm_zip counts months from 0, so 1 is February.
    e.date = { 58, 7, 9, 3, 1, 2019 }; // 2019-02-03 09:07:58 local (DOS keeps even seconds)
    const QString zip = build({ e });
    QCOMPARE(extractAll(zip, target()), quint32(ZipOk));
    // The DOS time is local, so it is converted to UTC for comparison.
    const QDateTime expected = QDateTime(QDate(2019, 2, 3), QTime(9, 7, 58), Qt::LocalTime).toUTC();

    ZipHandle* h = zipOpenArchiveFromFile(zip, nullptr);
    ZipEntryInfo info;
    QCOMPARE(zipItemInfo(h, 0, &info), quint32(ZipOk));
    // With no UT block, all three times fall back to the DOS time.
    QCOMPARE(info.lastWriteTime, expected);
    QCOMPARE(info.lastAccessTime, expected);
    QCOMPARE(info.creationTime, expected);
    zipCloseArchive(h);
    QCOMPARE(fileTime(target() + "/dated.txt", false), expected);
    QCOMPARE(fileTime(target() + "/dated.txt", true), expected);
}

void TestZipExtract::extendedTimes_data()
{
    // Epoch seconds, each distinct, so a mix-up between the times shows.
    const qint32 w = 1500000000, a = 1600000000, c = 1400000000;
    const QDateTime W = QDateTime::fromSecsSinceEpoch(w, Qt::UTC);
    const QDateTime A = QDateTime::fromSecsSinceEpoch(a, Qt::UTC);
    const QDateTime C = QDateTime::fromSecsSinceEpoch(c, Qt::UTC);
    const QDateTime dos = QDateTime(QDate(2020, 6, 15), QTime(12, 30), Qt::LocalTime).toUTC();
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QDateTime>("write");
    QTest::addColumn<QDateTime>("access");
    QTest::addColumn<QDateTime>("creation");
    QTest::newRow("all three") << utExtra(7, { w, a, c }) << W << A << C;
    // Flag bits: 1 is write, 2 is access, 4 is creation. A time that is absent falls back to the
    // entry's DOS date.
    QTest::newRow("write only") << utExtra(1, { w }) << W << dos << dos;
    QTest::newRow("access and creation") << utExtra(6, { a, c }) << dos << A << C;
    // Flags 7 with only two times: the creation time is missing and falls back to the DOS date.
    QTest::newRow("flags claim more than the block holds") << utExtra(7, { w, a }) << W << A << dos;
    // A foreign block "XY" with two bytes of data must be skipped to reach the UT block.
    QTest::newRow("after another block") << QByteArray("XY\x02\x00zz", 6) + utExtra(1, { w }) << W << dos << dos;
    // The block declares 40 bytes but holds 5. The write time is still read and the rest falls
    // back.
    QTest::newRow("truncated block") << utExtra(1, { w }, 40) << W << dos << dos;
}

// The UT block goes into the local header's extra field only. The described times must match it,
// and the extracted file's modification and access times must equal the write and access times.
void TestZipExtract::extendedTimes()
{
    QFETCH(QByteArray, extra);
    QFETCH(QDateTime, write);
    QFETCH(QDateTime, access);
    QFETCH(QDateTime, creation);
    Entry e("timed.txt", "x");
    e.localExtra = extra;
    const QString zip = build({ e });
    ZipHandle* h = zipOpenArchiveFromFile(zip, nullptr);
    QVERIFY(h);
    ZipEntryInfo info;
    QCOMPARE(zipItemInfo(h, 0, &info), quint32(ZipOk));
    QCOMPARE(info.lastWriteTime, write);
    QCOMPARE(info.lastAccessTime, access);
    QCOMPARE(info.creationTime, creation);
    QCOMPARE(zipSetTargetDir(h, target()), quint32(ZipOk));
    QCOMPARE(zipExtractItemToFile(h, 0, info.name), quint32(ZipOk));
    zipCloseArchive(h);
    QCOMPARE(fileTime(target() + "/timed.txt", false), write);
    QCOMPARE(fileTime(target() + "/timed.txt", true), access);
}

void TestZipExtract::findItem()
{
    const QString zip = build({ Entry("One.txt", "1"), Entry("Dir/Two.txt", "22"), Entry("../three.txt", "333") });
    ZipHandle* h = zipOpenArchiveFromFile(zip, nullptr);
    int index = -7;
    ZipEntryInfo info;
    // Exact match without case folding finds index 1.
    QCOMPARE(zipFindItem(h, "Dir/Two.txt", false, &index, &info), quint32(ZipOk));
    QCOMPARE(index, 1);
    QCOMPARE(info.uncompressedSize, quint64(2));
    // On a miss both index and info.index become -1.
    QCOMPARE(zipFindItem(h, "dir/two.TXT", false, &index, &info), quint32(ZipNotFound));
    QCOMPARE(index, -1);
    QCOMPARE(info.index, -1);
    // true ignores case. Either output pointer may be null.
    QCOMPARE(zipFindItem(h, "dir/two.TXT", true, &index, nullptr), quint32(ZipOk));
    QCOMPARE(index, 1);
    // Found by its stored name; described by its reduced one.
    QCOMPARE(zipFindItem(h, "../three.txt", false, nullptr, &info), quint32(ZipOk));
    QCOMPARE(info.name, QString("three.txt"));
    QCOMPARE(info.index, 2);
    zipCloseArchive(h);
}

void TestZipExtract::memoryPieces()
{
    // 100000 bytes through a 7777-byte buffer: 12 full pieces of ZipMoreData (93324 bytes), then a
    // 13th call returning ZipOk with the last 6676.
    const QByteArray data = randomBytes(100000, 5);
    const QString zip = build({ Entry("first.bin", "tiny"), Entry("data.bin", data) });
    const QByteArray archive = readAll(zip);
    ZipHandle* h = zipOpenArchiveFromMemory(archive.constData(), archive.size(), nullptr);
    QVERIFY(h);

    QByteArray got;
    char buf[7777];
    qint64 n = 0;
    quint32 rc;
    int calls = 0;
    while ((rc = zipExtractItemToMemory(h, 1, buf, sizeof buf, &n)) == ZipMoreData) {
        got.append(buf, int(n));
        ++calls;
    }
    QCOMPARE(rc, quint32(ZipOk));
    // The ZipOk call also delivered data, which is appended here.
    got.append(buf, int(n));
    QVERIFY(got == data);
    QVERIFY(calls >= 12);

    // Switching entries midway starts the other one afresh.
    QCOMPARE(zipExtractItemToMemory(h, 1, buf, 10, &n), quint32(ZipMoreData));
    QCOMPARE(zipExtractItemToMemory(h, 0, buf, sizeof buf, &n), quint32(ZipOk));
    QCOMPARE(QByteArray(buf, int(n)), QByteArray("tiny"));
    QCOMPARE(zipExtractItemToMemory(h, 1, buf, 10, &n), quint32(ZipMoreData));
    QCOMPARE(QByteArray(buf, 10), data.left(10));
    // A zero-size buffer and index 2, which equals the count, are both rejected.
    QCOMPARE(zipExtractItemToMemory(h, 1, buf, 0, &n), quint32(ZipBadArguments));
    QCOMPARE(zipExtractItemToMemory(h, 2, buf, 10, &n), quint32(ZipBadArguments));
    zipCloseArchive(h);
}

void TestZipExtract::fullTargetIsNamed()
{
    // Every write to /dev/full fails as on a full disk.
    const int out = ::open("/dev/full", O_WRONLY);
    // Skips on machines without /dev/full, not a failure.
    if (out < 0)
        TAVRO_MACHINE_SKIP("no /dev/full here");
    const QString zip = build({ Entry("a.bin", randomBytes(300000, 7)) });
    ZipHandle* h = zipOpenArchiveFromFile(zip, nullptr);
    QVERIFY(h);
    // The write failure is reported as ZipNoSpace.
    QCOMPARE(zipExtractItemToHandle(h, 0, out), quint32(ZipNoSpace));
    QCOMPARE(zipResultText(ZipNoSpace), QString("No space left on the target drive"));
    zipCloseArchive(h);
    ::close(out);
}

void TestZipExtract::handleSourceAndTarget()
{
    // The archive sits after 1000 bytes of 'P'. The descriptor is set to 1000 first, so the
    // archive must be read from the current position.
    const QString zip = build({ Entry("a.txt", "from a handle") });
    // The archive behind a prefix, read from the descriptor's position.
    const QString prefixed = m_dir.filePath("prefixed.bin");
    {
        QFile f(prefixed);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'P'));
        f.write(readAll(zip));
    }
    const int fd = ::open(QFile::encodeName(prefixed).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    QCOMPARE(::lseek(fd, 1000, SEEK_SET), off_t(1000));
    ZipHandle* h = zipOpenArchiveFromHandle(fd, nullptr);
    QVERIFY(h);

    const QString outPath = m_dir.filePath("out.txt");
    const int out = ::open(QFile::encodeName(outPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(out >= 0);
    // A byte is written before and after the entry. The entry must land at the descriptor's
    // position and leave it open at its end.
    QCOMPARE(::write(out, ">", 1), ssize_t(1));
    QCOMPARE(zipExtractItemToHandle(h, 0, out), quint32(ZipOk));
    QCOMPARE(::write(out, "<", 1), ssize_t(1)); // still open, position after the entry
    QCOMPARE(::close(out), 0);
    QCOMPARE(readAll(outPath), QByteArray(">from a handle<"));

    QCOMPARE(zipCloseArchive(h), quint32(ZipOk));
    // Closing the archive must leave the source descriptor open and at its original position.
    QCOMPARE(::lseek(fd, 0, SEEK_CUR), off_t(1000)); // neither moved nor closed
    ::close(fd);

    int pipeFds[2];
    QCOMPARE(::pipe(pipeFds), 0);
    // A pipe cannot seek, so opening from it fails with ZipSeekError.
    QVERIFY(!zipOpenArchiveFromHandle(pipeFds[0], nullptr));
    QCOMPARE(zipLastResult.load(), quint32(ZipSeekError));
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

void TestZipExtract::badHandlesAndArguments()
{
    ZipEntryInfo info;
    char buf[4];
    // Every call given a null handle returns ZipBadArguments and sets zipLastResult to it.
    QCOMPARE(zipSetTargetDir(nullptr, "x"), quint32(ZipBadArguments));
    QCOMPARE(zipItemInfo(nullptr, 0, &info), quint32(ZipBadArguments));
    QCOMPARE(zipFindItem(nullptr, "x", false, nullptr, nullptr), quint32(ZipBadArguments));
    QCOMPARE(zipExtractItemToFile(nullptr, 0, "x"), quint32(ZipBadArguments));
    QCOMPARE(zipExtractItemToHandle(nullptr, 0, 1), quint32(ZipBadArguments));
    QCOMPARE(zipExtractItemToMemory(nullptr, 0, buf, 4), quint32(ZipBadArguments));
    QCOMPARE(zipCloseArchive(nullptr), quint32(ZipBadArguments));
    QCOMPARE(zipLastResult.load(), quint32(ZipBadArguments));

    const QString zip = build({ Entry("a.txt", "a") });
    ZipHandle* h = zipOpenArchiveFromFile(zip, nullptr);
    // With a valid handle, a null info pointer, a null target and a negative descriptor are each
    // rejected.
    QCOMPARE(zipItemInfo(h, 0, nullptr), quint32(ZipBadArguments));
    QCOMPARE(zipExtractItem(h, 0, nullptr, 0, 9), quint32(ZipBadArguments));
    QCOMPARE(zipExtractItemToHandle(h, 0, -1), quint32(ZipBadArguments));
    zipCloseArchive(h);
    QVERIFY(!zipOpenArchive(nullptr, 0, ZipKindMemory, nullptr));
    QCOMPARE(zipLastResult.load(), quint32(ZipBadArguments));
}

void TestZipExtract::resultMessages()
{
    QChar buf[64];
    // The return value is the message's full length, 7 for "Success". The buffer gets the text
    // followed by a terminating zero.
    QCOMPARE(zipResultMessage(ZipOk, buf, 64), 7);
    QCOMPARE(QString(buf), QString("Success"));
    const QString corrupt = "Zipfile is corrupt or not a zipfile";
    // An 8-character buffer holds 7 characters and the terminator. The full length is still
    // returned.
    QCOMPARE(zipResultMessage(ZipCorrupt, buf, 8), corrupt.size());
    QCOMPARE(QString(buf), corrupt.left(7));
    // A null buffer of size 0 only asks for the length.
    QCOMPARE(zipResultMessage(ZipCorrupt, nullptr, 0), corrupt.size());
    QCOMPARE(zipResultText(0x1234), QString("unknown zip result code"));
    // With zipLastResult set to ZipPassword, code 1 is expected to give the password message.
    zipLastResult = ZipPassword;
    QCOMPARE(zipResultText(1), QString("Correct password required"));
    QVERIFY(zipResultText(ZipRefused).contains("target folder"));
}

QTEST_GUILESS_MAIN(TestZipExtract)
#include "tst_zipextract.moc"
