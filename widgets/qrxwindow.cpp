/*
 * Implements the module main window: init lays out a hidden title bar, a tool bar across the top
 * and a bottom bar along the foot, fills the tool bar with its default buttons and creates the
 * function-process and printing services. Most public methods forward to one of these parts. The
 * button slots hand the sending button's name to the function process, and a language change runs
 * RetranslateMyUi before both bars lay themselves out again.
 */
#include "qrxwindow.h"
#include "qrxwindow_p.h"

#include "qrxbottombar.h"
#include "qrxfunctionprocess.h"
#include "qrxprintthread.h"
#include "qrxtitlebar.h"
#include "qrxtoolbar.h"
#include "rxmodulewindow.h"

#include <QEvent>

QRXWindowPrivate::QRXWindowPrivate() = default;

QRXWindowPrivate::~QRXWindowPrivate()
{
    delete printThread;
}

void QRXWindowPrivate::init()
{
    QRX_Q(QRXWindow);
    // Runs before the bars are made, so their widths and the bottom bar's y come from the geometry
    // it leaves on the window.
    RxModuleWindow::SetUp(q);

    titleBar = new QRXTitleBar(q);
    // Needs titleBar, so it must follow the title bar's creation.
    q->InitialTitleBar(QIcon(), QStringLiteral("new title"));
    titleBar->move(0, 0);
    // The title bar starts with no size and hidden, which is why the tool bar sits at y 0.
    titleBar->resize(0, 0);
    titleBar->hide();

    toolBar = new QRXToolBar(q);
    toolBar->move(0, 0);
    toolBar->resize(q->width(), toolBar->height());

    bottomBar = new QRXBottomBar(q);
    bottomBar->move(0, q->height() - bottomBar->height());
    bottomBar->resize(q->width(), bottomBar->height());

    // Still QRXWindow's own during construction: the default buttons are
    // always there, whatever a derived window does later.
    q->CreateToolBar();

    helpUrl.clear();
    // Fills functionProcess and printThread through their addresses; the slots and the destructor
    // use them afterwards.
    RxModuleWindow::CreateServices(q, &functionProcess, &printThread);
}

QRXWindow::QRXWindow(QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(*new QRXWindowPrivate)
{
    qrx_d_func()->init();
}

QRXWindow::QRXWindow(QRXWindowPrivate& dd, QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXWindow::~QRXWindow()
{
    // Printing is ended through RxModuleWindow here; the thread object itself is deleted by
    // ~QRXWindowPrivate.
    RxModuleWindow::EndPrinting(qrx_d_func()->printThread);
}

void QRXWindow::InitialTitleBar(const QIcon& icon, const QString& text)
{
    QRX_D(QRXWindow);
    d->titleBar->SetTitleIcon(icon);
    d->titleBar->SetText(text);
}

void QRXWindow::SetTitleBarIcon(const QIcon& icon)
{
    qrx_d_func()->titleBar->SetTitleIcon(icon);
}

void QRXWindow::SetTitleBarText(const QString& text)
{
    qrx_d_func()->titleBar->SetText(text);
}

QIcon QRXWindow::GetTitleBarIcon() const
{
    return qrx_d_func()->titleBar->GetTitleIcon();
}

QString QRXWindow::GetTitleBarText() const
{
    return qrx_d_func()->titleBar->GetText();
}

QRXTitleBar* QRXWindow::GetTitleBar() const
{
    return qrx_d_func()->titleBar;
}

QRXToolBar* QRXWindow::GetToolBar() const
{
    return qrx_d_func()->toolBar;
}

QRXBottomBar* QRXWindow::GetBottomBar() const
{
    return qrx_d_func()->bottomBar;
}

void QRXWindow::SetUsuallyFunctionVisible(const QString& name, bool visible)
{
    qrx_d_func()->toolBar->SetUsuallyFunctionVisible(name, visible);
}

void QRXWindow::SetCurrentwindowHelpUrl(const QString& url)
{
    qrx_d_func()->helpUrl = url;
}

QString QRXWindow::GetCurrentwindowHelpUrl() const
{
    return qrx_d_func()->helpUrl;
}

void QRXWindow::RetranslateMyUi()
{
}

void QRXWindow::CreateToolBar()
{
    qrx_d_func()->toolBar->CreateDefaultWidgets();
}

void QRXWindow::ExitProgram()
{
    QRX_D(QRXWindow);
    RxModuleWindow::ExitProgram(this, d->printThread, d->functionProcess);
}

// Makes the same function-process call as CreateMyProcess, for the sending button's name.
void QRXWindow::Help()
{
    QString name;
    if (RxModuleWindow::SenderName(sender(), &name))
        qrx_d_func()->functionProcess->CreateMyProcess(name);
}

void QRXWindow::Print()
{
    RxModuleWindow::StartPrinting(qrx_d_func()->printThread);
}

void QRXWindow::Desktop()
{
    QString name;
    if (RxModuleWindow::SenderName(sender(), &name))
        qrx_d_func()->functionProcess->Desktop(name);
}

void QRXWindow::CreateMyProcess()
{
    QString name;
    if (RxModuleWindow::SenderName(sender(), &name))
        qrx_d_func()->functionProcess->CreateMyProcess(name);
}

void QRXWindow::AppVersion()
{
    // The function process acts first; the signal then lets listeners add their own response.
    qrx_d_func()->functionProcess->AppVersion();
    emit AppVersionRequest();
}

// This base version draws nothing and reports success; derived windows override it to print.
int QRXWindow::PrintDraw(PrintThread*)
{
    return 0;
}

void QRXWindow::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
}

void QRXWindow::paintEvent(QPaintEvent* event)
{
    // The module background is painted before QWidget's own paint handling.
    RxModuleWindow::Paint(this);
    QWidget::paintEvent(event);
}

void QRXWindow::changeEvent(QEvent* event)
{
    // The derived window retranslates first, so both bars lay out with the new texts; the event
    // still reaches QWidget afterwards.
    if (event->type() == QEvent::LanguageChange) {
        QRX_D(QRXWindow);
        RetranslateMyUi();
        d->toolBar->AdjustToolBarPosition();
        d->bottomBar->AdjustBottomBar();
    }
    QWidget::changeEvent(event);
}
