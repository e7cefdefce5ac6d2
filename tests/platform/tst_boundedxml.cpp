// The bounded parse that stands in for QDomDocument::setContent: the same
// documents read to the same tree, with the same error and place when they
// do not; only nesting past the bound, too many declarations and internal
// entities are refused in addition, and a refused text leaves the document
// as it was.
#include "boundedxml.h"

#include <QBuffer>
#include <QDomDocument>
#include <QTextCodec>
#include <QtTest>

namespace {

// Puts levels opening <a> tags and then as many closing tags after the prolog. Each open tag is 3
// characters, so with a bound of D the first tag past it ends at column 3D+3; for D = 2, the text
// <a><a><a> would be refused at 9.
QByteArray nested(int levels, const QByteArray& prolog = QByteArray())
{
    QByteArray out = prolog;
    for (int i = 0; i < levels; ++i)
        out += "<a>";
    for (int i = 0; i < levels; ++i)
        out += "</a>";
    return out;
}

// A DTD of count declarations made by one(i).
template <typename Make>
QByteArray declaring(int count, Make one)
{
    // Each declaration is built from its index in decimal, so the names never repeat.
    QByteArray out = "<!DOCTYPE r [";
    for (int i = 0; i < count; ++i)
        out += one(QByteArray::number(i));
    return out + "]><r/>";
}

QByteArray entity(const QByteArray& i)
{
    // An internal entity with the value x, a kind the bounded parse refuses.
    return "<!ENTITY e" + i + " \"x\">";
}

// Declarations a document may still carry, by turns: external and unparsed
// entities, notations and attributes.
QByteArray allowed(const QByteArray& i)
{
    // Kinds cycle by the index mod 4, so any run of four or more mixes all of them; index 5, for
    // example, gives the unparsed entity u5.
    switch (i.toInt() % 4) {
    case 0:
        return "<!ENTITY x" + i + " SYSTEM \"x" + i + ".xml\">";
    case 1:
        return "<!ENTITY u" + i + " SYSTEM \"u.gif\" NDATA n0>";
    case 2:
        return "<!NOTATION n" + i + " SYSTEM \"n\">";
    default:
        return "<!ATTLIST r a" + i + " CDATA #IMPLIED>";
    }
}

} // namespace

class TestBoundedXml : public QObject
{
    Q_OBJECT
private slots:
    void sameAsDocumentReader_data();
    void sameAsDocumentReader();
    void deeperRefused_data();
    void deeperRefused();
    void tooManyDeclarationsRefused_data();
    void tooManyDeclarationsRefused();
    void internalEntitiesRefused_data();
    void internalEntitiesRefused();
};

void TestBoundedXml::sameAsDocumentReader_data()
{
    QTest::addColumn<QByteArray>("text");
    // Every row is parsed by QDomDocument::setContent as the reference, and BoundedXml must agree
    // with it in result, error, line, column and tree.
    QTest::newRow("list") << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup>\n  <soft softId=\"1\">\n"
                                        "    <softName>A &amp; B</softName>\n  </soft>\n</setup>\n");
    QTest::newRow("markup of every kind")
        << QByteArray("<a><b x='1' y=\"&amp;&#x41;\">t<![CDATA[ <z> ]]>  <!-- c --><?pi data?></b>\n  <c/></a>");
    // Every declaration the guards pass on reaches the document's type.
    QTest::newRow("internal subset")
        << QByteArray("<!DOCTYPE r [<!NOTATION gif SYSTEM 'viewer'><!NOTATION png PUBLIC '-//png'>"
                      "<!ENTITY ext SYSTEM 'ext.xml'><!ENTITY pub PUBLIC '-//pub' 'pub.xml'>"
                      "<!ENTITY pic SYSTEM 'pic.gif' NDATA gif><!ENTITY % pe SYSTEM 'pe.dtd'>%pe;"
                      "<!ATTLIST r a CDATA 'd' img ENTITY #IMPLIED>]><r img='pic'>&ext;&pub; &amp;&#x41; &undefined;</r>");
    QTest::newRow("external subset") << QByteArray("<!DOCTYPE r SYSTEM 'ext.dtd'><r>&x;</r>");
    QTest::newRow("prefixes") << QByteArray("<p:r xmlns:p='u'><p:a p:b='1'/></p:r>");
    QTest::newRow("XML 1.1") << QByteArray("<?xml version='1.1'?><r/>");
    // The attribute bytes are GB2312-encoded, so the declared encoding has to be followed for the
    // trees to match.
    QTest::newRow("GB2312") << "<?xml version=\"1.0\" encoding=\"GB2312\"?><r a=\""
            + QTextCodec::codecForName("GB2312")->fromUnicode(QString::fromUtf8("宝马")) + "\"/>";
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf<r>bom</r>");
    QTest::newRow("white space only") << QByteArray("<r>\n  \n</r>");
    // Exactly at the depth bound the text is still accepted and matches the reference.
    QTest::newRow("at the bound") << nested(BoundedXml::MaxDepth);
    // Exactly MaxDeclarations permitted declarations are still accepted.
    QTest::newRow("declarations at the bound") << declaring(BoundedXml::MaxDeclarations, allowed);
    // The malformed rows from here on must fail with the reference's own message and position.
    QTest::newRow("cut") << QByteArray("<r>");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("two roots") << QByteArray("<r/><s/>");
    QTest::newRow("text before the root") << QByteArray("text<r/>");
    QTest::newRow("zero byte") << QByteArray("<\0r/>", 5);
}

void TestBoundedXml::sameAsDocumentReader()
{
    QFETCH(QByteArray, text);
    QDomDocument expected;
    QString expectedError;
    int expectedLine = 0;
    int expectedColumn = 0;
    // Namespace processing is off in the reference parse; its results are computed once and
    // compared on both passes below.
    const bool expectedRead = expected.setContent(text, false, &expectedError, &expectedLine, &expectedColumn);

    // The first pass uses the byte-array overload and the second the QIODevice one, each with a
    // fresh document and fresh outputs.
    for (const bool fromDevice : { false, true }) {
        QDomDocument doc;
        QString error;
        int line = 0;
        int column = 0;
        QBuffer buffer(&text);
        buffer.open(QIODevice::ReadOnly);
        const bool read = fromDevice ? BoundedXml::setContent(&doc, &buffer, &error, &line, &column)
                                     : BoundedXml::setContent(&doc, text, &error, &line, &column);
        QCOMPARE(read, expectedRead);
        QCOMPARE(error, expectedError);
        QCOMPARE(line, expectedLine);
        QCOMPARE(column, expectedColumn);
        if (read)
            QCOMPARE(doc.toString(1), expected.toString(1));
    }
}

void TestBoundedXml::deeperRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("column");
    QTest::newRow("one level more") << nested(BoundedXml::MaxDepth + 1) << 3 * BoundedXml::MaxDepth + 3;
    QTest::newRow("200 000 levels") << nested(200000) << 3 * BoundedXml::MaxDepth + 3;
    // With no closing tags at all, the refusal still comes at the same column, as soon as the
    // depth passes the bound while reading.
    QTest::newRow("left open") << QByteArray("<a>").repeated(200000) << 3 * BoundedXml::MaxDepth + 3;
}

void TestBoundedXml::deeperRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(int, column);
    QDomDocument doc;
    QVERIFY(doc.setContent(QByteArray("<kept/>")));
    QString error;
    int line = 0;
    int at = 0;
    QVERIFY(!BoundedXml::setContent(&doc, text, &error, &line, &at));
    QCOMPARE(error, BoundedXml::tooDeepMessage());
    QCOMPARE(line, 1);
    QCOMPARE(at, column);
    QCOMPARE(doc.documentElement().tagName(), QStringLiteral("kept"));
}

void TestBoundedXml::tooManyDeclarationsRefused_data()
{
    // Qt's reader takes time that grows with the square of these (a few
    // thousand take seconds), so past the bound the parse stops at once.
    QTest::addColumn<QByteArray>("text");
    // One declaration past the bound.
    const int over = BoundedXml::MaxDeclarations + 1;
    QTest::newRow("external entities")
        << declaring(over, [](const QByteArray& i) { return "<!ENTITY x" + i + " SYSTEM \"x" + i + ".xml\">"; });
    QTest::newRow("40 000 external entities")
        << declaring(40000, [](const QByteArray& i) { return "<!ENTITY x" + i + " SYSTEM \"x.xml\">"; });
    QTest::newRow("unparsed entities") << declaring(over, [](const QByteArray& i) {
        // Index 0 gives a notation and every other index an unparsed entity, so the over
        // declarations mix kinds and still pass the single bound together.
        return i == "0" ? QByteArray("<!NOTATION n SYSTEM \"n\">") : "<!ENTITY u" + i + " SYSTEM \"u\" NDATA n>";
    });
    QTest::newRow("attributes") << declaring(over, [](const QByteArray& i) {
        return "<!ATTLIST r a" + i + " CDATA #IMPLIED>";
    });
    QTest::newRow("notations")
        << declaring(over, [](const QByteArray& i) { return "<!NOTATION n" + i + " SYSTEM \"n\">"; });
    QTest::newRow("of every kind") << declaring(over, allowed);
}

void TestBoundedXml::tooManyDeclarationsRefused()
{
    QFETCH(QByteArray, text);
    QDomDocument doc;
    QVERIFY(doc.setContent(QByteArray("<kept/>")));
    QString error;
    // Only the message is checked here, not the position.
    QVERIFY(!BoundedXml::setContent(&doc, text, &error));
    QCOMPARE(error, BoundedXml::tooManyDeclarationsMessage());
    QCOMPARE(doc.documentElement().tagName(), QStringLiteral("kept"));
}

void TestBoundedXml::internalEntitiesRefused_data()
{
    // The reader copies an internal entity's text at every reference: no
    // document of ours declares one, so the first declaration ends the parse.
    QTest::addColumn<QByteArray>("text");
    // A DTD with one internal entity whose value is 10000 bytes long.
    const QByteArray large = "<!DOCTYPE r [<!ENTITY a \"" + QByteArray(10000, 'A') + "\">]>";
    QTest::newRow("a large one referenced many times") << large + "<r>" + QByteArray("&a;").repeated(2000) + "</r>";
    QTest::newRow("in an attribute") << large + "<r a=\"" + QByteArray("&a;").repeated(2000) + "\"/>";
    // The refusal does not depend on a reference: declaring the entity is enough.
    QTest::newRow("never referenced") << QByteArray("<!DOCTYPE r [<!ENTITY e \"x\">]><r/>");
    // An internal entity that follows a permitted declaration is refused just the same.
    QTest::newRow("after a notation") << QByteArray("<!DOCTYPE r [<!NOTATION n SYSTEM 'n'><!ENTITY e 'x'>]><r/>");
    // Parameter entities are copied into the DTD as often: comments and
    // processing instructions there become nodes of the document.
    QTest::newRow("parameter entity")
        << "<!DOCTYPE r [<!ENTITY % p \"<!-- " + QByteArray(10000, 'A') + " -->\">" + QByteArray("%p;").repeated(2000)
               + "]><r/>";
    QTest::newRow("40 000 entities") << declaring(40000, entity);
    // A chain of 20 entities, in which each one after e0 refers to the one before it.
    QTest::newRow("entities made of entities") << declaring(20, [](const QByteArray& i) {
        return "<!ENTITY e" + i + " \"" + (i == "0" ? QByteArray("x") : "&e" + QByteArray::number(i.toInt() - 1) + ";")
               + "\">";
    });
    // Twenty entities, each wrapping the previous one in a <b> element; the body references the
    // outermost, e19.
    QByteArray nesting = "<!DOCTYPE a [<!ENTITY e0 \"<b/>\">";
    for (int i = 1; i < 20; ++i)
        nesting += "<!ENTITY e" + QByteArray::number(i) + " \"<b>&e" + QByteArray::number(i - 1) + ";</b>\">";
    QTest::newRow("entities nesting elements") << nesting + "]><a>&e19;</a>";
}

void TestBoundedXml::internalEntitiesRefused()
{
    QFETCH(QByteArray, text);
    QDomDocument doc;
    QVERIFY(doc.setContent(QByteArray("<kept/>")));
    QString error;
    int line = 0;
    QVERIFY(!BoundedXml::setContent(&doc, text, &error, &line));
    QCOMPARE(error, BoundedXml::entityMessage());
    QCOMPARE(line, 1);
    QCOMPARE(doc.documentElement().tagName(), QStringLiteral("kept"));
}

QTEST_GUILESS_MAIN(TestBoundedXml)
#include "tst_boundedxml.moc"
