/*
 * Builds and drives the login dialog. init lays out the form and fills it from a login record, and
 * the buttons and the Return key lead to UserLogin. UserLogin checks the input and the settings
 * file, logs in, saves the record, then checks the account's registered products. A failed
 * products check clears the token and server time and saves again, keeping the store's serial
 * number. AutoLogin runs the same two requests without a window, and a reentry flag allows one
 * blocking login at a time.
 */
#include "qrxuserlogin.h"
#include "qrxuserlogin_p.h"

#include "credentialstore.h"
#include "installroottrust.h"
#include "logininformation.h"
#include "qrxconfig.h"
#include "qrxmessagebox.h"
#include "qrxsettings.h"
#include "qrxswitchhelper.h"
#include "usercenterrequests.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

// The module id handed to the window switcher for registration and shown in its failure message.
const int UpdateModuleId = 4;

// A failed products check may just have bound a new serial number; the
// record's older one must not be written back over it.
void keepStoredSerialNo(LoginInformation& info)
{
    // If the store cannot be opened, info keeps the serial number it had.
    QRXSettings settings;
    if (settings.OpenSettingFile())
        info.serialNo = settings.GetCustomValue(QStringLiteral("OrbelUserSN")).toString();
}

void fixWidth(QPushButton* button, const QFontMetrics& metrics)
{
    // The text's width plus 16 pixels, but never under 150: a 40-pixel text gives 150, a 200-pixel
    // one gives 216. Equal minimum and maximum pin the button to that width.
    const int width = qMax(metrics.horizontalAdvance(button->text()) + 16, 150);
    button->setMinimumWidth(width);
    button->setMaximumWidth(width);
}

// The style sheet gives dialog buttons a width of its own, set again each
// time it polishes them (at the first show, and whenever the sheet is
// applied anew): the width from the text is put back after every such
// polish.
class ButtonWidthKeeper : public QObject
{
public:
    explicit ButtonWidthKeeper(QWidget* dialog)
        : QObject(dialog)
        , m_dialog(dialog)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Installed only on the three dialog buttons, so watched is always a QPushButton.
        // Returning false lets the event reach the button as usual.
        if (event->type() == QEvent::StyleChange)
            fixWidth(static_cast<QPushButton*>(watched), m_dialog->fontMetrics());
        return false;
    }

private:
    QWidget* m_dialog;
};

} // namespace

QRXUserLoginPrivate::QRXUserLoginPrivate() = default;
QRXUserLoginPrivate::~QRXUserLoginPrivate() = default;

void QRXUserLoginPrivate::init(const QString& prompt)
{
    QRX_Q(QRXUserLogin);
    promptText = prompt;
    ui.reset(new Ui_QRXUserLogin);
    ui->setupUi(q);
    // The style sheet's font and button width apply from here on, so the
    // prompt and the buttons are measured in the font they are shown in.
    q->ensurePolished();
    storedLogin.reset(new LoginInformation);
    const int w = q->width();

    // The form's buttons and fields move into the base dialog's bottom and content boxes. A box
    // whose layout is not of the expected kind is left empty.
    if (auto* bottom = qobject_cast<QHBoxLayout*>(q->GetBottomWidgetBox()->layout())) {
        bottom->addStretch();
        bottom->addWidget(ui->btnRegister);
        bottom->addWidget(ui->btnLogin);
        bottom->addWidget(ui->btnCancel);
        bottom->addStretch();
    }
    if (auto* content = qobject_cast<QVBoxLayout*>(q->GetContentWidgetBox()->layout())) {
        auto* grid = new QGridLayout;
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
        grid->addWidget(ui->lblAccount, 0, 0, right);
        grid->addWidget(ui->txtAccount, 0, 1, left);
        grid->addWidget(ui->lblPassword, 1, 0, right);
        grid->addWidget(ui->txtPassword, 1, 1, left);
        grid->addWidget(ui->lblRemember, 2, 0, right);
        grid->addWidget(ui->chkRemember, 2, 1, left);
        grid->addWidget(ui->lblPrompt, 3, 0, 1, 2, Qt::AlignCenter);
        grid->setContentsMargins(10, 10, 10, 10);
        grid->setColumnMinimumWidth(0, w * 2 / 4);
        grid->setColumnMinimumWidth(1, w * 2 / 4);
        content->addLayout(grid);
    }
    ui->txtPassword->setEchoMode(QLineEdit::Password);
    ui->lblPrompt->setMinimumWidth(w - 20);
    ui->lblPrompt->setText(q->fontMetrics().elidedText(prompt, Qt::ElideRight, w - 20));
    ui->txtAccount->setMaxLength(50);
    ui->txtPassword->setMaxLength(20);
    ui->lblPrompt->setStyleSheet(QStringLiteral("color: #ff0000;"));
    ui->lblPrompt->setAlignment(Qt::AlignCenter);
    // Texts from servers are shown as they are, never as markup.
    ui->lblPrompt->setTextFormat(Qt::PlainText);
    ui->txtAccount->setMinimumWidth(w * 2 / 4 - 10);
    ui->txtPassword->setMinimumWidth(w * 2 / 4 - 10);
    auto* keeper = new ButtonWidthKeeper(q);
    for (QPushButton* button : {ui->btnLogin, ui->btnCancel, ui->btnRegister})
        button->installEventFilter(keeper);
    // Sets the translated texts and fixes the button widths before the stored values are filled
    // in.
    q->RetranslateMyUi();
    // Register is hidden only when a cc is stored without a serial number: a set cc with an empty
    // serial gives false, and any other pair gives true.
    const bool showRegister = !(!storedLogin->cc.isEmpty() && storedLogin->serialNo.isEmpty());
    q->InitializeLoginInformation(storedLogin->loginAccount, storedLogin->password, showRegister);
}

QRXUserLogin::QRXUserLogin(QWidget* parent, QString& prompt)
    : QRXDialog(*new QRXUserLoginPrivate, parent)
{
    qrx_d_func()->init(prompt);
    Connect();
}

QRXUserLogin::QRXUserLogin(QRXUserLoginPrivate& dd, QWidget* parent, QString& prompt)
    : QRXDialog(dd, parent)
{
    qrx_d_func()->init(prompt);
    Connect();
}

QRXUserLogin::~QRXUserLogin() = default;

void QRXUserLogin::Connect()
{
    QRX_D(QRXUserLogin);
    connect(d->ui->btnLogin, &QPushButton::clicked, this, &QRXUserLogin::OnLoginClicked);
    connect(d->ui->btnCancel, &QPushButton::clicked, this, &QRXUserLogin::OnCancelClicked);
    connect(d->ui->btnRegister, &QPushButton::clicked, this, &QRXUserLogin::OnRegisterClicked);
    // One Return press is one login: no button takes Return for itself.
    for (QPushButton* button : {d->ui->btnLogin, d->ui->btnCancel, d->ui->btnRegister}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

void QRXUserLogin::RetranslateMyUi()
{
    QRX_D(QRXUserLogin);
    // Returns before init has made the form, since there is nothing to translate yet.
    if (!d->ui)
        return;
    setWindowTitle(QCoreApplication::translate("public", "通行证"));
    d->ui->btnLogin->setText(QCoreApplication::translate("public", "登录"));
    d->ui->btnCancel->setText(QCoreApplication::translate("public", "退出"));
    d->ui->btnRegister->setText(QCoreApplication::translate("public", "新注册"));
    d->ui->lblAccount->setText(QCoreApplication::translate("public", "用户/CC号/邮箱（已验证）"));
    d->ui->lblPassword->setText(QCoreApplication::translate("public", "密码"));
    d->ui->lblRemember->setText(QCoreApplication::translate("public", "记住密码"));
    const QFontMetrics metrics = fontMetrics();
    fixWidth(d->ui->btnLogin, metrics);
    fixWidth(d->ui->btnCancel, metrics);
    fixWidth(d->ui->btnRegister, metrics);
}

void QRXUserLogin::InitializeLoginInformation(QString& account, QString& password, bool showRegister)
{
    QRX_D(QRXUserLogin);
    d->ui->txtAccount->setText(account);
    d->ui->txtPassword->setText(password);
    d->ui->chkRemember->setChecked(true);
    // Remember stays ticked only when both account and password are non-empty.
    if (account.isEmpty() || password.isEmpty())
        d->ui->chkRemember->setChecked(false);
    d->ui->btnRegister->setVisible(showRegister);
}

void QRXUserLogin::ShowPrompt(const QString& text)
{
    QRX_D(QRXUserLogin);
    // Elided to the current width less the 20-pixel margin. repaint draws it at once because the
    // login that follows blocks the event loop.
    d->ui->lblPrompt->setText(fontMetrics().elidedText(text, Qt::ElideRight, width() - 20));
    repaint();
}

void QRXUserLogin::SetPromptInformation(const QString& text)
{
    ShowPrompt(text);
}

void QRXUserLogin::GetLoginInformation(QString& account, QString& password)
{
    QRX_D(QRXUserLogin);
    account = d->ui->txtAccount->text();
    password = d->ui->txtPassword->text();
}

void QRXUserLogin::GetLoginInformation(QString& account, QString& password, bool& remember)
{
    QRX_D(QRXUserLogin);
    GetLoginInformation(account, password);
    remember = d->ui->chkRemember->isChecked();
}

void QRXUserLogin::OnLoginClicked()
{
    QRX_D(QRXUserLogin);
    // The requests block; a second press queued meanwhile starts nothing.
    if (d->loggingIn)
        return;
    // The flag is cleared only after UserLogin returns. A press delivered while it runs, for
    // instance inside a message box's event loop, returns at once.
    d->loggingIn = true;
    ShowPrompt(QCoreApplication::translate("public", "正在登录"));
    UserLogin();
    d->loggingIn = false;
}

void QRXUserLogin::UserLogin()
{
    QRX_D(QRXUserLogin);
    const QString account = d->ui->txtAccount->text();
    const QString password = d->ui->txtPassword->text();
    if (account.isEmpty() || password.isEmpty()) {
        ShowPrompt(QCoreApplication::translate("public", "用户名或密码不能为空"));
        return;
    }
    // The account's record and the sites live in settings.dat: while the
    // install root or that file is refused, nothing is sent, and the box
    // says why in full (the prompt line is cut to its width).
    QString refused;
    if (!InstallRootTrust::ensureSettingsFile(&refused)) {
        ShowPrompt(refused);
        QRXMessageBox::warning(this, QCoreApplication::translate("public", "提示"),
                               QCoreApplication::translate("public", "登录失败：") + refused, QMessageBox::Ok,
                               QMessageBox::NoButton);
        return;
    }
    // RequestUserLogin writes cc, userName, token and server time into the dialog's own record,
    // which stays alive across attempts. On failure the error text lands in promptText.
    LoginInformation& login = *d->storedLogin;
    if (!RequestUserLogin(account, password, login, d->promptText)) {
        ShowPrompt(d->promptText);
        return;
    }
    const bool remember = d->ui->chkRemember->isChecked();
    // The password is kept in the record only when Remember is ticked; otherwise it is saved
    // empty.
    login.password = remember ? password : QString();
    login.loginAccount = account;
    // Saved before the products check, which reads cc and token back through QRXUserInformation
    // for its signature.
    SaveLoginInformation(login);
    // Without a keyring the password is not remembered; a user who asked for
    // that hears of it once per process.
    if (remember && CredentialStore::takeUnavailableNotice())
        QRXMessageBox::information(this, QCoreApplication::translate("public", "提示"),
                                   QCoreApplication::translate("public", "无法访问系统的密钥环，密码不会被记住。登录不受影响。"),
                                   QMessageBox::Ok, QMessageBox::NoButton);
    if (RequestRegisteredProducts(d->promptText)) {
        accept();
        return;
    }
    ShowPrompt(d->promptText);
    // The login stands but the products check failed. The token and server time are cleared and
    // the record saved again, while keepStoredSerialNo keeps any serial number the check just
    // wrote.
    login.token.clear();
    login.serverSystemTime = 0;
    keepStoredSerialNo(login);
    SaveLoginInformation(login);
    repaint();
}

bool QRXUserLogin::AutoLogin(QString& error)
{
    if (!InstallRootTrust::ensureSettingsFile(&error))
        return false;
    // Name and password come from a fresh record. If either is empty the call fails without
    // setting error.
    LoginInformation login;
    if (login.userName.isEmpty() || login.password.isEmpty())
        return false;
    // The record's userName is the login key, and the same record receives the reply's values.
    if (!RequestUserLogin(login.userName, login.password, login, error))
        return false;
    SaveLoginInformation(login);
    if (RequestRegisteredProducts(error))
        return true;
    login.token.clear();
    login.serverSystemTime = 0;
    keepStoredSerialNo(login);
    SaveLoginInformation(login);
    return false;
}

void QRXUserLogin::OnCancelClicked()
{
    reject();
}

void QRXUserLogin::OnRegisterClicked()
{
    // Asks the switcher to bring up module 4 with the argument Register. Only a failed switch
    // shows a box, naming the module's configured text and id.
    if (QRXSwitchHelper::Instance()->SwitchWindow(UpdateModuleId, QStringList() << QStringLiteral("Register")))
        return;
    const QString module = QRXConfig::Instance()->GetModuleText(QStringLiteral("update"));
    QRXMessageBox::critical(parentWidget(), QCoreApplication::translate("public", "系统错误"),
                            QCoreApplication::translate("public", "进程%1(id:%2)切换失败!").arg(module, QString::number(UpdateModuleId)),
                            QMessageBox::Ok, QMessageBox::NoButton);
}

void QRXUserLogin::keyPressEvent(QKeyEvent* event)
{
    // Return and the keypad's Enter both start a login and are accepted, so the base dialog never
    // sees them. Other keys go to QRXDialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnLoginClicked();
        event->accept();
        return;
    }
    QRXDialog::keyPressEvent(event);
}
