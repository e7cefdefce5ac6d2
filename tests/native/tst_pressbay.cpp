/*
 * Tests Pressbay, the print wrapper, with output sent to PDF files in temporary folders. A PDF
 * name comes either from SetPdfOutput or from the RX_PRINT_PDF environment variable, and a name
 * set in the program takes precedence. A job is begun with InitPrint, after which Device() gives
 * the paint device that a QPainter draws on. init and cleanup clear both sources, so no test
 * inherits an output file.
 */
#include "pressbay.h"

#include "machineskip.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QtTest>

// The printing layer over Qt's print support. Only PDF files are written;
// with no PDF named, only the printer's presence is asked, nothing printed.
class TestPressbay : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pdfJob();
    void pdfFromEnvironment();
    void unwritablePdfFolder();
    void noPrinter();
};

void TestPressbay::init()
{
    qunsetenv("RX_PRINT_PDF");
    // An empty name clears any output set by a previous test.
    Pressbay::SetPdfOutput(QString());
}

void TestPressbay::cleanup()
{
    init();
}

void TestPressbay::pdfJob()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("job.pdf"));
    Pressbay::SetPdfOutput(file);
    Pressbay library;
    // No device exists until a job has been begun.
    QVERIFY(!library.Device());
    QCOMPARE(library.GetPrintState(), 0);
    QCOMPARE(library.InitPrint(), 0);
    QCOMPARE(library.SetFontName(QStringLiteral("微软雅黑")), 0);
    QCOMPARE(library.FontName(), QStringLiteral("微软雅黑"));
    library.SetVertical();
    QVERIFY(library.Device());
    // SetVertical gives the job's device a portrait page layout.
    QCOMPARE(library.Device()->pageLayout().orientation(), QPageLayout::Portrait);
    QPainter painter;
    QVERIFY(painter.begin(library.Device()));
    painter.drawText(100, 100, QStringLiteral("page"));
    QVERIFY(painter.end());
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // A written PDF file starts with the "%PDF-" header.
    QVERIFY(pdf.read(5) == "%PDF-");

    // The next job starts a new file.
    QVERIFY(QFile::remove(file));
    // Each InitPrint begins a new job, which writes the file again after it was removed.
    QCOMPARE(library.InitPrint(), 0);
    QVERIFY(painter.begin(library.Device()));
    QVERIFY(painter.end());
    QVERIFY(QFile::exists(file));
}

void TestPressbay::pdfFromEnvironment()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("env.pdf"));
    qputenv("RX_PRINT_PDF", file.toUtf8());
    // With no name set in the program, PdfOutput returns the environment value.
    QCOMPARE(Pressbay::PdfOutput(), file);
    Pressbay library;
    QCOMPARE(library.GetPrintState(), 0);
    QCOMPARE(library.InitPrint(), 0);
    QPainter painter;
    QVERIFY(painter.begin(library.Device()));
    QVERIFY(painter.end());
    QVERIFY(QFile::exists(file));

    // A name set in the program wins.
    Pressbay::SetPdfOutput(dir.filePath(QStringLiteral("set.pdf")));
    QCOMPARE(Pressbay::PdfOutput(), dir.filePath(QStringLiteral("set.pdf")));
}

void TestPressbay::unwritablePdfFolder()
{
    Pressbay::SetPdfOutput(QStringLiteral("/nonexistent/folder/job.pdf"));
    Pressbay library;
    // A PDF name in a folder that does not exist shows up as CommunicationFailure when the state
    // is queried.
    QCOMPARE(library.GetPrintState(), int(Pressbay::CommunicationFailure));
}

void TestPressbay::noPrinter()
{
    // Only a machine without a default printer can show the NoPrinter results.
    if (!QPrinterInfo::defaultPrinter().isNull())
        TAVRO_MACHINE_SKIP("this machine has a default printer");
    Pressbay library;
    QCOMPARE(library.GetPrintState(), int(Pressbay::NoPrinter));
    // With no PDF name and no printer, each call reports NoPrinter and no device is made.
    QCOMPARE(library.InitPrint(), int(Pressbay::NoPrinter));
    QVERIFY(!library.Device());
    QCOMPARE(library.SetFontName(QStringLiteral("微软雅黑")), int(Pressbay::NoPrinter));
    library.SetVertical(); // nothing to turn, and no crash
}

QTEST_MAIN(TestPressbay)
#include "tst_pressbay.moc"
