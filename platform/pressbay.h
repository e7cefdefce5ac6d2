#ifndef PRESSBAY_H
#define PRESSBAY_H

#include "rxexport.h"

#include <QString>

class QPagedPaintDevice;

// The printing library of a module window's print job. GetPrintState,
// InitPrint and SetFontName answer 0 for success or a printer status code
// (0x0100: no printer). After a successful InitPrint, Device() is the page
// to paint on; the job goes to the printer when the painter on it ends.
//
// Linux backend: Qt's print support, to the default printer, or to a PDF
// file when SetPdfOutput or the environment variable RX_PRINT_PDF names one.
class RXWIDGETS_EXPORT Pressbay
{
public:
    // A printer status code of the library.
    enum Status {
        Ok = 0,
        NoPrinter = 0x0100,
        CommunicationFailure = 0x0400,
    };

    class RXWIDGETS_TEST_SEAM Backend
    {
    public:
        virtual ~Backend();
        virtual int state() = 0;
        virtual int init() = 0;
        virtual int setFontName(const QString& name) = 0;
        virtual void setVertical() = 0;
        virtual QPagedPaintDevice* device() = 0;
    };

    Pressbay();
    ~Pressbay();

    int GetPrintState();
    int InitPrint();
    int SetFontName(QString name);
    void SetVertical();

    // Null until InitPrint succeeded.
    QPagedPaintDevice* Device();
    QString FontName() const;

    // The PDF file jobs go to instead of the default printer; empty: the
    // environment variable decides.
    static void SetPdfOutput(const QString& file);
    static QString PdfOutput();

    // Test seam: a Pressbay made from now on uses what the factory makes
    // (it owns the result); null restores Qt's print support.
    using BackendFactory = Backend* (*)();
    RXWIDGETS_TEST_SEAM static void setBackendFactory(BackendFactory factory);

private:
    Pressbay(const Pressbay&) = delete;
    Pressbay& operator=(const Pressbay&) = delete;

    Backend* m_backend;
    QString m_fontName;
};

#endif
