#include "clogin.h"
#include "ui_clogin.h"

#include "clanguagetype.h"
#include "credentialstore.h"
#include "currentvalues.h"
#include "displaylist.h"
#include "md5context.h"
#include "qlabelrefresh.h"
#include "qthreadlogin.h"
#include "tavrosoap.h"
#include "tavrotr.h"

#include <QMessageBox>
#include <QMovie>
#include <QPainter>
#include <QPalette>
#include <QRegExp>
#include <QRegExpValidator>

#include <cstring>

namespace {

const char* const UserNamePattern =
    "^([A-Za-z][\\w- ]{4,19})|([0-9]{5,20})|(\\w+([-.]\\w+)*@\\w+([-.]\\w+)*.\\w+([-.]\\w+)*)$";
const char* const PasswordPattern = "^[\\S]{6,20}$";

const int LoginTimeoutSeconds = 60;
const int ProductsTimeoutSeconds = 10;

CLogin* g_instance = nullptr;

// Bounded copy that always terminates.
void copyText(char* to, size_t size, const QByteArray& from)
{
    if (!to || size == 0)
        return;
    const size_t n = qMin(size - 1, size_t(from.size()));
    std::memcpy(to, from.constData(), n);
    to[n] = '\0';
}

// What a userLogin call brought back, copied out of the call's context.
struct LoginReply
{
    int error = 0;          // the SOAP runtime's result; 0 = the call went through
    bool hasResult = false; // the reply carried a result record
    bool hasCode = false;
    QByteArray code;
    bool hasCc = false;
    QByteArray cc;
    bool hasToken = false;
    QByteArray token;
};

// What a getRegisteredProductsForJox call brought back.
struct ProductsReply
{
    int error = 0;
    bool hasResult = false;
    QByteArray code;
    QByteArray message;
    QList<QByteArray> serials; // entries in reply order, nil entries and entries without number left out
};

// A SOAP context for one call: UTF-8 texts, the four time-outs, and a
// header record that carries cc and sign (both null: no authentication block).
class CallContext
{
public:
    CallContext(int timeoutSeconds, char* cc, char* sign)
    {
        soap_init(&m_soap);
        soap_set_imode(&m_soap, SOAP_C_UTFSTRING);
        soap_set_omode(&m_soap, SOAP_C_UTFSTRING);
        soap_set_mode(&m_soap, SOAP_C_UTFSTRING);
        m_soap.connect_timeout = timeoutSeconds;
        m_soap.send_timeout = timeoutSeconds;
        m_soap.recv_timeout = timeoutSeconds;
        m_soap.accept_timeout = timeoutSeconds;
        m_soap.header = soap_new_SOAP_ENV__Header(&m_soap);
        if (m_soap.header) {
            m_soap.header->cc = cc;
            m_soap.header->sign = sign;
        }
    }
    ~CallContext()
    {
        // Frees everything the reply delivered, the header among it.
        soap_destroy(&m_soap);
        soap_end(&m_soap);
        soap_done(&m_soap);
    }
    struct soap* get() { return &m_soap; }

private:
    struct soap m_soap;
    Q_DISABLE_COPY(CallContext)
};

LoginReply callUserLogin(QByteArray endpoint, QByteArray loginKey, QByteArray passwordMd5, int timeoutSeconds)
{
    LoginReply reply;
    CallContext context(timeoutSeconds, nullptr, nullptr);
    char version[] = "V1.0";
    tavrows::ns1__userLogin request;
    tavrows::ns1__userLoginResponse response;
    request.loginKey = loginKey.data();
    request.mobileAppVersion = version;
    request.password = passwordMd5.data();

    reply.error = tavrows::soap_call___ns1__userLogin(context.get(), endpoint.constData(), nullptr, &request,
                                                      &response);
    if (reply.error == 0 && response.return_) {
        const tavrows::ns1__LoginResult* result = response.return_;
        reply.hasResult = true;
        reply.hasCode = result->code != nullptr;
        reply.code = QByteArray(result->code);
        reply.hasCc = result->cc != nullptr;
        reply.cc = QByteArray(result->cc);
        reply.hasToken = result->token != nullptr;
        reply.token = QByteArray(result->token);
    }
    return reply;
}

ProductsReply callRegisteredProducts(QByteArray endpoint, QByteArray cc, QByteArray sign, QByteArray productType,
                                     int timeoutSeconds)
{
    ProductsReply reply;
    CallContext context(timeoutSeconds, cc.data(), sign.data());
    tavrows::ns1__getRegisteredProductsForJox request;
    tavrows::ns1__getRegisteredProductsForJoxResponse response;
    request.cc = cc.data();
    request.productType = productType.data();

    reply.error = tavrows::soap_call___ns1__getRegisteredProductsForJox(context.get(), endpoint.constData(),
                                                                        nullptr, &request, &response);
    if (reply.error == 0 && response.return_) {
        const tavrows::ns1__ProductDTOResult* result = response.return_;
        reply.hasResult = true;
        reply.code = QByteArray(result->code);
        reply.message = QByteArray(result->message);
        for (int i = 0; result->productDTOs && i < result->__sizeproductDTOs; ++i) {
            const tavrows::ns1__ProductDTO* product = result->productDTOs[i];
            // A nil entry or one without a number names no device to choose.
            if (product && product->serialNo && product->serialNo[0])
                reply.serials.append(QByteArray(product->serialNo));
        }
    }
    return reply;
}

// A code is a result number only when it is all decimal digits (with an
// optional minus sign).
bool codeNumber(const QByteArray& code, int* number)
{
    if (code.isEmpty())
        return false;
    int start = code.at(0) == '-' ? 1 : 0;
    if (start == code.size())
        return false;
    for (int i = start; i < code.size(); ++i)
        if (code.at(i) < '0' || code.at(i) > '9')
            return false;
    bool ok = false;
    *number = code.toInt(&ok, 10);
    return ok;
}

} // namespace

int productTypeFromName(const QString& name)
{
    if (name.isEmpty())
        return 0;
    if (name == QLatin1String("Tavro Jox"))
        return 1;
    if (name == QLatin1String("Tavro Mirun"))
        return 2;
    if (name == QLatin1String("TavroIV"))
        return 3;
    if (name == QLatin1String("MekorIII"))
        return 4;
    if (name == QLatin1String("Other Products"))
        return 5;
    return 0;
}

CLogin::CLogin(QWidget* parent)
    : QWidget(parent)
    , m_refresh(nullptr)
    , m_loginThread(new QThreadLogin(this))
    , ui(new Ui::Login)
    , m_background(QStringLiteral(":/mydata/login.bmp"))
    , m_serialChosen(false)
{
    std::memset(m_code, 0, sizeof m_code);
    std::memset(m_token, 0, sizeof m_token);
    std::memset(m_cc, 0, sizeof m_cc);
    ui->setupUi(this);

    // The overlay does not own its animation; the page does.
    auto* movie = new QMovie(QStringLiteral(":/images/loading.gif"), QByteArray(), this);
    m_refresh = new QLabelRefresh(this, movie, tavroupdate::tr("正在登录，请稍等……"));
    m_refresh->setStyleSheet(QStringLiteral("background-color: rgb( 127, 127, 127)"));
    m_refresh->showRefresh(false, -1);
    const QRect g = geometry();
    m_refresh->move(g.left() + int(g.width() * 0.30), g.top() + int(g.height() * 0.35));
    m_refresh->hide();

    ui->qrxlineedit_password->setEchoMode(QLineEdit::Password);
    ui->qrxlineedit_username->setValidator(
        new QRegExpValidator(QRegExp(QLatin1String(UserNamePattern), Qt::CaseSensitive), this));
    ui->qrxlineedit_password->setValidator(
        new QRegExpValidator(QRegExp(QLatin1String(PasswordPattern), Qt::CaseSensitive), this));
    ui->qrxlineedit_username->setMaxLength(40);
    ui->qrxlineedit_password->setMaxLength(20);

    ui->qrxlineedit_username->setText(m_settings.userName);
    ui->qrxlineedit_password->setText(m_settings.password);
    ui->qrxcheckbox_remember->setChecked(!m_settings.password.isEmpty());
    m_productType.clear();

    connect(ui->pushButton_ok, SIGNAL(clicked()), this, SLOT(onlogin()));
    connect(ui->pushButton_register, SIGNAL(clicked()), this, SLOT(onRegister()));
    connect(ui->pushButton_setting, SIGNAL(clicked()), this, SLOT(onSetting()));
    connect(this, SIGNAL(result(int, QString)), this, SLOT(Result(int, QString)));
    connect(this, SIGNAL(getSNDone(int, QString, QString)), this, SLOT(SNDone(int, QString, QString)));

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

CLogin* CLogin::getInstance(QWidget* parent)
{
    if (!g_instance)
        g_instance = new CLogin(parent);
    return g_instance;
}

bool CLogin::md5Hex(char* text, int length)
{
    if (!text || length < 0)
        return false;
    Md5Context md5; // every call has its own state: callers sign from several threads
    if (!md5.init())
        return false;
    md5.update(text, length == 0 ? int(std::strlen(text)) : length);
    md5.finalize();
    const QByteArray hex = md5.digest().toHex();
    if (hex.size() != 32)
        return false;
    std::memcpy(text, hex.constData(), 32);
    text[32] = '\0';
    return true;
}

QByteArray CLogin::serviceEndpoint(const QString& site, int port, const char* service)
{
    QString base = site;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (port > 0 && port != 80) {
        // The port goes behind the host, before any path of the site.
        const int schemeEnd = base.indexOf(QLatin1String("://"));
        const int hostStart = schemeEnd >= 0 ? schemeEnd + 3 : 0;
        int hostEnd = base.indexOf(QLatin1Char('/'), hostStart);
        if (hostEnd < 0)
            hostEnd = base.size();
        if (!base.mid(hostStart, hostEnd - hostStart).contains(QLatin1Char(':')))
            base.insert(hostEnd, QLatin1Char(':') + QString::number(port));
    }
    return base.toUtf8() + "/services/" + service;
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
    if (CredentialStore::takeUnavailableNotice())
        showBox(QMessageBox::Information,
                tavroupdate::tr("无法访问系统的密钥环，密码不会被记住。登录不受影响。"));
}

void CLogin::onlogin()
{
    m_productType = ui->comboBox->currentText();
    currentProductType = productTypeFromName(m_productType);

    if (currentProductType == 5) {
        if (checkInput() && loginOldWeb())
            emit loginDone(1);
        return;
    }
    if (checkInput() && loginAndSave() && requestRegisteredProducts())
        emit loginDone(0);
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
    std::memset(m_code, 0, sizeof m_code);
    std::memset(m_token, 0, sizeof m_token);

    const int r = requestUserLogin(ui->qrxlineedit_username->text(), ui->qrxlineedit_password->text(),
                                   m_settings.userCenterSite, m_settings.userCenterPort, m_code, m_token, nullptr);
    if (r != 0) {
        emit result(r, QString());
        return false;
    }

    // Only a reply with code "0" gets here: requestUserLogin turns every
    // other reply into a non-zero result.
    m_settings.load();
    m_settings.cc = QString::fromUtf8(m_cc);
    m_settings.token = QString::fromUtf8(m_token);
    const bool remember = ui->qrxcheckbox_remember->isChecked();
    m_settings.password = remember ? ui->qrxlineedit_password->text() : QString();
    m_settings.userName = ui->qrxlineedit_username->text();
    m_settings.save();
    if (remember)
        tellKeyringUnavailable();

    emit result(0, QString::fromUtf8(m_code));
    return qstrcmp(m_code, "0") == 0;
}

int CLogin::requestUserLogin(QString userName, QString password, QString site, int port, char* codeOut,
                             char* tokenOut, char* ccOut)
{
    char user[260];
    char pass[260];
    copyText(user, sizeof user, userName.toUtf8());
    copyText(pass, sizeof pass, password.toUtf8());
    if (!md5Hex(pass, 0))
        return HashFailed;

    const QByteArray endpoint = serviceEndpoint(site, port, "loginservice");

    m_refresh->showRefresh(true, -1);
    m_refresh->repaint(); // the call blocks the event loop; show the overlay first
    const LoginReply reply = callUserLogin(endpoint, QByteArray(user), QByteArray(pass), LoginTimeoutSeconds);
    m_refresh->showRefresh(false, -1);

    if (reply.error != 0)
        return reply.error;
    if (!reply.hasResult || !reply.hasCode)
        return ReplyMalformed;
    copyText(codeOut, 260, reply.code);
    if (reply.code != "0") {
        int number = 0;
        // A code that is no number, or a zero written otherwise ("00"), is no answer.
        if (!codeNumber(reply.code, &number) || number == 0)
            return ReplyMalformed;
        return number;
    }
    // Success without the values every later request is signed with is no success.
    if (!reply.hasCc || !reply.hasToken || reply.cc.isEmpty() || reply.token.isEmpty())
        return ReplyMalformed;
    copyText(m_cc, sizeof m_cc, reply.cc);
    copyText(m_token, sizeof m_token, reply.token);
    copyText(tokenOut, 260, reply.token);
    copyText(ccOut, 260, reply.cc);
    return 0;
}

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
    m_serials.clear();
    m_serialChosen = false;
    m_productType = ui->comboBox->currentText();
    currentProductType = productTypeFromName(m_productType);
    const QByteArray productType = m_productType.toUtf8().left(255);

    // sign = MD5(cc + product type + token)
    QByteArray sign = QByteArray(m_cc) + productType + QByteArray(m_token);
    sign.append('\0');
    if (sign.size() < 33)
        sign.resize(33);
    if (!md5Hex(sign.data(), 0)) {
        emit getSNDone(HashFailed, QString(), QString());
        return false;
    }
    sign.truncate(32);

    const QByteArray endpoint = serviceEndpoint(m_settings.productSite, m_settings.productPort, "productService");
    const ProductsReply reply =
        callRegisteredProducts(endpoint, QByteArray(m_cc), sign, productType, ProductsTimeoutSeconds);

    if (reply.error == 0 && reply.hasResult && reply.code == "0") {
        for (const QByteArray& serial : reply.serials)
            m_serials.append(QString::fromUtf8(serial));
        if (!m_serials.isEmpty()) {
            emit getSNDone(0, QStringLiteral("0"), QString());
            // Closing the pick list without a choice ends the login here:
            // it must not go on with the device of an earlier login.
            return m_serialChosen;
        }
    }
    if (reply.hasResult)
        emit getSNDone(reply.error, QString::fromUtf8(reply.code), QString::fromUtf8(reply.message));
    else
        emit getSNDone(reply.error, QString(), QString());
    return false;
}

void CLogin::SNDone(int res, QString code, QString msg)
{
    Q_UNUSED(msg)
    const QString noDevice =
        tavroupdate::tr("还未获取到产品注册信息！请确认您选择了正确的产品类型！");
    if (res == 0 && code == QLatin1String("0")) {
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
    } else if (res != 0) {
        showBox(QMessageBox::Critical, tavroupdate::tr("连接服务器超时！"));
    } else {
        showBox(QMessageBox::Warning, noDevice);
    }
}

bool CLogin::loginOldWeb()
{
    // The old web service's sign-in comes with a later version.
    showBox(QMessageBox::Warning, tavroupdate::tr("此版本暂不支持该产品类型的登录。"));
    return false;
}

void CLogin::onRegister()
{
    m_productType = ui->comboBox->currentText();
    currentProductType = productTypeFromName(m_productType);
    // The sign-up wizard comes with a later version.
    showBox(QMessageBox::Information, tavroupdate::tr("此版本暂不支持注册新用户。"));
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
    painter.drawPixmap(QRect(0, 0, width(), height()), m_background);
}
