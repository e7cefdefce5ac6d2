/*
 * Checks PackageSink, which writes a download's body to an open file as the pieces arrive. With a
 * key, a body that ends in the "JOXENC" trailer, has bytes before it and does not begin like a zip
 * archive is deciphered with CRC4 and stored without its trailer. Every other body is stored byte
 * for byte, and deciphered() reports which of the two happened. Each body is fed whole and in
 * pieces from one byte up, so the trailer is split at every offset. Two more cases check that a
 * failed write returns false and that noSpace() is set only for a full disk.
 */
#include "packagesink.h"

#include "crc4.h"
#include "machineskip.h"

#include <QtTest>

#include <QRandomGenerator>
#include <QTemporaryFile>

// Bodies fed in pieces of every size: the file holds the plain archive when
// an enciphered one came, otherwise exactly what arrived.
class TestPackageSink : public QObject
{
    Q_OBJECT
private slots:
    void bodies_data();
    void bodies();
    void writeErrorIsReported();
    void fullDiskIsNamed();

private:
    // A fixed six-byte key, used both by encipher() and by the sink under test.
    static QByteArray key() { return QByteArray("\x6b\x65\x79\xff\x80\x01", 6); }
    // Takes its argument by value, so the caller's bytes stay plain; the sink deciphers under the
    // same key.
    static QByteArray encipher(QByteArray data)
    {
        CRC4 rc4;
        rc4.setKey(key());
        rc4.process(data.data(), data.size());
        return data;
    }
};


void TestPackageSink::bodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("withKey");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("deciphered");

    QByteArray zip("PK\x03\x04", 4);
    // A 3004-byte body: the four-byte local-header signature followed by random bytes that differ
    // on each run.
    for (int i = 0; i < 3000; ++i)
        zip += char(QRandomGenerator::global()->bounded(256));
    const QByteArray enciphered = encipher(zip) + "JOXENC";

    QTest::newRow("enciphered") << enciphered << true << zip << true;
    // Without a key the trailer is not acted on, so the enciphered bytes and the trailer are
    // stored as they came.
    QTest::newRow("enciphered, no key") << enciphered << false << enciphered << false;
    QTest::newRow("plain") << zip << true << zip << false;
    // Begins like an archive, so it is not deciphered here; the installation
    // deciphers what ends with the trailer.
    QTest::newRow("plain with the trailer") << zip + "JOXENC" << true << zip + "JOXENC" << false;
    QTest::newRow("not an archive, no trailer") << QByteArray("hello, this is not a zip") << true
                                                << QByteArray("hello, this is not a zip") << false;
    // With nothing before the trailer there is nothing to decipher, so the six bytes are stored as
    // they are.
    QTest::newRow("trailer only") << QByteArray("JOXENC") << true << QByteArray("JOXENC") << false;
    QTest::newRow("short") << QByteArray("abc") << true << QByteArray("abc") << false;
    // One enciphered byte plus the six-byte trailer is the smallest body here that is deciphered;
    // it comes out as the single byte "Q".
    QTest::newRow("seven bytes, trailer") << encipher("Q") + "JOXENC" << true << QByteArray("Q") << true;
    // A 22-byte empty zip (the end-of-central-directory signature and 18 zero bytes) is stored
    // unchanged.
    QTest::newRow("empty archive") << QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0') << true
                                   << QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0') << false;
}

void TestPackageSink::bodies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, withKey);
    QFETCH(QByteArray, file);
    QFETCH(bool, deciphered);
    // Whole, byte by byte, and in pieces of sizes around the held-back six.
    const QList<int> pieces = { body.size(), 1, 2, 5, 6, 7, 13, 1024 };
    for (int piece : pieces) {
        QTemporaryFile f;
        QVERIFY(f.open());
        PackageSink sink(&f, withKey ? key() : QByteArray());
        for (int at = 0; at < body.size(); at += piece) {
            QByteArray part = body.mid(at, piece);
            QVERIFY(sink.write(part.data(), part.size()));
        }
        QVERIFY(sink.finish());
        // received() counts every byte handed to write(), the trailer included, not just what
        // reached the file.
        QCOMPARE(sink.received(), qint64(body.size()));
        QCOMPARE(sink.deciphered(), deciphered);
        f.seek(0);
        QCOMPARE(f.readAll(), file);
    }
}

void TestPackageSink::writeErrorIsReported()
{
    QTemporaryFile f;
    QVERIFY(f.open());
    const QString path = f.fileName();
    f.close();
    QFile readOnly(path);
    // The file is opened read only, so the sink's first write to it fails.
    QVERIFY(readOnly.open(QIODevice::ReadOnly));
    PackageSink sink(&readOnly, QByteArray());
    QByteArray data(100, 'x');
    QVERIFY(!sink.write(data.data(), data.size()));
    // A refused write is a failure, but not a full disk.
    QVERIFY(!sink.noSpace());
}

void TestPackageSink::fullDiskIsNamed()
{
    // Every write to /dev/full fails as on a full disk.
    QFile full("/dev/full");
    // The test is skipped on machines that lack the device.
    if (!full.open(QIODevice::ReadWrite))
        TAVRO_MACHINE_SKIP("no /dev/full here");
    PackageSink sink(&full, QByteArray());
    QByteArray data(256 * 1024, 'x');
    QVERIFY(!sink.write(data.data(), data.size()));
    QVERIFY(sink.noSpace());
}

QTEST_GUILESS_MAIN(TestPackageSink)
#include "tst_packagesink.moc"
