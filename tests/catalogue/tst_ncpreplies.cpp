// The old web service's NCP replies: software lists with history versions in
// one language, and the serial numbers of an account.
#include "boundedxml.h"
#include "fixedtext.h"
#include "ncpreplyreader.h"

#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace {

// Wraps a body in a UTF-8 declaration and the NCP root element, the only root the reader accepts;
// rows that test another root or non-XML build their bytes directly instead.
QByteArray ncp(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NCP>" + body + "</NCP>";
}

// Builds one auto element with name and autoTypeId attributes, an autoVersion child carrying
// topVersion "V9.00" and the package code, then the given version elements. The default typeId "7"
// appears in the expected entries only for lists read with type 2; with type 1 the vehicle-type
// field stays empty.
QByteArray software(const QByteArray& name, const QByteArray& code, const QByteArray& versions,
                    const QByteArray& typeId = "7")
{
    return "<auto name=\"" + name + "\" autoTypeId=\"" + typeId + "\"><autoVersion topVersion=\"V9.00\" code=\"" + code
        + "\"/>" + versions + "</auto>";
}

// One auto-version holding a single auto-software for language lan; its text is the detail id and
// its softDesc is "d" followed by the version, so each description can be told apart.
QByteArray version(const QByteArray& v, const QByteArray& lan, int id)
{
    return "<auto-version version=\"" + v + "\"><auto-software lanId=\"" + lan + "\" softDesc=\"d" + v + "\">"
        + QByteArray::number(id) + "</auto-software></auto-version>";
}

// "name,code,id,version,versionNo,lanId,vehicleType" per entry, ";" between.
QString entries(const QList<WebSoft>& list)
{
    // Seven fields per entry, so an entry whose fields are empty still shows its six commas (e.g.
    // "B,,3,3,,2,"); an empty list gives the empty string.
    QStringList out;
    for (const WebSoft& s : list)
        out << QStringList{ FixedText::text(s.softName), FixedText::text(s.softPackageID),
                            QString::number(s.versionDetailId), FixedText::text(s.version),
                            FixedText::text(s.versionNo), QString::number(s.lanId),
                            FixedText::text(s.diagVehicleType) }
                   .join(',');
    return out.join(';');
}

// "name:version/id version/id" per software, ";" between.
QString histories(const HistoryMap& map)
{
    QStringList out;
    // Walks the map in its own iteration order; a name whose history is empty still appears as
    // "name:", which tells "known with no older versions" apart from "absent".
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QStringList versions;
        for (const HistoryVersion& h : it.value())
            versions << h.version + '/' + QString::number(h.versionDetailId);
        out << it.key() + ':' + versions.join(' ');
    }
    return out.join(';');
}

// A serial number, then elements nested below the root until the document
// is levels deep (the root counts).
QByteArray nestedReply(int levels, const QByteArray& declaration = "<?xml version=\"1.0\"?>")
{
    // The root is one level, so levels 3 gives NCP with two nested a elements below it.
    const int inner = levels - 1;
    QByteArray out = declaration + "<NCP><productSerialNo>1</productSerialNo>";
    // Each level adds "<a>" and "</a>", 7 bytes, plus 6 for "</NCP>"; for 200 000 levels that is 1
    // 400 006 bytes reserved once rather than grown step by step.
    out.reserve(out.size() + inner * 7 + 6);
    for (int i = 0; i < inner; ++i)
        out += "<a>";
    for (int i = 0; i < inner; ++i)
        out += "</a>";
    return out + "</NCP>";
}

} // namespace

class TestNcpReplies : public QObject
{
    Q_OBJECT
private slots:
    void softList_data();
    void softList();
    void errorKeepsEarlierEntries();
    void historyReplacedAcrossCalls();
    void gb2312Reply();
    void overLongTexts();
    void fromFile();
    void serialList_data();
    void serialList();
    void nesting_data();
    void nesting();
    void entityRefused_data();
    void entityRefused();
};

// Columns: the raw reply, the list type passed to the reader and expected on every record, the
// language id, the expected result, the flattened records and the flattened history map.
void TestNcpReplies::softList_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("lan");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("history");

    // A root with no children is a valid, empty list.
    QTest::newRow("no children") << ncp("") << 1 << "2" << true << "" << "";
    // An error element with id 0 does not stop reading; the software after it is still listed.
    QTest::newRow("error 0 first") << ncp("<error id=\"0\"/>" + software("BMW", "BMW", version("21.10", "2", 5)))
                                   << 1 << "2" << true << "BMW,BMW,5,21.10,V9.00,2," << "BMW:";
    // Any other error id makes the call fail, and nothing after the error is kept.
    QTest::newRow("error 7") << ncp("<error id=\"7\"/>" + software("BMW", "BMW", version("21.10", "2", 5))) << 1
                             << "2" << false << "" << "";
    // An error with no id attribute fails like a non-zero one.
    QTest::newRow("error without id") << ncp("<error/>" + software("BMW", "BMW", version("21.10", "2", 5))) << 1
                                      << "2" << false << "" << "";
    // The first auto-version becomes the record and versionNo comes from topVersion; the remaining
    // versions go to the history in the order they appear.
    QTest::newRow("three versions")
        << ncp(software("BMW", "BMW", version("21.10", "2", 5) + version("21.00", "2", 4) + version("20.00", "2", 3)))
        << 1 << "2" << true << "BMW,BMW,5,21.10,V9.00,2," << "BMW:21.00/4 20.00/3";
    // Among the auto-software elements of the first version, the one whose lanId matches the
    // requested language supplies the detail id and lanId.
    QTest::newRow("language chosen")
        << ncp(software("BMW", "BMW", "<auto-version version=\"21.10\"><auto-software lanId=\"1\">9</auto-software>"
                                      "<auto-software lanId=\"3\">10</auto-software></auto-version>"))
        << 1 << "3" << true << "BMW,BMW,10,21.10,V9.00,3," << "BMW:";
    // With no auto-software in the requested language there is no record, yet the name still gets
    // an (empty) history entry.
    QTest::newRow("other languages only") << ncp(software("Ford", "FORD", version("1.0", "1", 2))) << 1 << "2" << true
                                          << "" << "Ford:";
    // "02" does not match "2", so lanId is compared as text, not as a number.
    QTest::newRow("lanId compared as text") << ncp(software("Ford", "FORD", version("1.0", "02", 2))) << 1 << "2"
                                            << true << "" << "Ford:";
    // With type 2 and a code ending in ".exe", no record is made and every version, the first
    // included, goes to the history.
    QTest::newRow(".exe code")
        << ncp(software("Tool", "setup.exe", version("2.0", "2", 8) + version("1.0", "2", 7))) << 2 << "2" << true
        << "" << "Tool:2.0/8 1.0/7";
    // A zero character ends the stored code; the ".exe" test sees what is stored.
    QTest::newRow(".exe code before a zero character")
        << ncp(software("Tool", QByteArray("t.exe\0\0", 7), version("2.0", "2", 8))) << 2 << "2" << true << ""
        << "Tool:2.0/8";
    // The ".exe" test is case-sensitive: an upper-case suffix gives an ordinary record, which with
    // type 2 also keeps the vehicle type "7".
    QTest::newRow(".EXE is ordinary") << ncp(software("Tool", "SETUP.EXE", version("2.0", "2", 8))) << 2 << "2" << true
                                      << "Tool,SETUP.EXE,8,2.0,V9.00,2,7" << "Tool:";
    QTest::newRow("public list") << ncp(software("Help", "HELP", version("1.5", "2", 6), "31")) << 2 << "2" << true
                                 << "Help,HELP,6,1.5,V9.00,2,31" << "Help:";
    // Both autos give records, but the history is keyed by name, so the second BMW's history (4/4)
    // replaces the first's (1/1).
    QTest::newRow("same name twice")
        << ncp(software("BMW", "BMW", version("2", "2", 2) + version("1", "2", 1))
               + software("BMW", "BMW2", version("5", "2", 5) + version("4", "2", 4)))
        << 1 << "2" << true << "BMW,BMW,2,2,V9.00,2,;BMW,BMW2,5,5,V9.00,2," << "BMW:4/4";
    // An auto without autoVersion gives an empty code and versionNo; its first version is still
    // read.
    QTest::newRow("auto without autoVersion")
        << ncp(software("A", "A1", version("1", "2", 1))
               + "<auto name=\"B\" autoTypeId=\"x\">" + version("3", "2", 3) + "</auto>")
        << 1 << "2" << true << "A,A1,1,1,V9.00,2,;B,,3,3,,2," << "A:;B:";
    // Only auto elements directly under the root count, so X inside list is skipped; an
    // auto-software directly under auto, outside any auto-version, is ignored as well.
    QTest::newRow("elements elsewhere ignored")
        << ncp("<list>" + software("X", "X", version("1", "2", 1)) + "</list><productSerialNo>1</productSerialNo>"
               + software("Y", "Y", "<auto-software lanId=\"2\">4</auto-software>" + version("1", "2", 1)))
        << 1 << "2" << true << "Y,Y,1,1,V9.00,2," << "Y:";
    // The detail id "abc" is not a number and is stored as 0; the record is still made.
    QTest::newRow("detail id not a number") << ncp(software("Z", "Z", version("1", "2", 0).replace(">0<", ">abc<")))
                                            << 1 << "2" << true << "Z,Z,0,1,V9.00,2," << "Z:";
    // Any root other than NCP fails, even a name that starts with NCP.
    QTest::newRow("other root") << QByteArray("<NCPX>" + software("BMW", "BMW", version("1", "2", 1)) + "</NCPX>")
                                << 1 << "2" << false << "" << "";
    QTest::newRow("not XML") << QByteArray("<html><body>Service down") << 1 << "2" << false << "" << "";
    QTest::newRow("empty") << QByteArray() << 1 << "2" << false << "" << "";
}

// The list is seeded with one record so the test shows that the reader replaces the list rather
// than appending to it, on success and on failure alike.
void TestNcpReplies::softList()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, type);
    QFETCH(QString, lan);
    QList<WebSoft> out;
    out.append(WebSoft()); // cleared first
    HistoryMap historyMap;
    QFETCH(bool, ok);
    QFETCH(QString, entries);
    QFETCH(QString, history);
    QCOMPARE(NcpReplyReader::readSoftList(reply, &out, &historyMap, type, lan), ok);
    QCOMPARE(::entries(out), entries);
    QCOMPARE(histories(historyMap), history);
    // Every record carries the list type it was read with.
    for (const WebSoft& s : out)
        QCOMPARE(s.type, type);
}

// An error in the middle returns false but keeps what was read before it: A's record and its
// history stay, and B after the error is never read.
void TestNcpReplies::errorKeepsEarlierEntries()
{
    QList<WebSoft> out;
    HistoryMap history;
    const QByteArray reply = ncp(software("A", "A", version("2", "2", 2) + version("1", "2", 1)) + "<error id=\"3\"/>"
                                 + software("B", "B", version("1", "2", 1)));
    QVERIFY(!NcpReplyReader::readSoftList(reply, &out, &history, 1, "2"));
    QCOMPARE(entries(out), QString("A,A,2,2,V9.00,2,"));
    QCOMPARE(histories(history), QString("A:1/1"));
}

// History for a name is replaced on each call; other names such as "Kept" are left untouched.
void TestNcpReplies::historyReplacedAcrossCalls()
{
    HistoryMap history;
    history.insert("Kept", { HistoryVersion{ "0.1", 1 } });
    QList<WebSoft> out;
    QVERIFY(NcpReplyReader::readSoftList(ncp(software("BMW", "B", version("3", "2", 3) + version("2", "2", 2))), &out,
                                         &history, 1, "2"));
    // The second reply has BMW only in language 1, so the second call gives no record and resets
    // BMW's history to empty, and the list from the first call is cleared.
    QVERIFY(NcpReplyReader::readSoftList(ncp(software("BMW", "B", version("3", "1", 3))), &out, &history, 1, "2"));
    QCOMPARE(out.size(), 0);
    QCOMPARE(histories(history), QString("BMW:;Kept:0.1/1"));
}

// A reply declared as GB2312 has its attributes decoded, so the stored name and description match
// the Unicode originals.
void TestNcpReplies::gb2312Reply()
{
    QTextCodec* gbk = QTextCodec::codecForName("GB2312");
    // The test depends on a GB2312 codec being available in this Qt build.
    QVERIFY(gbk);
    const QString name = QString::fromUtf8("宝马诊断");
    const QString desc = QString::fromUtf8("发动机");
    const QByteArray reply = "<?xml version=\"1.0\" encoding=\"GB2312\"?><NCP><auto name=\"" + gbk->fromUnicode(name)
        + "\" autoTypeId=\"3\"><autoVersion topVersion=\"V2\" code=\"BMW\"/><auto-version version=\"2\">"
          "<auto-software lanId=\"1\" softDesc=\"" + gbk->fromUnicode(desc) + "\">12</auto-software></auto-version>"
          "<auto-version version=\"1\"><auto-software lanId=\"1\">11</auto-software></auto-version></auto></NCP>";
    QList<WebSoft> out;
    HistoryMap history;
    QVERIFY(NcpReplyReader::readSoftList(reply, &out, &history, 1, "1"));
    QCOMPARE(out.size(), 1);
    // Names are UTF-8 in the records, so the history look-up by name works.
    QCOMPARE(FixedText::text(out.at(0).softName), name);
    QCOMPARE(FixedText::text(out.at(0).softDescription), desc);
    QCOMPARE(history.value(FixedText::text(out.at(0).softName)).size(), 1);
}

// Texts longer than their fixed-size record fields are cut to fit, never past a field's end.
void TestNcpReplies::overLongTexts()
{
    const QString longName = QString(300, QChar(0x5b9d)); // 3 bytes each in UTF-8
    const QString longDesc = QString(5000, QLatin1Char('d'));
    const QByteArray reply = ncp("<auto name=\"" + longName.toUtf8() + "\" autoTypeId=\"1\"><autoVersion topVersion=\""
                                 + QByteArray(400, '9') + "\" code=\"C\"/><auto-version version=\"1\">"
                                   "<auto-software lanId=\"2\" softDesc=\"" + longDesc.toUtf8()
                                 + "\">1</auto-software></auto-version></auto>");
    QList<WebSoft> out;
    HistoryMap history;
    QVERIFY(NcpReplyReader::readSoftList(reply, &out, &history, 1, "2"));
    QCOMPARE(out.size(), 1);
    const WebSoft& s = out.at(0);
    // The name field holds at most 259 bytes before its terminator; 86 characters take 258 bytes,
    // and an 87th would need 261, so only 86 whole characters are kept.
    QCOMPARE(FixedText::text(s.softName), QString(86, QChar(0x5b9d))); // 258 bytes: whole characters only
    QCOMPARE(s.softName[259], '\0');
    // 400 digits are cut to the same 259-byte limit; each digit is one byte.
    QCOMPARE(FixedText::text(s.versionNo).size(), 259);
    // The description field keeps 4095 single-byte characters out of 5000.
    QCOMPARE(FixedText::text(s.softDescription).size(), 4095);
    QVERIFY(history.contains(longName)); // the map keeps the whole name
}

// The instance methods read a file and hand its contents to the same parsing; a file that cannot
// be read gives false and still clears the output.
void TestNcpReplies::fromFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("diagnosticlist.xml");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(ncp(software("BMW", "BMW", version("21.10", "2", 5))));
    f.close();
    NcpReplyReader reader;
    QList<WebSoft> out;
    HistoryMap history;
    QVERIFY(reader.parseNcpSoftList(path, &out, &history, 1, "2"));
    QCOMPARE(out.size(), 1);
    out.append(WebSoft());
    QVERIFY(!reader.parseNcpSoftList(dir.filePath("missing.xml"), &out, &history, 1, "2"));
    QVERIFY(out.isEmpty());
    QStringList serials{ "old" };
    QVERIFY(!reader.parseNcpSerialList(dir.filePath("missing.xml"), &serials));
    QVERIFY(serials.isEmpty());
}

// Only productSerialNo elements directly under the root are collected, in document order; other
// siblings and nested ones are skipped.
void TestNcpReplies::serialList_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("serials");
    QTest::newRow("two") << ncp("<productSerialNo>980540000001</productSerialNo><x/>"
                                "<productSerialNo>984050000002</productSerialNo>")
                         << true << QStringList{ "980540000001", "984050000002" };
    QTest::newRow("none") << ncp("") << true << QStringList();
    QTest::newRow("nested ignored") << ncp("<a><productSerialNo>1</productSerialNo></a>") << true << QStringList();
    QTest::newRow("other root") << QByteArray("<XX><productSerialNo>1</productSerialNo></XX>") << false
                                << QStringList();
    QTest::newRow("not XML") << QByteArray("refused: wrong password") << false << QStringList();
}

void TestNcpReplies::serialList()
{
    QFETCH(QByteArray, reply);
    // Seeded with "stale" so each row shows the list is cleared, including on failure.
    QStringList out{ "stale" };
    QFETCH(bool, ok);
    QFETCH(QStringList, serials);
    QCOMPARE(NcpReplyReader::readSerialList(reply, &out), ok);
    QCOMPARE(out, serials);
}

// A reply nesting deeper than any real one is refused as unreadable, before
// the parser's recursion runs out of stack (200 000 levels crashed it).
void TestNcpReplies::nesting_data()
{
    // BoundedXml::MaxDepth is the deepest document accepted; one level more is refused by both
    // readers.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");
    QTest::newRow("at the bound") << nestedReply(BoundedXml::MaxDepth) << true;
    QTest::newRow("one level more") << nestedReply(BoundedXml::MaxDepth + 1) << false;
    QTest::newRow("200 000 levels") << nestedReply(200000) << false;
    // A declaration other parsers stop at is no way around the bound.
    QTest::newRow("200 000 levels, XML 1.1") << nestedReply(200000, "<?xml version=\"1.1\"?>") << false;
    QTest::newRow("200 000 levels, GB2312") << nestedReply(200000, "<?xml version=\"1.0\" encoding=\"GB2312\"?>")
                                            << false;
}

// The same depth bound applies to both readers; on success the serial list holds only the "1"
// written before the nesting.
void TestNcpReplies::nesting()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);
    QStringList serials{ "stale" };
    QCOMPARE(NcpReplyReader::readSerialList(reply, &serials), ok);
    QCOMPARE(serials, ok ? QStringList{ "1" } : QStringList());
    QList<WebSoft> soft{ WebSoft() };
    HistoryMap history;
    QCOMPARE(NcpReplyReader::readSoftList(reply, &soft, &history, 1, "2"), ok);
    // The soft list is empty whatever the result, since the nested replies contain no auto element
    // and the reader clears the list first.
    QVERIFY(soft.isEmpty());
}

// A reply declaring an entity of its own is refused at the declaration: the
// parser copied its text at every reference, so one of 110 000 characters
// referenced 10 000 times (140 KB) ran for 41 s to 2 GB and aborted.
void TestNcpReplies::entityRefused_data()
{
    // The entity text is 110 000 bytes and the references total 30 000 bytes.
    QTest::addColumn<QByteArray>("reply");
    const QByteArray dtd = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE NCP [<!ENTITY a \""
        + QByteArray(110000, 'A') + "\">]>";
    const QByteArray references = QByteArray("&a;").repeated(10000);
    QTest::newRow("in a serial number")
        << dtd + "<NCP><productSerialNo>" + references + "</productSerialNo></NCP>";
    QTest::newRow("in a description")
        << dtd + "<NCP>" + software("A", "A", "<auto-version version=\"1\"><auto-software lanId=\"2\" softDesc=\""
                                       + references + "\">1</auto-software></auto-version>")
               + "</NCP>";
    // Even a short entity that is never used is refused, so the refusal comes from the declaration
    // itself, not from expansion.
    QTest::newRow("never referenced")
        << QByteArray("<!DOCTYPE NCP [<!ENTITY a \"A\">]><NCP><productSerialNo>1</productSerialNo></NCP>");
}

// Both readers refuse, clear their lists and add nothing to the history.
void TestNcpReplies::entityRefused()
{
    QFETCH(QByteArray, reply);
    QStringList serials{ "stale" };
    QVERIFY(!NcpReplyReader::readSerialList(reply, &serials));
    QVERIFY(serials.isEmpty());
    QList<WebSoft> soft{ WebSoft() };
    HistoryMap history;
    QVERIFY(!NcpReplyReader::readSoftList(reply, &soft, &history, 1, "2"));
    QVERIFY(soft.isEmpty());
    QVERIFY(history.isEmpty());
}

// Runs the tests with a non-GUI application object; the moc include is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestNcpReplies)
#include "tst_ncpreplies.moc"
