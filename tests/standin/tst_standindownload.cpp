// The stand-in's package downloads: signed requests, reply headers, real zip
// packages (plain and RC4 with the trailer) and the download fault modes.

#include "rawhttp.h"
#include "soapenvelope.h"
#include "standinfixture.h"
#include "standinprocess.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <unzip.h>

namespace {

const char kDiagPath[] = "/jox/mobile/softCenter/downloadDiagSoftWs.action";
const char kPublicPath[] = "/jox/mobile/softCenter/downloadPublicSoftWs.action";
// The phone path has no /jox prefix, unlike the other two.
const char kPhonePath[] = "/mobile/softCenter/downloadPhoneSoftWs.action";

// RC4 written out from the algorithm, as the test's own oracle.
QByteArray rc4(const QByteArray& key, QByteArray data)
{
    unsigned char s[256];
    for (int n = 0; n < 256; ++n)
        s[n] = uchar(n);
    // The key ends at its first zero byte, if it has one, as a C string would; otherwise its whole
    // size is used.
    const int len = key.indexOf('\0') < 0 ? key.size() : key.indexOf('\0');
    for (int n = 0, j = 0; n < 256; ++n) {
        // The uchar cast keeps key bytes above 0x7F positive; as signed chars they would make j
        // negative and index outside s.
        j = (j + s[n] + uchar(key[n % len])) % 256;
        std::swap(s[n], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < data.size(); ++n) {
        i = (i + 1) % 256;
        j = (j + s[i]) % 256;
        std::swap(s[i], s[j]);
        // XOR with the keystream, so the same call both enciphers and deciphers; data is a copy,
        // changed in place and returned.
        data[n] = char(data[n] ^ s[(s[i] + s[j]) % 256]);
    }
    return data;
}

// Entry names with sizes, every entry read through so its CRC is checked;
// "error" when the archive does not read.
QStringList zipEntries(const QByteArray& archive)
{
    // minizip opens archives by path, so the bytes go to a temporary file that the directory
    // removes when it leaves scope.
    QTemporaryDir dir;
    QFile f(dir.filePath("p.zip"));
    if (!f.open(QIODevice::WriteOnly) || f.write(archive) != archive.size())
        return {"error"};
    f.close();
    unzFile zf = unzOpen64(QFile::encodeName(f.fileName()).constData());
    if (!zf)
        return {"error"};
    QStringList out;
    for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf)) {
        char name[512];
        unz_file_info64 info;
        unzGetCurrentFileInfo64(zf, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        if (unzOpenCurrentFile(zf) != UNZ_OK)
            return {"error"};
        char buf[8192];
        qint64 total = 0;
        int n = 0;
        // Reading each entry to its end lets unzCloseCurrentFile report a CRC mismatch, which
        // turns the result into "error".
        while ((n = unzReadCurrentFile(zf, buf, sizeof buf)) > 0)
            total += n;
        if (n < 0 || unzCloseCurrentFile(zf) != UNZ_OK)
            return {"error"};
        // The size is the count of uncompressed bytes read, e.g. "V2.00/INI_EN 23".
        out << QString("%1 %2").arg(QString::fromUtf8(name)).arg(total);
    }
    unzClose(zf);
    return out;
}

} // namespace

class TestStandinDownload : public QObject
{
    Q_OBJECT

private:
    // One process serves every slot; init resets it before each one.
    StandinProcess m_standin;

    RawHttp::Reply download(const QString& path, const QString& query, const QString& signText,
                            const QString& cc = "5001", const QString& token = "tok-alice", int timeoutMs = 10000)
    {
        QMap<QByteArray, QByteArray> headers;
        headers.insert("cc", cc.toUtf8());
        // The sign header is the MD5 of signText followed by the token. diag() signs "SN-J111",
        // serial SN-J1 then version 11, so the hash is taken over "SN-J111tok-alice". Public and
        // phone downloads sign the version id alone.
        headers.insert("sign", SoapEnvelope::md5(signText + token).toUtf8());
        return RawHttp::exchange(m_standin.port(), RawHttp::get(m_standin.port(), path + "?" + query, headers), timeoutMs);
    }
    RawHttp::Reply diag(int timeoutMs = 10000)
    {
        // Version 11 and device SN-J1 both belong to the first fixture account, whose cc and token
        // are the defaults.
        return download(kDiagPath, "versionDetailId=11&serialNo=SN-J1", "SN-J111", "5001", "tok-alice", timeoutMs);
    }
    QJsonObject lastLogEntry()
    {
        const QJsonArray log = m_standin.requestLog();
        // An empty log yields an empty object, so value() lookups return undefined instead of
        // failing.
        return log.isEmpty() ? QJsonObject() : log.last().toObject();
    }

private slots:
    void initTestCase()
    {
        // The package key is passed so enciphered packages can be served; a failed start fails the
        // whole test case with the launcher's error text.
        QVERIFY2(m_standin.start(StandinFixture::data(), {"--package-key", StandinFixture::packageKeyHex()}),
                 qPrintable(m_standin.errorString()));
    }
    void init()
    {
        QVERIFY(m_standin.reset());
    }

    void diagnosticPackageHasTheVersionLayout()
    {
        const RawHttp::Reply r = diag();
        QCOMPARE(r.status, 200);
        QVERIFY(r.complete);
        QCOMPARE(r.header("code"), QByteArray("0"));
        // The file name is softPackageID, an underscore, then versionNo: ALPHA and V2.00 give
        // ALPHA_V2.00.zip. The entries sit in a folder named after the version.
        QCOMPARE(r.header("content-disposition"), QByteArray("attachment;filename=\"ALPHA_V2.00.zip\""));
        // A Content-Length equal to the body size shows the reply was framed by length, not
        // chunked.
        QCOMPARE(r.header("content-length").toInt(), r.body.size());
        const QStringList entries = zipEntries(r.body);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0], QString("V2.00/INI_EN 23"));
        QVERIFY(entries[1].startsWith("V2.00/ALPHA.dat "));

        const QJsonObject entry = lastLogEntry();
        QCOMPARE(entry.value("kind").toString(), QString("download"));
        QCOMPARE(entry.value("op").toString(), QString("downloadDiagSoftWs"));
        QCOMPARE(entry.value("cc").toString(), QString("5001"));
        QCOMPARE(entry.value("sign").toString(), SoapEnvelope::md5("SN-J111tok-alice"));
        QCOMPARE(entry.value("code").toString(), QString("0"));
        QCOMPARE(entry.value("fileName").toString(), QString("ALPHA_V2.00.zip"));
    }

    void enciphered_and_plainPackagesMatch()
    {
        const RawHttp::Reply enc = download(kPublicPath, "versionDetailId=101", "101");
        const RawHttp::Reply plain = download(kPublicPath, "versionDetailId=102", "102");
        QCOMPARE(enc.header("code"), QByteArray("0"));
        QCOMPARE(enc.header("content-disposition"), QByteArray("attachment;filename=\"toolbox.zip\""));
        QVERIFY(enc.complete);
        // The enciphered reply is the RC4 cipher text of the plain zip followed by a 6-byte JOXENC
        // trailer, so it is 6 bytes longer and does not begin with the PK signature.
        QVERIFY(enc.body.endsWith("JOXENC"));
        QCOMPARE(enc.body.size(), plain.body.size() + 6);
        QVERIFY(!enc.body.startsWith("PK"));
        const QByteArray key = QByteArray::fromHex(StandinFixture::packageKeyHex().toLatin1());
        const QByteArray deciphered = rc4(key, enc.body.left(enc.body.size() - 6));
        // Equality with version 102 requires both packages, random fill included, to come out byte
        // for byte the same.
        QCOMPARE(deciphered, plain.body);
        QCOMPARE(zipEntries(plain.body), (QStringList{"ToolBox/DOWNLOAD.ini 22", "ToolBox/data.bin 40000"}));
    }

    // Every reply reads the one cipher text of the package: a second download
    // and one from an offset give the same bytes.
    void encipheredPackageAgainAndFromAnOffset()
    {
        const RawHttp::Reply full = download(kPublicPath, "versionDetailId=101", "101");
        QVERIFY(full.complete);
        // Over 2000 bytes, so offset 1001 falls inside the body.
        QVERIFY(full.body.size() > 2000);
        QCOMPARE(download(kPublicPath, "versionDetailId=101", "101").body, full.body);
        QMap<QByteArray, QByteArray> headers{{"cc", "5001"},
                                             {"sign", SoapEnvelope::md5("101tok-alice").toUtf8()},
                                             {"Range", "bytes=1001-"}};
        const RawHttp::Reply tail = RawHttp::exchange(
            m_standin.port(), RawHttp::get(m_standin.port(), QString(kPublicPath) + "?versionDetailId=101", headers));
        QCOMPARE(tail.status, 206);
        // The expected Content-Range is "bytes 1001-(size-1)/size": for a 41000-byte body, "bytes
        // 1001-40999/41000".
        QCOMPARE(tail.header("content-range"), QByteArray("bytes 1001-%1/%2").replace("%1", QByteArray::number(full.body.size() - 1)).replace("%2", QByteArray::number(full.body.size())));
        QCOMPARE(tail.body, full.body.mid(1001));
    }

    void mobileApplicationPath()
    {
        const RawHttp::Reply r = download(kPhonePath, "versionDetailId=901", "901");
        QCOMPARE(r.header("code"), QByteArray("0"));
        QCOMPARE(r.header("content-disposition"), QByteArray("attachment;filename=\"TavroMirun_2.0.0.apk\""));
        // The .apk body is still read as a zip with two entries.
        QCOMPARE(zipEntries(r.body).size(), 2);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("signText");
        QTest::addColumn<QString>("cc");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QByteArray>("code");
        // Rows expecting -1 fail the signature or identity check: wrong sign text, another
        // account's token, an unknown cc, or a serial signed on a path that takes none. Rows
        // expecting 1 are correctly signed for the first account but ask for a device, path or
        // version it cannot have.
        QTest::newRow("sign without serial number") << kDiagPath << "versionDetailId=11&serialNo=SN-J1" << "11" << "5001" << "tok-alice" << QByteArray("-1");
        QTest::newRow("other account's token") << kDiagPath << "versionDetailId=11&serialNo=SN-J1" << "SN-J111" << "5001" << "tok-bob" << QByteArray("-1");
        QTest::newRow("unknown cc") << kPublicPath << "versionDetailId=102" << "102" << "5999" << "tok-alice" << QByteArray("-1");
        QTest::newRow("public path, serial signed") << kPublicPath << "versionDetailId=102" << "SN-J1102" << "5001" << "tok-alice" << QByteArray("-1");
        QTest::newRow("serial of another account") << kDiagPath << "versionDetailId=11&serialNo=SN-B1" << "SN-B111" << "5001" << "tok-alice" << QByteArray("1");
        QTest::newRow("public id on the diagnostic path") << kDiagPath << "versionDetailId=102&serialNo=SN-J1" << "SN-J1102" << "5001" << "tok-alice" << QByteArray("1");
        QTest::newRow("unknown id") << kPhonePath << "versionDetailId=77" << "77" << "5001" << "tok-alice" << QByteArray("1");
    }
    void refusals()
    {
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QString, signText);
        QFETCH(QString, cc);
        QFETCH(QString, token);
        QFETCH(QByteArray, code);
        const RawHttp::Reply r = download(path, query, signText, cc, token);
        // A refusal still comes back as HTTP 200; only the code header and the missing attachment
        // name tell it apart.
        QCOMPARE(r.status, 200);
        QCOMPARE(r.header("code"), code);
        QVERIFY(!r.hasHeader("content-disposition"));
    }

    void noHeadersIsRefused()
    {
        // Neither cc nor sign is sent, and the log then records cc as null.
        const RawHttp::Reply r = RawHttp::exchange(m_standin.port(),
                                                   RawHttp::get(m_standin.port(), QString(kPublicPath) + "?versionDetailId=102"));
        QCOMPARE(r.header("code"), QByteArray("-1"));
        QVERIFY(lastLogEntry().value("cc").isNull());
    }

    void encipheredPackageNeedsTheKey()
    {
        // A separate instance without a key, so the shared one keeps its key; it stops when it
        // leaves scope.
        StandinProcess keyless;
        QVERIFY2(keyless.start(StandinFixture::data()), qPrintable(keyless.errorString()));
        QMap<QByteArray, QByteArray> headers{{"cc", "5001"}, {"sign", SoapEnvelope::md5("101tok-alice").toUtf8()}};
        const RawHttp::Reply r = RawHttp::exchange(
            keyless.port(), RawHttp::get(keyless.port(), QString(kPublicPath) + "?versionDetailId=101", headers));
        // A missing key is a server error: 500, no code header, and a body that names the package
        // key.
        QCOMPARE(r.status, 500);
        QVERIFY(!r.hasHeader("code"));
        QVERIFY(r.body.contains("package key"));
    }

    void faultModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // Expected strings encode three observations. The first is the code header, or "none". The
        // second is the file name: "no" when absent, "yes" when it is the normal one, else the
        // name given. The third is the body: "full", "chunked", "cutN" for N bytes of an
        // incomplete reply, or a byte count for a complete but different one.
        QTest::newRow("code -1") << "code" << "-1" << "code=-1 name=no body=0";
        QTest::newRow("code 7") << "code" << "7" << "code=7 name=no body=0";
        QTest::newRow("no code") << "nocode" << "" << "code=none name=yes body=full";
        QTest::newRow("no file name") << "noname" << "" << "code=0 name=no body=full";
        QTest::newRow("hostile name") << "hostile" << "" << "code=0 name=../../evil.zip body=full";
        QTest::newRow("given hostile name") << "hostile" << "C:\\Windows\\x.zip" << "code=0 name=C:\\Windows\\x.zip body=full";
        QTest::newRow("HTTP 503") << "status" << "503" << "code=none name=no body=0";
        QTest::newRow("no length") << "nolength" << "" << "code=0 name=yes body=chunked";
        QTest::newRow("drop after 100 bytes") << "drop" << "100" << "code=0 name=yes body=cut100";
        QTest::newRow("drop at once") << "drop" << "0" << "code=0 name=yes body=cut0";
    }
    void faultModes()
    {
        QFETCH(QString, mode);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // The reference body is fetched before arming, while requests are still served normally.
        const QByteArray full = diag().body;
        // The last argument arms the fault for a single request.
        QVERIFY(m_standin.setFault("downloadDiagSoftWs", mode, value, 1));
        const RawHttp::Reply r = diag();
        QVERIFY(!r.timedOut);
        QString body;
        // Chunked counts as right only when the body arrived whole, matches, and came without
        // Content-Length.
        if (r.header("transfer-encoding") == "chunked")
            body = r.complete && r.body == full && !r.hasHeader("content-length") ? "chunked" : "chunked-wrong";
        else if (r.complete)
            body = r.body == full ? "full" : QString::number(r.body.size());
        else
            body = QString("cut%1").arg(r.body.size());
        const QByteArray cd = r.header("content-disposition");
        // Takes the text after filename=" (10 characters) and chops the closing quote:
        // attachment;filename="../../evil.zip" gives ../../evil.zip.
        const QString name = !r.hasHeader("content-disposition") ? "no"
            : cd == "attachment;filename=\"ALPHA_V2.00.zip\"" ? "yes"
                                                              : QString::fromUtf8(cd.mid(cd.indexOf("filename=\"") + 10).chopped(1));
        const QString got = QString("code=%1 name=%2 body=%3")
                                .arg(r.hasHeader("code") ? QString::fromUtf8(r.header("code")) : "none", name, body);
        QCOMPARE(got, expected);
        // Used up: the next request is served normally.
        QCOMPARE(diag().body, full);
    }

    void faultForOnePackage()
    {
        const QByteArray fullDiag = diag().body;
        const QByteArray fullPublic = download(kPublicPath, "versionDetailId=102", "102").body;
        // Armed for package 11 only: the other package goes out whole, and
        // the package's switch wins over the operation's.
        QVERIFY(m_standin.setFault("download/11", "drop", "10"));
        QVERIFY(m_standin.setFault("downloadDiagSoftWs", "noname"));
        QCOMPARE(download(kPublicPath, "versionDetailId=102", "102").body, fullPublic);
        RawHttp::Reply r = diag();
        QVERIFY(!r.complete);
        // The 10-byte drop wins over noname: only the first 10 bytes arrive, and the reply is
        // incomplete.
        QCOMPARE(r.body, fullDiag.left(10));
        // A one-shot fault on operation and package takes the next request, which returns code 7;
        // the request after it falls back to the standing drop fault.
        QVERIFY(m_standin.setFault("downloadDiagSoftWs/11", "code", "7", 1));
        r = diag();
        QCOMPARE(r.header("code"), QByteArray("7"));
        r = diag();
        QVERIFY(!r.complete);
    }

    void stallGoesSilentHalfway()
    {
        const QByteArray full = download(kPublicPath, "versionDetailId=102", "102").body;
        // The client waits only 800 ms; the test expects it to time out holding the first half of
        // the body, size / 2 rounded down, e.g. 20150 bytes of 40301.
        QVERIFY(m_standin.setFault("download", "stall", "1500", 1));
        const RawHttp::Reply r = download(kPublicPath, "versionDetailId=102", "102", "5001", "tok-alice", 800);
        QVERIFY(r.timedOut);
        // Status 200 is already in hand, so the headers arrived before the reply went silent.
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, full.left(full.size() / 2));
    }

    void trickleIsSlowButComplete()
    {
        QVERIFY(m_standin.setFault("downloadDiagSoftWs", "trickle", "40", 1));
        const RawHttp::Reply r = diag();
        QVERIFY(r.complete);
        QCOMPARE(zipEntries(r.body).size(), 2);
        // About 300 bytes in 1 KiB steps: one pause at least.
        QVERIFY(r.elapsedMs >= 35);
        // The log entry names the fault mode that was applied.
        QCOMPARE(lastLogEntry().value("fault").toObject().value("mode").toString(), QString("trickle"));
    }

    void generatedEntriesAreStreamed()
    {
        // A package far larger than any read step still arrives whole.
        QJsonObject data = StandinFixture::data();
        QJsonObject software = data.value("software").toObject();
        QJsonArray pub = software.value("public").toArray();
        // A 3,000,000-byte random entry, stored and RC4-enciphered, added as version 999 of a new
        // public package.
        pub.append(QJsonObject{{"softId", 99}, {"softPackageID", "BIG"},
                               {"versions", QJsonArray{QJsonObject{
                                    {"versionDetailId", 999}, {"versionNo", "V1"}, {"lanId", 1001},
                                    {"package", QJsonObject{{"method", "store"}, {"cipher", "rc4"},
                                                            {"files", QJsonArray{QJsonObject{{"name", "BIG/blob"}, {"size", 3000000}, {"fill", "random"}}}}}}}}}});
        software.insert("public", pub);
        data.insert("software", software);
        QVERIFY(m_standin.loadData(data));
        const RawHttp::Reply r = download(kPublicPath, "versionDetailId=999", "999", "5001", "tok-alice", 30000);
        QVERIFY(r.complete);
        QVERIFY(r.body.endsWith("JOXENC"));
        const QByteArray key = QByteArray::fromHex(StandinFixture::packageKeyHex().toLatin1());
        QCOMPARE(zipEntries(rc4(key, r.body.left(r.body.size() - 6))), QStringList{"BIG/blob 3000000"});
        // Loads the plain fixture back so the added package does not stay for later slots.
        QVERIFY(m_standin.loadData(StandinFixture::data()));
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestStandinDownload)
#include "tst_standindownload.moc"
