/*
 * Runs each example program with an option that only prints, in the environment that
 * withoutADisplay returns, and expects a normal exit with code 0 and every listed text in its
 * standard output.
 */
#include "nodisplay.h"

#include <QProcess>
#include <QtTest>

// What every example program of the library does alike: the options that
// only print work where there is no display.
class TestExamples : public QObject
{
    Q_OBJECT
private slots:
    void printWithoutADisplay_data();
    void printWithoutADisplay();
};

void TestExamples::printWithoutADisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("expected");
    // The program paths come from build macros; each row lists texts that must appear somewhere in
    // the output, not the whole output.
    QTest::newRow("gallery --help") << GALLERY_BIN << "--help" << QStringList{ "--grab <file>", "--list" };
    QTest::newRow("gallery --list") << GALLERY_BIN << "--list" << QStringList{ "QRXTableMenu" };
    QTest::newRow("moduledemo --help") << MODULEDEMO_BIN << "--help" << QStringList{ "--print", "--pdf <file>" };
    QTest::newRow("usercenterdemo --help") << USERCENTERDEMO_BIN << "--help" << QStringList{ "[interval-ms]" };
}

void TestExamples::printWithoutADisplay()
{
    QFETCH(QString, program);
    QFETCH(QString, option);
    QFETCH(QStringList, expected);
    QProcess example;
    example.setProcessEnvironment(withoutADisplay());
    example.start(program, { option });
    // The wait lasts up to 120 seconds; a program still running after that fails the test.
    QVERIFY(example.waitForFinished(120000));
    QCOMPARE(example.exitStatus(), QProcess::NormalExit);
    QCOMPARE(example.exitCode(), 0);
    const QString out = QString::fromUtf8(example.readAllStandardOutput());
    for (const QString& text : expected)
        QVERIFY2(out.contains(text), qPrintable(out));
}

QTEST_MAIN(TestExamples)
#include "tst_examples.moc"
