/*
 * Main window that swaps its central page between the login page and one of two software lists,
 * following the signals each page sends. A successful login picks the list by web type. It
 * replaces the login page's fixed size with an 800×600 minimum and centres the window. Logging off
 * builds a login page again and returns to that page's size. QMainWindow deletes each replaced
 * page later, so the pointer to it is cleared at once. A download request opens a modal dialog
 * filled from the current list, and that list is refreshed once the dialog closes.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "cdownload.h"
#include "cdownload4oldweb.h"
#include "clogin.h"
#include "cregister.h"
#include "csoftlist.h"
#include "csoftlist4oldweb.h"
#include "cudisk.h"
#include "cudisksearch.h"
#include "tavroresources.h"
#include "tavrotr.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>


namespace {

// Copies at most size − 1 bytes and then the terminating zero; each caller passes the size of the
// target array.
void copyBuffer(char* to, const char* from, size_t size)
{
    qstrncpy(to, from, uint(size)); // bounded, always terminated
}

} // namespace

MainWindow::MainWindow(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , m_loginState(new QLabel(this))
    , m_udisks(new QLabel(this))
    , m_count(new QLabel(this))
    , m_login(nullptr)
    , m_softList(nullptr)
    , m_softList4oldweb(nullptr)
    , ui(new Ui::new_TavroUpdateClass)
{
    CUDisk::installChooser();
    ui->setupUi(this);
    m_loginState->setObjectName(QStringLiteral("label_loginState"));
    m_udisks->setObjectName(QStringLiteral("label_udisks"));
    m_count->setObjectName(QStringLiteral("label_count"));

    // The login page is made before the window is sized, because the window takes the page's size
    // until loginDone lifts that limit.
    m_login = new CLogin(nullptr);
    setFixedSize(m_login->size());
    connectLoginPage();
    // After this, the USB label follows later searches through onFindUDisk, not only the state
    // read below.
    connect(&theUDiskSearch, &CUDiskSearch::findUDiskSignals, this, &MainWindow::onFindUDisk);

    statusBar()->setFixedHeight(18);
    statusBar()->setSizeGripEnabled(false);
    // 18 pixels leave no room for the labels' default margins and font.
    for (QLabel* label : { m_loginState, m_udisks, m_count }) {
        QFont font = label->font();
        font.setPixelSize(12);
        label->setFont(font);
        label->setContentsMargins(2, 0, 2, 0);
    }
    // A stretch of 1 each gives the three labels equal shares of the bar.
    statusBar()->addWidget(m_loginState, 1);
    statusBar()->addWidget(m_udisks, 1);
    statusBar()->addWidget(m_count, 1);
    m_loginState->setText(tavroupdate::tr("未登陆"));

    if (theUDiskSearch.hasUDisk())
        showUDisks();
    else
        m_udisks->setText(tavroupdate::tr("未发现u盘"));

    setCentralWidget(m_login);
    setWindowTitle(loginTitle());
    setWindowIcon(tavroIcon());
}

MainWindow::~MainWindow()
{
    delete m_login;
    delete m_softList;
    delete m_softList4oldweb;
    delete ui;
}

QString MainWindow::loginTitle() const
{
    return tavroupdate::tr("Tavro updrift 登陆");
}

void MainWindow::connectLoginPage()
{
    connect(m_login, &CLogin::loginDone, this, &MainWindow::loginDone);
    connect(m_login, &CLogin::registersignals, this, &MainWindow::onRegister);
}

void MainWindow::showUDisks()
{
    // Each drive is followed by ';', so drives A and B give "A;B;" and no drives give empty text.
    QString text;
    for (const QString& drive : theUDiskSearch.chooseUDisks())
        text += drive + QLatin1Char(';');
    m_udisks->setText(text);
}

void MainWindow::moveCentred(int width, int height)
{
    // Falls back to the primary screen while the window has none; with no screen at all the window
    // is not moved.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // Centres the given size rather than the current frame: on a 1920×1080 screen, 800×600 goes to
    // (560, 240).
    move(area.width() / 2 - width / 2, area.height() / 2 - height / 2);
}

void MainWindow::loginDone(int webtype)
{
    // A minimum and an unbounded maximum replace the login page's fixed size, so the list page can
    // be resized.
    setMinimumSize(800, 600);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

    // Only web types 0 and 1 change the page; any other value only resizes and recentres the
    // window.
    if (webtype == 0) {
        if (!m_softList)
            m_softList = new CSoftList(nullptr);
        connect(m_softList, &CSoftList::loginOffSignals, this, &MainWindow::loginOff);
        connect(m_softList, &CSoftList::downloadSignals, this, &MainWindow::onDownload);
        connect(m_softList, &CSoftList::statusBarSignals, this, &MainWindow::onStatusBarChanged);
        const QString language = m_softList->diagSoftLangName();
        setCentralWidget(m_softList); // the login page goes once control is back in the event loop
        // Cleared because the login page is deleted after the swap; loginOff builds a new one when
        // it is needed.
        m_login = nullptr;
        setWindowTitle(tavroupdate::tr("软件列表") + QLatin1Char('/') + language);
        m_loginState->setText(tavroupdate::tr("已登陆"));
    } else if (webtype == 1) {
        if (!m_softList4oldweb)
            m_softList4oldweb = new CSoftList4oldweb(nullptr);
        connect(m_softList4oldweb, &CSoftList4oldweb::loginOffSignals, this, &MainWindow::loginOff);
        connect(m_softList4oldweb, &CSoftList4oldweb::downloadSignals, this, &MainWindow::onDownload4oldweb);
        connect(m_softList4oldweb, &CSoftList4oldweb::statusBarSignals, this, &MainWindow::onStatusBarChanged);
        const QString language = m_softList4oldweb->diagSoftLangName();
        setCentralWidget(m_softList4oldweb);
        setWindowTitle(tavroupdate::tr("软件列表") + QLatin1Char('/') + language);
        m_loginState->setText(tavroupdate::tr("已登陆"));
        // The old web list fills its contents only after it has become the central page.
        m_softList4oldweb->refreshList();
        m_login = nullptr;
    }

    moveCentred(800, 600);
    repaint();
}

void MainWindow::loginOff()
{
    // A login page is kept only while no login has happened since it was made; otherwise a new one
    // is built and connected.
    if (!m_login) {
        m_login = new CLogin(nullptr);
        connectLoginPage();
    }
    setMinimumSize(0, 0);
    setFixedSize(m_login->size());
    moveCentred(m_login->width(), m_login->height());
    setCentralWidget(m_login); // the list page goes once control is back in the event loop
    // Both list pointers are cleared because the central list is deleted after the swap; the next
    // login builds a new list.
    m_softList = nullptr;
    m_softList4oldweb = nullptr;
    setWindowTitle(loginTitle());
    m_loginState->setText(tavroupdate::tr("未登陆"));
}

void MainWindow::onRegister(int type)
{
    // Only type 0 opens the sign-up wizard, and exec blocks until the wizard closes.
    if (type != 0)
        return;
    CRegister wizard(this);
    wizard.setModal(true);
    wizard.exec();
}

void MainWindow::onDownload()
{
    if (!m_softList)
        return;
    // The dialog lives on the stack and exec blocks, so every copy and the start have to happen
    // before the modal loop.
    CDownload dialog(this, Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    copyBuffer(dialog.cc, m_softList->cc, sizeof dialog.cc);
    copyBuffer(dialog.token, m_softList->token, sizeof dialog.token);
    copyBuffer(dialog.serialNo, m_softList->serialNo, sizeof dialog.serialNo);
    dialog.setUpgradableList(m_softList->upgradableList);
    dialog.setDownloadList(m_softList->downloadList);
    dialog.startDownload();
    dialog.setModal(true);
    dialog.exec();
    // Checked again because the modal loop can deliver loginOffSignals, and loginOff clears
    // m_softList.
    if (m_softList)
        m_softList->refreshDiag();
}

void MainWindow::onDownload4oldweb()
{
    if (!m_softList4oldweb)
        return;
    CDownload4oldweb dialog(this, Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    dialog.setUpgradableList(m_softList4oldweb->upgradableList);
    dialog.setDownloadList(m_softList4oldweb->downloadList);
    dialog.startDownload();
    dialog.setModal(true);
    dialog.exec();
    // Checked again for the same reason: loginOff may have cleared the pointer while the dialog
    // was open.
    if (m_softList4oldweb)
        m_softList4oldweb->refreshList();
}

void MainWindow::onFindUDisk()
{
    showUDisks();
}

void MainWindow::onStatusBarChanged(int count)
{
    m_count->setText(tavroupdate::tr("需要更新的软件个数为：") + QString::number(count));
}
