#include "qrxglobalconfig.h"

#include <QtTest>

class TestCombinePath : public QObject
{
    Q_OBJECT
private slots:
    void combine_data();
    void combine();
};

void TestCombinePath::combine_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "C:\\Orbel" << "settings.dat" << "C:\\Orbel\\settings.dat";
    QTest::newRow("slash then backslash") << "C:/Orbel/" << "\\settings.dat" << "C:\\Orbel\\settings.dat";
    QTest::newRow("backslash then slash") << "C:\\Orbel\\" << "/langs" << "C:\\Orbel\\langs";
    QTest::newRow("two trailing separators keep one") << "C:\\Orbel\\\\" << "a" << "C:\\Orbel\\\\a";
    QTest::newRow("two leading separators keep one") << "C:\\Orbel" << "//a" << "C:\\Orbel\\\\a";
    QTest::newRow("slashes inside both") << "C:/Orbel/x" << "langs/orbel_en.qm" << "C:\\Orbel\\x\\langs\\orbel_en.qm";
    QTest::newRow("native root") << "/home/u/.local/share/Orbel" << "settings.dat"
                                 << "\\home\\u\\.local\\share\\Orbel\\settings.dat";
    // Empty parts still get the joining backslash: "" and "" give a single \, and so does / with
    // /.
    QTest::newRow("empty first") << "" << "settings.dat" << "\\settings.dat";
    QTest::newRow("empty second") << "C:\\Orbel" << "" << "C:\\Orbel\\";
    QTest::newRow("both empty") << "" << "" << "\\";
    QTest::newRow("separators only") << "/" << "/" << "\\";
    // Dot segments are joined as written and never resolved.
    QTest::newRow("dots untouched") << "C:\\a\\.." << "./b" << "C:\\a\\..\\.\\b";
    QTest::newRow("chinese") << QString::fromUtf8("D:\\诊断") << QString::fromUtf8("版本/x")
                             << QString::fromUtf8("D:\\诊断\\版本\\x");
}

void TestCombinePath::combine()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, expected);
    QCOMPARE(QRXGlobalConfig::CombinePath(first, second), expected);
}

QTEST_APPLESS_MAIN(TestCombinePath)
#include "tst_combinepath.moc"
