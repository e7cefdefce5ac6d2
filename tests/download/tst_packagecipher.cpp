/*
 * Checks three parts of package deciphering: the CRC4 stream cipher, CPackageKey's hex parsing and
 * loading of /download/packageKey from an INI file whose path can be overridden, and
 * CPackageCipher::decryptPackage, which rewrites a package file whose last bytes are the "JOXENC"
 * trailer into its deciphered content. The cipher is checked by comparing one-shot crypt against
 * keyed, piecewise process calls, and by checking its handling of long and empty keys. init and
 * cleanup clear the path override, so each test starts from the default config path; tests needing
 * a key write a fresh INI into the shared temporary folder and point CPackageKey at it. encipher
 * builds enciphered inputs with CRC4 itself, so the package tests rely on the cipher tests
 * passing.
 */
#include "cpackagecipher.h"
#include "cpackagekey.h"
#include "crc4.h"

#include <QtTest>

#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

class TestPackageCipher : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rfc6229_data();
    void rfc6229();
    void classicVectors_data();
    void classicVectors();
    void streamingMatchesOneShot();
    void keyBeyond256BytesIsIgnored();
    void emptyKey();

    void fromHex_data();
    void fromHex();
    void loadKey_data();
    void loadKey();
    void shippedKey();

    void trailerCases_data();
    void trailerCases();
    void keyProblemsLeavePackageUntouched_data();
    void keyProblemsLeavePackageUntouched();
    void readOnlyPackage();
    void missingPackage();

private:
    QString writeConfig(const QString& body);
    QString writeFile(const QString& name, const QByteArray& bytes);
    static QByteArray encipher(const QByteArray& plain, const QByteArray& key);

    // One temporary folder serves every test of this object, so files from earlier tests remain;
    // writeConfig uses fresh names, and writeFile truncates.
    QTemporaryDir m_dir;
};

void TestPackageCipher::init()
{
    QVERIFY(m_dir.isValid());
    // Clearing the override here is what lets shippedKey see the default path beside the program.
    CPackageKey::setConfigFilePath(QString());
}

void TestPackageCipher::cleanup()
{
    CPackageKey::setConfigFilePath(QString());
}

QString TestPackageCipher::writeConfig(const QString& body)
{
    // A random name gives every call a new file, so a config written for an earlier row is never
    // reused.
    return writeFile(QStringLiteral("config-%1.ini").arg(QRandomGenerator::global()->generate()), body.toUtf8());
}

QString TestPackageCipher::writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    // An earlier test may have left the file read-only, so owner read and write are restored
    // before it is truncated.
    if (f.exists())
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // A file that cannot be written aborts the whole test run, not just this test.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray TestPackageCipher::encipher(const QByteArray& plain, const QByteArray& key)
{
    // Works on a copy through the keyed setKey and process path, leaving the caller's bytes
    // untouched.
    QByteArray data = plain;
    CRC4 rc4;
    rc4.setKey(key);
    rc4.process(data.data(), data.size());
    return data;
}

static QByteArray readAll(const QString& path)
{
    QFile f(path);
    // The "<unreadable>" marker never equals an expected content, so a missing or unreadable file
    // fails the comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// RFC 6229 key-stream excerpts at the offsets 0, 16, 240, 256 and 4096.
void TestPackageCipher::rfc6229_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QStringList>("stream");
    QTest::newRow("40-bit") << QByteArray::fromHex("0102030405")
        << QStringList{ "b2396305f03dc027ccc3524a0a1118a8", "6982944f18fc82d589c403a47a0d0919",
                        "28cb1132c96ce286421dcaadb8b69eae", "1cfcf62b03eddb641d77dfcf7f8d8c93",
                        "ff25b58995996707e51fbdf08b34d875" };
    QTest::newRow("56-bit") << QByteArray::fromHex("01020304050607")
        << QStringList{ "293f02d47f37c9b633f2af5285feb46b", "e620f1390d19bd84e2e0fd752031afc1",
                        "914f02531c9218810df60f67e338154c", "d0fdb583073ce85ab83917740ec011d5",
                        "e74b0b9731227fd37c0ec08a47ddd8b8" };
    QTest::newRow("128-bit") << QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10")
        << QStringList{ "9ac7cc9a609d1ef7b2932899cde41b97", "5248c4959014126a6e8a84f11d1a9e1c",
                        "065902e4b620f6cc36c8589f66432f2b", "d39d566bc6bce3010768151549f3873f",
                        "a36a4c301ae8ac13610ccbc12256cacc" };
    QTest::newRow("256-bit") << QByteArray::fromHex("0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20")
        << QStringList{ "eaa6bd25880bf93d3f5d1e4ca2611d91", "cfa45c9f7e714b54bdfa80027cb14380",
                        "114ae344ded71b35f2e60febad727fd8", "02e1e7056b0f623900496422943e97b6",
                        "f3e4c0a2e02d1d01f7f0a74618af2b48" };
    QTest::newRow("40-bit other") << QByteArray::fromHex("833222772a")
        << QStringList{ "80ad97bdc973df8a2e879e92a497efda", "20f060c2f2e5126501d3d4fea10d5fc0",
                        "faa148e99046181fec6b2085f3b20ed9", "f0daf5bab3d596839857846f73fbfe5a",
                        "bf42c3018c2f7c66bfde524975768115" };
    QTest::newRow("128-bit other") << QByteArray::fromHex("ebb46227c6cc8b37641910833222772a")
        << QStringList{ "720c94b63edf44e131d950ca211a5a30", "c366fdeacf9ca80436be7c358424d20b",
                        "b3394a40aabf75cba42282ef25a0059f", "4847d81da4942dbc249defc48c922b9f",
                        "5bbeb4787d59e5373fdbea6c6f75c29b" };
}

void TestPackageCipher::rfc6229()
{
    QFETCH(QByteArray, key);
    QFETCH(QStringList, stream);
    // 4112 bytes below is 4096 plus 16, just enough for the last 16-byte excerpt.
    const int offsets[] = { 0, 16, 240, 256, 4096 };

    // One-shot over zeros gives the key stream itself.
    QByteArray oneShot(4112, '\0');
    CRC4 a;
    a.crypt(oneShot.data(), oneShot.size(), key.constData());

    // Streaming in uneven pieces must give the same stream.
    QByteArray pieces(4112, '\0');
    CRC4 b;
    QVERIFY(b.setKey(key));
    int at = 0;
    // The piece sizes run 1, 4, 13, 3, 10, 31, 20, 24 and on, always between 1 and 37; qMin clips
    // the last piece to the bytes left.
    for (int step = 1; at < pieces.size(); step = step * 3 % 37 + 1) {
        const int n = qMin(step, pieces.size() - at);
        b.process(pieces.data() + at, n);
        at += n;
    }

    for (int i = 0; i < 5; ++i) {
        // toHex gives lower case, matching the lower-case strings in the table.
        QCOMPARE(oneShot.mid(offsets[i], 16).toHex(), stream.at(i).toLatin1());
        QCOMPARE(pieces.mid(offsets[i], 16).toHex(), stream.at(i).toLatin1());
    }
}

void TestPackageCipher::classicVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    QTest::newRow("Key") << QByteArray("Key") << QByteArray("Plaintext") << QByteArray::fromHex("bbf316e8d940af0ad3");
    QTest::newRow("Wiki") << QByteArray("Wiki") << QByteArray("pedia") << QByteArray::fromHex("1021bf0420");
    QTest::newRow("Secret") << QByteArray("Secret") << QByteArray("Attack at dawn")
                            << QByteArray::fromHex("45a01f645fc35b383552544b9bf5");
}

void TestPackageCipher::classicVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    QByteArray data = plain;
    CRC4 rc4;
    // crypt works in place and returns the buffer it was given; decrypt with the same key restores
    // the plain text.
    QCOMPARE(rc4.crypt(data.data(), data.size(), key.constData()), data.data());
    QCOMPARE(data, cipher);
    rc4.decrypt(data.data(), data.size(), key.constData());
    QCOMPARE(data, plain);
}

void TestPackageCipher::streamingMatchesOneShot()
{
    // The size is not a multiple of 4: fillRange fills only size/4 words, and the few trailing
    // bytes are copied unchanged into both buffers below.
    QByteArray plain(3 * 1024 * 1024 + 13, Qt::Uninitialized);
    QRandomGenerator rng(42);
    rng.fillRange(reinterpret_cast<quint32*>(plain.data()), plain.size() / 4);
    const QByteArray key("package key");

    QByteArray whole = plain;
    CRC4().crypt(whole.data(), whole.size(), key.constData());

    QByteArray pieces = plain;
    CRC4 rc4;
    rc4.setKey(key);
    // Sizes cycle through k % 7: tiny, unaligned, page-sized, 1 MiB and just above 64 KiB.
    const int sizes[] = { 1, 7, 8, 9, 4096, 1 << 20, 65537 };
    qint64 at = 0;
    for (int k = 0; at < pieces.size(); ++k) {
        const qint64 n = qMin<qint64>(sizes[k % 7], pieces.size() - at);
        rc4.process(pieces.data() + at, n);
        at += n;
    }
    QVERIFY(whole == pieces);
    // The cipher text must differ from the input, so a crypt that did nothing cannot pass; running
    // crypt again with the same key restores it.
    QVERIFY(whole != plain);
    CRC4().crypt(whole.data(), whole.size(), key.constData());
    QVERIFY(whole == plain);
}

// Only the first 256 key bytes reach the key schedule (the shipped key has 266).
void TestPackageCipher::keyBeyond256BytesIsIgnored()
{
    QByteArray longKey(266, 'a');
    // The bytes cycle through 0x21 to 0x7A, so the 10 bytes past 256 are not all the same as the
    // prefix.
    for (int i = 0; i < longKey.size(); ++i)
        longKey[i] = char(0x21 + i % 90);
    QByteArray a(64, '\0'), b(64, '\0');
    CRC4 one, two;
    one.setKey(longKey);
    two.setKey(longKey.left(256));
    one.process(a.data(), a.size());
    two.process(b.data(), b.size());
    QCOMPARE(a, b);
}

void TestPackageCipher::emptyKey()
{
    CRC4 rc4;
    // setKey refuses an empty key, and crypt with an empty or null key leaves the data as it was.
    QVERIFY(!rc4.setKey(QByteArray()));
    QByteArray data("unchanged");
    rc4.crypt(data.data(), data.size(), "");
    QCOMPARE(data, QByteArray("unchanged"));
    rc4.crypt(data.data(), data.size(), nullptr);
    QCOMPARE(data, QByteArray("unchanged"));
}

void TestPackageCipher::fromHex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("lower") << "0a1b" << true << QByteArray("\x0a\x1b", 2);
    // A leading zero byte fails, while a zero byte further in cuts the key short: "4142004344"
    // yields just "AB".
    QTest::newRow("zero byte first") << "00ff" << false << QByteArray();
    QTest::newRow("zero byte inside") << "4142004344" << true << QByteArray("AB");
    // Surrounding whitespace is trimmed and upper case is accepted; an empty, blank, odd-length,
    // non-hex or "0x"-prefixed text fails.
    QTest::newRow("upper") << " FF10\t" << true << QByteArray("\xff\x10", 2);
    QTest::newRow("empty") << "" << false << QByteArray();
    QTest::newRow("blank") << "   " << false << QByteArray();
    QTest::newRow("odd") << "abc" << false << QByteArray();
    QTest::newRow("not hex") << "zz" << false << QByteArray();
    QTest::newRow("prefix") << "0x12" << false << QByteArray();
}

void TestPackageCipher::fromHex()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QByteArray, key);
    QByteArray out("untouched");
    QString error;
    QCOMPARE(CPackageKey::fromHex(text, &out, &error), ok);
    if (ok) {
        QCOMPARE(out, key);
    } else {
        // On failure the output buffer keeps its old value and an error text is set.
        QCOMPARE(out, QByteArray("untouched"));
        QVERIFY(!error.isEmpty());
    }
}

void TestPackageCipher::loadKey_data()
{
    QTest::addColumn<QString>("ini");    // null: no file at all
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::newRow("valid") << "[download]\npackageKey=4b6579\n" << true << "";
    QTest::newRow("no file") << QString() << false << "missing";
    QTest::newRow("no key") << "[language]\nlangid=1001\n" << false << "missing";
    QTest::newRow("empty") << "[download]\npackageKey=\n" << false << "empty";
    QTest::newRow("odd") << "[download]\npackageKey=4b657\n" << false << "odd";
    QTest::newRow("not hex") << "[download]\npackageKey=key!\n" << false << "not hexadecimal";
    QTest::newRow("list") << "[download]\npackageKey=4b, 65\n" << false << "not hexadecimal";
}

void TestPackageCipher::loadKey()
{
    QFETCH(QString, ini);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    // "absent.ini" is never written, so that row's file really is missing.
    const QString path = ini.isNull() ? m_dir.filePath("absent.ini") : writeConfig(ini);
    CPackageKey::setConfigFilePath(path);
    QCOMPARE(CPackageKey::configFilePath(), path);
    QByteArray key;
    QString error;
    QCOMPARE(CPackageKey::load(&key, &error), ok);
    if (ok) {
        QCOMPARE(key, QByteArray("Key"));
    } else {
        // Each error names the problem, the key /download/packageKey and the config file's path.
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY2(error.contains("/download/packageKey") && error.contains(path), qPrintable(error));
    }
}

// The configuration shipped beside the program holds a key of the form the
// download service uses: 266 bytes, 260 printable ASCII then 6 above 0x7F.
void TestPackageCipher::shippedKey()
{
    // With no override, the path is cfg/config.ini beside the test binary, which the build must
    // install.
    const QString shipped = QCoreApplication::applicationDirPath() + "/cfg/config.ini";
    QCOMPARE(CPackageKey::configFilePath(), shipped);
    QVERIFY2(QFileInfo::exists(shipped), "the build installs cfg/config.ini beside the programs");

    // The key itself is read from the source tree's copy of that config.
    CPackageKey::setConfigFilePath(QStringLiteral(TAVRO_SOURCE_DIR "/app/cfg/config.ini"));
    QByteArray key;
    QString error;
    QVERIFY2(CPackageKey::load(&key, &error), qPrintable(error));
    QCOMPARE(key.size(), 266);
    for (int i = 0; i < 260; ++i)
        QVERIFY(uchar(key.at(i)) >= 0x20 && uchar(key.at(i)) < 0x7f);
    for (int i = 260; i < 266; ++i)
        QVERIFY(uchar(key.at(i)) > 0x7f);

    // The template must also carry the language and website keys.
    QSettings template_(QStringLiteral(TAVRO_SOURCE_DIR "/app/cfg/config.ini"), QSettings::IniFormat);
    for (const char* k : { "/language/langid", "/language/diagSoftLangid", "/website/services" })
        QVERIFY2(template_.contains(k), k);
}

void TestPackageCipher::trailerCases_data()
{
    QByteArray archive(3 * 1024 * 1024 + 5, Qt::Uninitialized); // spans several steps
    QRandomGenerator rng(7);
    rng.fillRange(reinterpret_cast<quint32*>(archive.data()), archive.size() / 4);
    // The first bytes are overwritten with a zip local-header signature, as a plain archive would
    // start.
    archive.replace(0, 4, "PK\x03\x04");
    // The same bytes as "Key", the string loadKey's valid row yields from this hex.
    const QByteArray key = QByteArray::fromHex("4b6579");

    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("plain archive") << archive << int(CPackageCipher::NotEnciphered) << archive;
    QTest::newRow("empty file") << QByteArray() << int(CPackageCipher::NotEnciphered) << QByteArray();
    QTest::newRow("short file") << QByteArray("JOXEN") << int(CPackageCipher::NotEnciphered) << QByteArray("JOXEN");
    // The trailer must be the last six bytes and in upper case; otherwise the file is left as it
    // is.
    QTest::newRow("trailer not at end") << QByteArray("JOXENC!") << int(CPackageCipher::NotEnciphered)
                                        << QByteArray("JOXENC!");
    QTest::newRow("lower-case trailer") << QByteArray("abcjoxenc") << int(CPackageCipher::NotEnciphered)
                                        << QByteArray("abcjoxenc");
    // A file that is only the trailer deciphers to an empty file.
    QTest::newRow("trailer only") << QByteArray("JOXENC") << int(CPackageCipher::Deciphered) << QByteArray();
    QTest::newRow("enciphered") << encipher(archive, key) + "JOXENC" << int(CPackageCipher::Deciphered) << archive;
    QTest::newRow("small enciphered") << encipher("Plaintext", "Key") + "JOXENC" << int(CPackageCipher::Deciphered)
                                      << QByteArray("Plaintext");
}

void TestPackageCipher::trailerCases()
{
    QFETCH(QByteArray, content);
    QFETCH(int, outcome);
    QFETCH(QByteArray, result);
    // The hex is given in upper case here, and it loads the same key.
    CPackageKey::setConfigFilePath(writeConfig("[download]\npackageKey=4B6579\n"));
    const QString path = writeFile("package.zip", content);
    QString error;
    QCOMPARE(int(CPackageCipher::decryptPackage(path, &error)), outcome);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(readAll(path) == result);
    // Whatever the outcome, the result no longer ends in the trailer.
    QCOMPARE(CPackageCipher::hasTrailer(path), false);
    // Nothing but the package is left in its folder.
    QCOMPARE(QDir(m_dir.path()).entryList(QStringList("package*"), QDir::Files | QDir::Hidden),
             QStringList("package.zip"));
}

void TestPackageCipher::keyProblemsLeavePackageUntouched_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("message");
    QTest::newRow("no file") << QString() << "missing";
    QTest::newRow("no key") << "[download]\nother=1\n" << "missing";
    QTest::newRow("empty key") << "[download]\npackageKey=\n" << "empty";
    QTest::newRow("malformed key") << "[download]\npackageKey=4B65G9\n" << "not hexadecimal";
}

void TestPackageCipher::keyProblemsLeavePackageUntouched()
{
    QFETCH(QString, ini);
    QFETCH(QString, message);
    CPackageKey::setConfigFilePath(ini.isNull() ? m_dir.filePath("absent.ini") : writeConfig(ini));
    const QByteArray content = encipher("some archive", "Key") + "JOXENC";
    const QString path = writeFile("keyless.zip", content);
    QString error;
    // A missing, empty or malformed key fails the call, and the package bytes stay exactly as they
    // were.
    QCOMPARE(CPackageCipher::decryptPackage(path, &error), CPackageCipher::Failed);
    QVERIFY2(error.contains(message) && error.contains("/download/packageKey"), qPrintable(error));
    QVERIFY(readAll(path) == content);

    // A plain package needs no key at all.
    const QString plain = writeFile("plain.zip", "PK\x03\x04 plain");
    // The config is still broken here, yet a plain package returns NotEnciphered.
    QCOMPARE(CPackageCipher::decryptPackage(plain, &error), CPackageCipher::NotEnciphered);

    // An explicit empty key is refused the same way.
    QCOMPARE(CPackageCipher::decryptPackage(path, QByteArray(), &error), CPackageCipher::Failed);
    QVERIFY(readAll(path) == content);
}

void TestPackageCipher::readOnlyPackage()
{
    const QString path = writeFile("readonly.zip", encipher("Plaintext", "Key") + "JOXENC");
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QString error;
    // The explicit-key overload still deciphers a read-only file, and afterwards the owner can
    // write it, while group and others cannot.
    QCOMPARE(CPackageCipher::decryptPackage(path, QByteArray("Key"), &error), CPackageCipher::Deciphered);
    QCOMPARE(readAll(path), QByteArray("Plaintext"));
    const QFile::Permissions p = QFile::permissions(path);
    QVERIFY(p & QFile::WriteOwner);
    QVERIFY(!(p & (QFile::WriteGroup | QFile::WriteOther)));

    // Group- or world-writable packages lose those bits too.
    const QString open = writeFile("open.zip", encipher("Plaintext", "Key") + "JOXENC");
    // Qt's flag value 0x6666 grants read and write to owner, user, group and other; the call's
    // result is not checked.
    QFile::setPermissions(open, QFile::Permissions(0x6666));
    QCOMPARE(CPackageCipher::decryptPackage(open, QByteArray("Key"), &error), CPackageCipher::Deciphered);
    QVERIFY(!(QFile::permissions(open) & (QFile::WriteGroup | QFile::WriteOther)));
}

void TestPackageCipher::missingPackage()
{
    QString error;
    // A missing package fails, its error names the file, and the call does not create it.
    QCOMPARE(CPackageCipher::decryptPackage(m_dir.filePath("nothing.zip"), QByteArray("Key"), &error),
             CPackageCipher::Failed);
    QVERIFY(error.contains("nothing.zip"));
    QVERIFY(!QFileInfo::exists(m_dir.filePath("nothing.zip")));
}

QTEST_GUILESS_MAIN(TestPackageCipher)
#include "tst_packagecipher.moc"
