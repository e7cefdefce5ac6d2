/*
 * Drives the login window: it checks the typed name and password and makes sure the settings file
 * under the install root is usable. For product type 5 it logs in through the old web HTTP client
 * and parses the serial reply file; otherwise it logs in through the account service and then
 * fetches the account's registered serials. Outcomes reach the user through the result and
 * getSNDone signals, which are connected to Result and SNDone in this same object, so their
 * message boxes run inside the emitting call. A successful login emits loginDone with 0 for the
 * account service or 1 for the old web. The chosen serial goes into m_settings and
 * currentSerialNo.
 */
#include "clogin.h"
#include "ui_clogin.h"

#include "clanguagetype.h"
#include "cmyqhttp.h"
#include "credentialstore.h"
#include "fixedtext.h"
#include "installroot.h"
#include "requestsigner.h"
#include "cregister.h"
#include "cregisterchoice.h"
#include "currentvalues.h"
#include "displaylist.h"
#include "qlabelrefresh.h"
#include "oldwebproducts.h"
#include "qthreadlogin.h"
#include "tavroresources.h"
#include "tavrotr.h"

#include <QMessageBox>
#include <QMovie>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <cstring>

namespace {

// User names: a letter followed by 4 to 19 word characters, hyphens or spaces; or 5 to 20 digits;
// or an e-mail-like form. The validator checks this while the user types.
const char* const UserNamePattern =
    "^([A-Za-z][\\w\\- ]{4,19})|([0-9]{5,20})|(\\w+([-.]\\w+)*@\\w+([-.]\\w+)*.\\w+([-.]\\w+)*)$";
// Passwords: 6 to 20 non-space characters.
const char* const PasswordPattern = "^[\\S]{6,20}$";

const int LoginTimeoutSeconds = 60;
const int ProductsTimeoutSeconds = 10;

// Set once by getInstance and never reset, so later parent arguments are ignored.
CLogin* g_instance = nullptr;

} // namespace

CLogin::CLogin(QWidget* parent)
    : QWidget(parent)
    , m_refresh(nullptr)
    , m_loginThread(new QThreadLogin(this))
    , ui(new Ui::Login)
    , m_background(QPixmap::fromImage(embeddedImage(QStringLiteral(":/mydata/login.bmp"), "bmp")))
    , m_serialChosen(false)
    , m_http(nullptr)
{
    // The code, token and cc buffers start empty; m_cc and m_token are filled only by a successful
    // requestUserLogin.
    std::memset(m_code, 0, sizeof m_code);
    std::memset(m_token, 0, sizeof m_token);
    std::memset(m_cc, 0, sizeof m_cc);
    ui->setupUi(this);

    // The busy overlay stays hidden until a login request: it is built then
    // (refreshOverlay), with the caption and place it has from here. Built
    // here, it cost every start a font look-up and widgets it may never show.
    m_refreshCaption = tavroupdate::tr("正在登录，请稍等……");
    const QRect g = geometry();
    // The overlay's place is taken from the geometry after setupUi, at 30% across and 35% down;
    // for example, a 400×300 window at (0,0) puts it at (120,105).
    m_refreshPos = QPoint(g.left() + int(g.width() * 0.30), g.top() + int(g.height() * 0.35));

    ui->qrxlineedit_password->setEchoMode(QLineEdit::Password);
    ui->qrxlineedit_username->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QLatin1String(UserNamePattern), QRegularExpression::UseUnicodePropertiesOption), this));
    ui->qrxlineedit_password->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QLatin1String(PasswordPattern), QRegularExpression::UseUnicodePropertiesOption), this));
    ui->qrxlineedit_username->setMaxLength(40);
    ui->qrxlineedit_password->setMaxLength(20);

    ui->qrxlineedit_username->setText(m_settings.userName);
    ui->qrxlineedit_password->setText(m_settings.password);
    // The remember box starts ticked exactly when a password was stored.
    ui->qrxcheckbox_remember->setChecked(!m_settings.password.isEmpty());
    m_productType.clear();

    connect(ui->pushButton_ok, &QAbstractButton::clicked, this, &CLogin::onlogin);
    connect(ui->pushButton_register, &QAbstractButton::clicked, this, &CLogin::onRegister);
    connect(ui->pushButton_setting, &QAbstractButton::clicked, this, &CLogin::onSetting);
    // Same object and same thread, so these are direct connections: Result and SNDone finish
    // before the emit returns, which requestRegisteredProducts relies on.
    connect(this, &CLogin::result, this, &CLogin::Result);
    connect(this, &CLogin::getSNDone, this, &CLogin::SNDone);

    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, QBrush(QColor(210, 210, 210), Qt::SolidPattern));
    setPalette(pal);
    initTexts();
}

CLogin::~CLogin()
{
    delete ui;
}

// The first call creates the page; each later call returns that same page.
CLogin* CLogin::getInstance(QWidget* parent)
{
    if (!g_instance)
        g_instance = new CLogin(parent);
    return g_instance;
}

bool CLogin::md5Hex(char* text, int length)
{
    return RequestSigner::md5Hex(text, length);
}

QByteArray CLogin::serviceEndpoint(const QString& site, int port, const char* service)
{
    return RequestSigner::serviceEndpoint(site, port, service);
}

void CLogin::initTexts()
{
    ui->label->setText(tavroupdate::tr("产品类型   "));
    ui->qrxcheckbox_remember->setText(tavroupdate::tr("记住我"));
    ui->pushButton_ok->setText(tavroupdate::tr("登陆"));
    ui->pushButton_register->setText(tavroupdate::tr("注册"));
    ui->pushButton_setting->setText(tavroupdate::tr("语言"));
    ui->label_password->setText(tavroupdate::tr("密  码 "));
    ui->label_username->setText(tavroupdate::tr("用户名 "));
}

QLabelRefresh* CLogin::refreshOverlay()
{
    // Built on the first request only; later calls return the same overlay. The movie is parented
    // to the page, so it is deleted with the page.
    if (!m_refresh) {
        // The overlay does not own its animation; the page does.
        auto* movie = new QMovie(QStringLiteral(":/images/loading.gif"), QByteArray(), this);
        m_refresh = new QLabelRefresh(this, movie, m_refreshCaption);
        m_refresh->setStyleSheet(QStringLiteral("background-color: rgb( 127, 127, 127)"));
        // It starts stopped and hidden at the place computed in the constructor.
        m_refresh->showRefresh(false, -1);
        m_refresh->move(m_refreshPos);
        m_refresh->hide();
    }
    return m_refresh;
}

// Returns exec's result. Critical boxes get the standard Ok button; the others get an accept-role
// button with the translated label.
int CLogin::showBox(int icon, const QString& text)
{
    // Texts may come from a server: never let them be read as rich text.
    QMessageBox box(QMessageBox::Icon(icon), tavroupdate::tr("提示"), text, QMessageBox::NoButton, this);
    box.setTextFormat(Qt::PlainText);
    if (icon == QMessageBox::Critical)
        box.addButton(QMessageBox::Ok);
    else
        box.addButton(tavroupdate::tr("确定"), QMessageBox::AcceptRole);
    return box.exec();
}

void CLogin::tellKeyringUnavailable()
{
    // The box appears only when the credential store hands out a pending notice.
    if (CredentialStore::takeUnavailableNotice())
        showBox(QMessageBox::Information,
                tavroupdate::tr("无法访问系统的密钥环，密码不会被记住。登录不受影响。"));
}

void CLogin::onlogin()
{
    // The product type is read again on each click, so the combo box's current choice decides the
    // path.
    m_productType = ui->comboBox->currentText();
    currentProductType = productTypeFromName(m_productType);

    if (!checkInput() || !installRootUsable())
        return;
    // Product type 5 takes the old web path and reports success as loginDone(1).
    if (currentProductType == 5) {
        if (loginOldWeb())
            emit loginDone(1);
        return;
    }
    // The account path needs both the login and a chosen serial; requestRegisteredProducts is
    // false when the pick list was closed without a choice.
    if (loginAndSave() && requestRegisteredProducts())
        emit loginDone(0);
}

bool CLogin::installRootUsable()
{
    // The account's record and the sites live in settings.dat: while the
    // install root or that file is refused, nothing is sent.
    QString why;
    if (InstallRoot::ensureSettingsFile(&why))
        return true;
    showBox(QMessageBox::Warning, tavroupdate::tr("登录错误：") + why);
    return false;
}

bool CLogin::checkInput()
{
    if (ui->qrxlineedit_username->text().isEmpty()) {
        ui->qrxlineedit_username->setFocus();
        showBox(QMessageBox::Critical, tavroupdate::tr("用户名不能为空，请输入！"));
        return false;
    }
    if (ui->qrxlineedit_password->text().isEmpty()) {
        ui->qrxlineedit_password->setFocus();
        showBox(QMessageBox::Critical, tavroupdate::tr("密码不能为空，请输入！"));
        return false;
    }
    return true;
}

bool CLogin::loginAndSave()
{
    // Cleared first, so a failed call leaves no code or token from an earlier login.
    std::memset(m_code, 0, sizeof m_code);
    std::memset(m_token, 0, sizeof m_token);

    const int r = requestUserLogin(ui->qrxlineedit_username->text(), ui->qrxlineedit_password->text(),
                                   m_settings.userCenterSite, m_settings.userCenterPort, m_code, m_token, nullptr);
    // A non-zero result is reported through Result, which shows the matching box.
    if (r != 0) {
        emit result(r, QString());
        return false;
    }

    // Only a reply with code "0" gets here: requestUserLogin turns every
    // other reply into a non-zero result.
    m_settings.load();
    // The settings are loaded before the new values go in, so their other fields on disk are kept.
    // The password is stored only when remember is ticked; otherwise it is cleared.
    m_settings.cc = QString::fromUtf8(m_cc);
    m_settings.token = QString::fromUtf8(m_token);
    const bool remember = ui->qrxcheckbox_remember->isChecked();
    m_settings.password = remember ? ui->qrxlineedit_password->text() : QString();
    m_settings.userName = ui->qrxlineedit_username->text();
    m_settings.save();
    if (remember)
        tellKeyringUnavailable();

    // Result shows nothing for code "0", and the return value checks that code again.
    emit result(0, QString::fromUtf8(m_code));
    return qstrcmp(m_code, "0") == 0;
}

int CLogin::requestUserLogin(QString userName, QString password, QString site, int port, char* codeOut,
                             char* tokenOut, char* ccOut)
{
    refreshOverlay()->showRefresh(true, -1);
    m_refresh->repaint(); // the call blocks the event loop; show the overlay first
    const AccountService::Login reply =
        AccountService::userLogin(userName, password, site, port, LoginTimeoutSeconds);
    m_refresh->showRefresh(false, -1);

    // The code is copied out even when the call failed, as long as the reply carried one.
    if (reply.hasCode && codeOut)
        FixedText::copy(codeOut, 260, reply.code);
    if (reply.result != 0)
        return reply.result;
    // cc and token are stored only on success; tokenOut and ccOut are optional copies.
    FixedText::set(m_cc, reply.cc);
    FixedText::set(m_token, reply.token);
    if (tokenOut)
        FixedText::copy(tokenOut, 260, reply.token);
    if (ccOut)
        FixedText::copy(ccOut, 260, reply.cc);
    return 0;
}

// When res is non-zero, it picks both the message and the field that gets focus; ReplyMalformed
// focuses nothing. When res is zero, the code string decides, and any code other than "401", "384"
// or "383" (including "0") returns without a box.
void CLogin::Result(int res, QString code)
{
    QLineEdit* user = ui->qrxlineedit_username;
    QLineEdit* pass = ui->qrxlineedit_password;
    QLineEdit* focus = nullptr;
    QString text;
    if (res != 0) {
        switch (res) {
        case 384: focus = user; text = tavroupdate::tr("用户不存在！"); break;
        case 383: focus = pass; text = tavroupdate::tr("密码错误！"); break;
        case 399: focus = pass; text = tavroupdate::tr("用户名或密码错误！"); break;
        case 401: focus = user; text = tavroupdate::tr("用户名或密码不能为空！"); break;
        case 398: focus = user; text = tavroupdate::tr("该用户号被系统保留！"); break;
        case 501: focus = user; text = tavroupdate::tr("网络有故障，请检查网络连接！"); break;
        case 500: focus = user; text = tavroupdate::tr("服务器端命令执行异常！"); break;
        case ReplyMalformed: text = tavroupdate::tr("服务器的登录回复无法识别，请稍后再试！"); break;
        default: text = tavroupdate::tr("网络有故障，请检查网络连接！"); break;
        }
    } else if (code == QLatin1String("401")) {
        focus = user;
        text = tavroupdate::tr("用户名或密码不能为空！");
    } else if (code == QLatin1String("384")) {
        focus = user;
        text = tavroupdate::tr("用户不存在！");
    } else if (code == QLatin1String("383")) {
        focus = pass;
        text = tavroupdate::tr("密码错误！");
    } else {
        return;
    }
    if (focus)
        focus->setFocus();
    showBox(QMessageBox::Critical, text);
}

bool CLogin::requestRegisteredProducts()
{
    // Resets the list and the choice, so a failed fetch cannot reuse serials or a choice from an
    // earlier login.
    m_serials.clear();
    m_serialChosen = false;
    m_productType = ui->comboBox->currentText();
    currentProductType = productTypeFromName(m_productType);

    const AccountService::Products reply =
        AccountService::registeredProducts(QByteArray(m_cc), QByteArray(m_token), m_productType.toUtf8(),
                                           m_settings.productSite, m_settings.productPort, ProductsTimeoutSeconds);
    // A hashing failure is reported before the reply is looked at any further.
    if (reply.error == HashFailed) {
        emit getSNDone(HashFailed, QString(), QString());
        return false;
    }
    if (reply.succeeded()) {
        for (const QByteArray& serial : reply.serials)
            m_serials.append(QString::fromUtf8(serial));
        // SNDone runs inside this emit and sets m_serialChosen. For example, one serial is chosen
        // at once, so this returns true; with two serials and the list closed (r = -1), it returns
        // false.
        if (!m_serials.isEmpty()) {
            emit getSNDone(0, QStringLiteral("0"), QString());
            // Closing the pick list without a choice ends the login here:
            // it must not go on with the device of an earlier login.
            return m_serialChosen;
        }
    }
    // Otherwise the error is passed on, with the server's code and message when the reply had a
    // result.
    if (reply.hasResult)
        emit getSNDone(reply.error, QString::fromUtf8(reply.code), QString::fromUtf8(reply.message));
    else
        emit getSNDone(reply.error, QString(), QString());
    return false;
}

void CLogin::SNDone(int res, QString code, QString msg)
{
    // The server's message is not shown.
    Q_UNUSED(msg)
    const QString noDevice =
        tavroupdate::tr("还未获取到产品注册信息！请确认您选择了正确的产品类型！");
    if (res == 0 && code == QLatin1String("0")) {
        // exec returns the row picked; anything outside 0..size-1 means no choice, and the
        // settings are left untouched.
        if (m_serials.size() >= 2) {
            DisplayList list(nullptr);
            for (const QString& serial : qAsConst(m_serials))
                list.addItem(serial);
            const int r = list.exec();
            if (r >= 0 && r < m_serials.size()) {
                m_settings.load();
                m_settings.serialNo = m_serials.at(r);
                currentSerialNo = m_serials.at(r);
                m_settings.save();
                m_serialChosen = true;
            }
        } else if (m_serials.size() == 1) {
            currentSerialNo = m_serials.first();
            m_settings.load();
            m_settings.serialNo = m_serials.first();
            m_settings.save();
            m_serialChosen = true;
        } else {
            showBox(QMessageBox::Warning, noDevice);
        }
    } else if (res == 20) { // a reply refused as too much
        showBox(QMessageBox::Critical, tavroupdate::replyTooMuch());
    } else if (res != 0) {
        showBox(QMessageBox::Critical, tavroupdate::tr("连接服务器超时！"));
    } else {
        showBox(QMessageBox::Warning, noDevice);
    }
}

bool CLogin::loginOldWeb()
{
    const QString userName = ui->qrxlineedit_username->text();
    const QString password = ui->qrxlineedit_password->text();
    // Takes the shared HTTP client on first use.
    if (!m_http)
        m_http = CMyQHttp::instance();
    // Returns false without a box, so the click is simply dropped.
    if (m_http->isWaiting())
        return false; // a login already waits for its reply
    // The reply goes to the "Update" folder: when that is refused, the box
    // says why instead of blaming the network.
    QString why;
    if (!InstallRoot::ensureUpdateFolder(&why)) {
        showBox(QMessageBox::Warning, tavroupdate::tr("登录错误：") + why);
        return false;
    }
    m_http->setUserName(userName);
    m_http->setPassword(password);

    // The request waits in a nested event loop: no second login meanwhile,
    // and the page may be gone when it returns.
    QPointer<CLogin> self(this);
    // The button stays disabled while the request waits. If the page is destroyed meanwhile, the
    // early return below skips re-enabling it.
    ui->pushButton_ok->setEnabled(false);
    refreshOverlay()->showRefresh(true, -1);
    const int r = m_http->getSerialNoByNamePw(QLatin1String(SerialReplyFile));
    if (!self)
        return false;
    m_refresh->showRefresh(false, -1);
    ui->pushButton_ok->setEnabled(true);

    // A refused reply means wrong credentials or a product type that does not match.
    if (r == CMyQHttp::Refused) {
        showBox(QMessageBox::Warning, tavroupdate::tr("用户名或者密码错误，或者选择的产品类型不一致"));
        return false;
    }
    // A reply the reader rejects is a network failure too, not "no products".
    QStringList serials;
    // A failed request or an unparsable reply file both show the network error.
    if (r != 0 || !m_ncpReader.parseNcpSerialList(CMyQHttp::replyFilePath(QLatin1String(SerialReplyFile)), &serials)) {
        showBox(QMessageBox::Warning, tavroupdate::tr("登录错误,网络有问题"));
        return false;
    }

    // The name and password go into m_settings here but reach disk only in the branches below that
    // call save.
    m_settings.load();
    const bool remember = ui->qrxcheckbox_remember->isChecked();
    m_settings.password = remember ? password : QString();
    m_settings.userName = userName;

    bool chosen = false;
    // With several serials the user picks one; closing the list clears currentSerialNo and saves
    // nothing.
    if (serials.size() >= 2) {
        DisplayList list(nullptr);
        for (const QString& serial : qAsConst(serials))
            list.addItem(serial);
        const int row = list.exec();
        if (!self)
            return false;
        if (row >= 0 && row < serials.size()) {
            m_settings.serialNo = serials.at(row);
            currentSerialNo = serials.at(row);
            m_http->setSerialNo(currentSerialNo);
            m_settings.save();
            chosen = true;
        } else {
            currentSerialNo.clear();
        }
    } else if (serials.size() == 1) {
        currentSerialNo = serials.first();
        m_http->setSerialNo(currentSerialNo);
        m_settings.serialNo = currentSerialNo;
        m_settings.save();
    } else {
        // No device: nothing of an earlier login's device may stay.
        currentSerialNo.clear();
        // With no serials, the name and password are still saved.
        m_settings.save();
    }
    // True when settings were written: a pick, a single serial, or none; a cancelled pick is
    // false.
    const bool saved = chosen || serials.size() < 2;
    if (remember && saved)
        tellKeyringUnavailable();

    // The serial gives a product class and that class gives a folder; an empty folder means this
    // serial cannot be upgraded here.
    currentVehicleFolder = vehicleFolderOfClass(productClassOfSerial(currentSerialNo));
    if (!currentVehicleFolder.isEmpty())
        return true;
    // An empty serial after a cancelled pick ends silently; when there were no serials, the box
    // says the account has no products.
    if (currentSerialNo.isEmpty()) {
        if (!chosen)
            showBox(QMessageBox::Warning, tavroupdate::tr("用户名下没有产品可以升级"));
        return false;
    }
    // A serial with no folder is named in the box.
    showBox(QMessageBox::Warning,
            tavroupdate::tr("不能升级该用户名下的产品，该产品序列号为：") + currentSerialNo);
    return false;
}

int CLogin::productClassOfSerial(const QString& serial)
{
    return OldWebProducts::productClassOfSerial(serial);
}

QString CLogin::vehicleFolderOfClass(int productClass)
{
    return OldWebProducts::vehicleFolderOfClass(productClass);
}

void CLogin::onRegister()
{
    m_productType = ui->comboBox->currentText();
    currentProductType = productTypeFromName(m_productType);
    // Product type 2 runs the register wizard modally; every other type goes through the register
    // choice.
    if (currentProductType == 2) {
        CRegister wizard(this);
        wizard.setModal(true);
        wizard.exec();
        return;
    }
    // The choice's signal reaches the main window while the choice stays open.
    auto* choice = new CRegisterChoice(nullptr);
    connect(choice, &CRegisterChoice::registersignals, this, &CLogin::onGetRegisterInfo);
    choice->exec();
    // Deleted as soon as exec returns, so it cannot emit after that.
    delete choice;
}

void CLogin::onGetRegisterInfo(int type)
{
    emit registersignals(type);
}

void CLogin::onSetting()
{
    CLanguageType dialog(this);
    dialog.setModal(true);
    dialog.exec();
}

void CLogin::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // The background bitmap is stretched over the whole widget.
    painter.drawPixmap(QRect(0, 0, width(), height()), m_background);
}
