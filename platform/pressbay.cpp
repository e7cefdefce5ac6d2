/*
 * Each Pressbay owns a backend made at construction, from a test factory if one is stored, else a
 * QtPrintBackend, and forwards its calls there. The PDF destination is process-wide: SetPdfOutput
 * sets it, and the environment variable is read when none is set. The Qt backend's state and init
 * both prefer that PDF file over the default printer.
 */
#include "pressbay.h"

#include <QAtomicPointer>
#include <QFileInfo>
#include <QMutex>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopedPointer>

namespace {

QMutex g_outputLock;
QString g_pdfOutput;
// The factory function pointer is kept as void* because QAtomicPointer holds object pointers;
// makeBackend casts it back.
QAtomicPointer<void> g_factory(nullptr);

class QtPrintBackend : public Pressbay::Backend
{
public:
    int state() override
    {
        const QString pdf = Pressbay::PdfOutput();
        if (!pdf.isEmpty()) {
            const QFileInfo dir(QFileInfo(pdf).absolutePath());
            // For PDF output only the folder of the file is checked: it must exist and be
            // writable.
            return dir.isDir() && dir.isWritable() ? Pressbay::Ok : Pressbay::CommunicationFailure;
        }
        return QPrinterInfo::defaultPrinter().isNull() ? Pressbay::NoPrinter : Pressbay::Ok;
    }

    int init() override
    {
        // Each job gets a fresh printer: the previous job ended with its painter.
        m_printer.reset(new QPrinter(QPrinter::HighResolution));
        const QString pdf = Pressbay::PdfOutput();
        if (!pdf.isEmpty()) {
            m_printer->setOutputFormat(QPrinter::PdfFormat);
            m_printer->setOutputFileName(pdf);
        } else {
            const QPrinterInfo info = QPrinterInfo::defaultPrinter();
            if (info.isNull()) {
                // On failure the printer is dropped, so device() returns null and setFontName
                // reports NoPrinter until a later init succeeds.
                m_printer.reset();
                return Pressbay::NoPrinter;
            }
            m_printer->setPrinterName(info.printerName());
        }
        if (!m_printer->isValid()) {
            m_printer.reset();
            return Pressbay::NoPrinter;
        }
        return Pressbay::Ok;
    }

    // Qt substitutes a family the system lacks, so every name is accepted.
    int setFontName(const QString&) override { return m_printer ? Pressbay::Ok : Pressbay::NoPrinter; }

    void setVertical() override
    {
        if (m_printer)
            m_printer->setPageOrientation(QPageLayout::Portrait);
    }

    QPagedPaintDevice* device() override { return m_printer.data(); }

private:
    QScopedPointer<QPrinter> m_printer;
};

Pressbay::Backend* makeBackend()
{
    // The result is owned by the Pressbay and deleted in its destructor.
    if (auto factory = reinterpret_cast<Pressbay::BackendFactory>(g_factory.loadAcquire()))
        return factory();
    return new QtPrintBackend;
}

} // namespace

Pressbay::Backend::~Backend() = default;

Pressbay::Pressbay()
    : m_backend(makeBackend())
{
}

Pressbay::~Pressbay()
{
    delete m_backend;
}

int Pressbay::GetPrintState()
{
    return m_backend->state();
}

int Pressbay::InitPrint()
{
    return m_backend->init();
}

int Pressbay::SetFontName(QString name)
{
    const int code = m_backend->setFontName(name);
    // The name is kept only when the backend accepted it; a refused name leaves the previous one
    // in place.
    if (code == Ok)
        m_fontName = name;
    return code;
}

void Pressbay::SetVertical()
{
    m_backend->setVertical();
}

QPagedPaintDevice* Pressbay::Device()
{
    return m_backend->device();
}

QString Pressbay::FontName() const
{
    return m_fontName;
}

void Pressbay::SetPdfOutput(const QString& file)
{
    QMutexLocker lock(&g_outputLock);
    g_pdfOutput = file;
}

QString Pressbay::PdfOutput()
{
    {
        QMutexLocker lock(&g_outputLock);
        // The lock is released before the environment is read, and the variable is read anew on
        // each call.
        if (!g_pdfOutput.isEmpty())
            return g_pdfOutput;
    }
    return qEnvironmentVariable("RX_PRINT_PDF");
}

void Pressbay::setBackendFactory(BackendFactory factory)
{
    g_factory.storeRelease(reinterpret_cast<void*>(factory));
}
