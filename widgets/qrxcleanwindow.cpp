/*
 * Module window base that hands setup, painting, printing and exit to the RxModuleWindow helpers.
 * Those helpers create the function process and the print thread into the private fields. Help,
 * Desktop and CreateMyProcess take a name from the sending object and pass it on only when one is
 * found. The destructor ends printing, and the private destructor deletes the thread.
 */
#include "qrxcleanwindow.h"
#include "qrxcleanwindow_p.h"

#include "qrxfunctionprocess.h"
#include "qrxprintthread.h"
#include "rxmodulewindow.h"

#include <QEvent>

QRXCleanWindowPrivate::QRXCleanWindowPrivate() = default;

QRXCleanWindowPrivate::~QRXCleanWindowPrivate()
{
    delete printThread;
}

void QRXCleanWindowPrivate::init()
{
    QRX_Q(QRXCleanWindow);
    RxModuleWindow::SetUp(q);
    // helpUrl starts empty; SetCurrentwindowHelpUrl is its only setter.
    helpUrl.clear();
    // Both services are filled through their addresses. The slots below use them, so init must run
    // before any slot.
    RxModuleWindow::CreateServices(q, &functionProcess, &printThread);
}

QRXCleanWindow::QRXCleanWindow(QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(*new QRXCleanWindowPrivate)
{
    qrx_d_func()->init();
}

QRXCleanWindow::QRXCleanWindow(QRXCleanWindowPrivate& dd, QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXCleanWindow::~QRXCleanWindow()
{
    RxModuleWindow::EndPrinting(qrx_d_func()->printThread);
}

void QRXCleanWindow::SetCurrentwindowHelpUrl(const QString& url)
{
    qrx_d_func()->helpUrl = url;
}

QString QRXCleanWindow::GetCurrentwindowHelpUrl() const
{
    return qrx_d_func()->helpUrl;
}

void QRXCleanWindow::RetranslateMyUi()
{
}

void QRXCleanWindow::ExitProgram()
{
    QRX_D(QRXCleanWindow);
    RxModuleWindow::ExitProgram(this, d->printThread, d->functionProcess);
}

void QRXCleanWindow::Help()
{
    QString name;
    // Help does the same as CreateMyProcess: it starts the process named by the sender.
    if (RxModuleWindow::SenderName(sender(), &name))
        qrx_d_func()->functionProcess->CreateMyProcess(name);
}

void QRXCleanWindow::Print()
{
    RxModuleWindow::StartPrinting(qrx_d_func()->printThread);
}

void QRXCleanWindow::Desktop()
{
    QString name;
    if (RxModuleWindow::SenderName(sender(), &name))
        qrx_d_func()->functionProcess->Desktop(name);
}

void QRXCleanWindow::CreateMyProcess()
{
    QString name;
    if (RxModuleWindow::SenderName(sender(), &name))
        qrx_d_func()->functionProcess->CreateMyProcess(name);
}

void QRXCleanWindow::AppVersion()
{
    qrx_d_func()->functionProcess->AppVersion();
    // The function process acts first, then the request goes out as a signal.
    emit AppVersionRequest();
}

int QRXCleanWindow::PrintDraw(PrintThread*)
{
    return 0;
}

void QRXCleanWindow::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
}

void QRXCleanWindow::paintEvent(QPaintEvent* event)
{
    RxModuleWindow::Paint(this);
    QWidget::paintEvent(event);
}

void QRXCleanWindow::changeEvent(QEvent* event)
{
    // A language change runs RetranslateMyUi, which is empty here, before the base handling.
    if (event->type() == QEvent::LanguageChange)
        RetranslateMyUi();
    QWidget::changeEvent(event);
}
