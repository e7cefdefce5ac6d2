/*
 * A three-page sign-up wizard held in a stacked widget: terms (page 0), account (page 1) and
 * customer information (page 2). On the account page, Next checks the fields and then runs
 * sign-up, login and, if the box is ticked, e-mail binding. m_stage records how far that chain
 * got, so a retry with unchanged fields repeats only the steps that failed. The customer page is
 * filled from the user-centre profile. Its country, province and city pickers are chained: each
 * request uses the code of the entry chosen one level up. Every request uses the user-centre site
 * and port from m_settings, and the requests after sign-up also pass the cc and token buffers that
 * sign-up and login fill.
 */
#include "cregister.h"
#include "ui_cregister.h"

#include "clogin.h"
#include "credentialstore.h"
#include "displaylist.h"
#include "fixedtext.h"
#include "programconfig.h"
#include "qrxutf16units_p.h"
#include "tavrotr.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QUrl>

#include <cstring>

namespace {

// Only the sign-up request waits this long; every other request here uses RequestTimeoutSeconds.
const int SignUpTimeoutSeconds = 20;
const int RequestTimeoutSeconds = 10;

// Reads /language/langid from the program's INI file; a missing key gives an empty string.
QString langId()
{
    QSettings ini(programConfigFile(), QSettings::IniFormat);
    return ini.value(QStringLiteral("/language/langid")).toString();
}

// The form's patterns take characters as UTF-16 units, each half of a
// surrogate pair one character that is no letter, digit, mark or space (so
// a character beyond the BMP counts twice and is no word character); the
// regular expression engine sees whole code points, so each half is
// shown to it as a private-use character of the same classes.
class Utf16UnitValidator : public QRegularExpressionValidator
{
public:
    using QRegularExpressionValidator::QRegularExpressionValidator;

    // The base validator judges the converted copy, and pos is passed through unchanged, so the
    // text in the edit stays exactly as typed.
    State validate(QString& input, int& pos) const override
    {
        QString units = QRXUtf16UnitsForMatching(input);
        return QRegularExpressionValidator::validate(units, pos);
    }
};

// Word characters (letters, digits of every kind, marks, '_') and
// non-space characters as the form has always counted them.
#define WORD "[\\p{L}\\p{N}\\p{M}_]"
// WORD_DASH_SPACE adds '-' and the plain space to WORD. NON_SPACE excludes every \p{Z} separator,
// tab through carriage return, and NEL, so a password may contain any other character.
#define WORD_DASH_SPACE "[\\p{L}\\p{N}\\p{M}_\\- ]"
#define NON_SPACE "[^\\p{Z}\\x{09}-\\x{0D}\\x{85}]"

// The validator is parented to parent, which deletes it. The pattern is read as Latin-1, so
// patterns must stay ASCII. The Unicode-properties option makes classes such as \d match Unicode
// digits as well.
QValidator* validator(const char* pattern, QObject* parent)
{
    return new Utf16UnitValidator(
        QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::UseUnicodePropertiesOption), parent);
}

// Passes the array's own size N to FixedText::bytes so the helper knows the buffer's bound; every
// buffer read here is 260 bytes.
template <std::size_t N>
QByteArray bytes(const char (&buffer)[N])
{
    return FixedText::bytes(buffer, N);
}

} // namespace

// An index of -1 means nothing has been picked at that level yet. Starting at NotSignedUp makes
// the first Next run the whole chain.
CRegister::CRegister(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Register)
    , nationIndex(-1)
    , provinceIndex(-1)
    , cityIndex(-1)
    , m_stage(NotSignedUp)
{
    // Loaded first because every request takes its site and port from these settings.
    m_settings.load();
    // Zeroed so that customer fields read as empty text until they are filled.
    std::memset(&m_customInfo, 0, sizeof m_customInfo);
    setFixedSize(800, 600);
    ui->setupUi(this);

    ui->pushButton_agree->setText(tavroupdate::tr("同意"));
    ui->pushButton_disagree->setText(tavroupdate::tr("不同意"));
    ui->pushButton_next1->setText(tavroupdate::tr("下一步"));
    ui->pushButton_pre1->setText(tavroupdate::tr("上一步"));
    ui->pushButton_save->setText(tavroupdate::tr("保存"));
    ui->pushButton_pre3->setText(tavroupdate::tr("返回"));
    connect(ui->pushButton_agree, &QAbstractButton::clicked, this, &CRegister::onAgree);
    connect(ui->pushButton_disagree, &QAbstractButton::clicked, this, &CRegister::onDisagree);
    connect(ui->pushButton_next1, &QAbstractButton::clicked, this, &CRegister::onRegister_Permit);
    connect(ui->pushButton_pre1, &QAbstractButton::clicked, this, &CRegister::onRegister_Permit_back);
    connect(ui->pushButton_save, &QAbstractButton::clicked, this, &CRegister::onSave_CustomInfo);
    connect(ui->pushButton_pre3, &QAbstractButton::clicked, this, &CRegister::onSave_CustomInfo_back);

    // A missing file leaves the view empty. The view loads it when the page
    // is first shown.
    ui->webView->setUrl(QUrl::fromLocalFile(termsFile()));
    ui->stackedWidget->setCurrentIndex(0);
    // setUpControls connects PageChanged, so from here on each page change replaces the title set
    // below with that page's whatsThis.
    setUpControls();

    setWindowTitle(tavroupdate::tr("注册条款"));
    ui->label_account->setText(tavroupdate::tr("* 账号"));
    ui->label_email->setText(tavroupdate::tr("* 邮箱"));
    ui->label_password->setText(tavroupdate::tr("* 密码"));
    ui->label_confirm->setText(tavroupdate::tr("* 密码确认"));
    ui->label_mobilephone->setText(tavroupdate::tr("移动电话"));
    ui->label_mobilephone_2->setText(tavroupdate::tr("移动电话"));
    ui->label_officephone->setText(tavroupdate::tr("固定电话"));
    ui->label_officephone_2->setText(tavroupdate::tr("固定电话"));
    ui->qrxcheckbox_binging->setText(tavroupdate::tr("绑定"));
    ui->label_company->setText(tavroupdate::tr("公司名称"));
    ui->label_national->setText(tavroupdate::tr("国家"));
    ui->label_provincial->setText(tavroupdate::tr("省份"));
    ui->label_city->setText(tavroupdate::tr("城市"));
    ui->label_zip->setText(tavroupdate::tr("邮编"));
}

CRegister::~CRegister()
{
    delete ui;
}

// Builds "/mydata/Term_<code>.htm" from the terms code of the configured language's locale, for
// example Term_X.htm for code X. The copy next to the executable is preferred. If it is missing
// and the program is installed, the installed data path is returned without checking that it
// exists; otherwise the missing path beside the executable is returned.
QString CRegister::termsFile()
{
    const QString code = SignUpService::termsCode(localeOfLanguageId(langId()));
    const QString name = QStringLiteral("/mydata/Term_") + code + QStringLiteral(".htm");
    const QString beside = QCoreApplication::applicationDirPath() + name;
    // Installed, the pages are read-only data of the program.
    if (!QFileInfo::exists(beside) && programIsInstalled())
        return installedDataFolder() + name;
    return beside;
}

void CRegister::setUpControls()
{
    ui->stackedWidget->setCurrentIndex(0);
    // The window title follows the whatsThis texts set just below.
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this, &CRegister::PageChanged);

    ui->page_term->setWhatsThis(tavroupdate::tr("服务条款"));
    ui->page_register_permit->setWhatsThis(tavroupdate::tr("注册通行证"));
    ui->page_customer_information->setWhatsThis(tavroupdate::tr("客户信息"));

    ui->label_account_example->setText(tavroupdate::tr("必须以字母开头，如：U007"));
    ui->label_password_example->setText(tavroupdate::tr("字母、数字或字母数字组合，如：abc123456"));

    // Appends the red colour to the dialog's own style sheet, marking the four required fields.
    for (QLabel* label : { ui->label_account, ui->label_email, ui->label_password, ui->label_confirm })
        label->setStyleSheet(styleSheet() + QStringLiteral("QLabel{color: #ff0000}"));
    ui->qrxcheckbox_binging->setStyleSheet(ui->qrxcheckbox_binging->styleSheet()
                                           + QStringLiteral("QCheckBox{color:black}"));
    // Ticked by default, so Next runs bindStep unless the user unticks the box.
    ui->qrxcheckbox_binging->setChecked(true);

    ui->qrxlineedit_password->setEchoMode(QLineEdit::Password);
    ui->qrxlineedit_confirm->setEchoMode(QLineEdit::Password);
    ui->qrxlineedit_email->setMaxLength(48);

    // Account: a Latin letter followed by 4 to 19 word, dash or space units, so 5 to 20 units in
    // all; for example "Ab_12" passes.
    ui->qrxlineedit_account->setValidator(validator("[A-Za-z]" WORD_DASH_SPACE "{4,19}$", this));
    // One validator serves both password fields: 6 to 20 non-space UTF-16 units, so a character
    // outside the BMP uses up two of them.
    QValidator* password = validator("^" NON_SPACE "{6,20}$", this);
    ui->qrxlineedit_password->setValidator(password);
    ui->qrxlineedit_confirm->setValidator(password);
    // E-mail: word runs joined by '-' or '.', then '@', then word runs joined by '-', then one or
    // more '.' parts of at least two word characters; for example a.b@c-d.com passes.
    ui->qrxlineedit_email->setValidator(
        validator("^" WORD "+([-.]" WORD "+)*@" WORD "+([-]" WORD "+)*([.]" WORD "{2,})+$", this));
    // Shared by both mobile fields: an optional prefix of '0', 2 to 5 digits and '-', then 4 to 16
    // digits; for example 010-12345678 passes.
    QValidator* mobile = validator("^((0\\d{2,5})-)?\\d{4,16}$", this);
    ui->qrxlineedit_mobile->setValidator(mobile);
    ui->qrxlineedit_mobilephone->setValidator(mobile);
    // Office phone: either the landline form, which allows up to two 0-prefixed groups, or an
    // 11-digit number starting 13x, 15x (x not 4) or 180, 182, 183 or 185 to 189 followed by 8
    // more digits.
    QValidator* office = validator(
        "^(((0\\d{2,5})-)?(0\\d{2,5}-)?\\d{4,16})|(((13[0-9])|(15[^4,\\D])|(18[0,2-3,5-9]))\\d{8})$", this);
    ui->qrxlineedit_officephone->setValidator(office);
    ui->qrxlineedit_officephone_2->setValidator(office);
    // Zip: a letter or digit, then 1 to 20 word, dash or space units, so 2 to 21 units in all.
    ui->qrxlineedit_zip->setValidator(validator("^[A-Za-z0-9]" WORD_DASH_SPACE "{1,20}$", this));

    // These slots only show or hide the tick labels; they never block Next, which relies on
    // checkPermitInput.
    connect(ui->qrxlineedit_account, &QLineEdit::textChanged, this, &CRegister::AccountChanged);
    connect(ui->qrxlineedit_password, &QLineEdit::textChanged, this, &CRegister::PasswordChanged);
    connect(ui->qrxlineedit_confirm, &QLineEdit::textChanged, this, &CRegister::ConfirmChanged);
    connect(ui->qrxlineedit_email, &QLineEdit::textChanged, this, &CRegister::EmailChanged);
    connect(ui->qrxlineedit_mobile, &QLineEdit::textChanged, this, &CRegister::MobileChanged);
    connect(ui->qrxlineedit_officephone, &QLineEdit::textChanged, this, &CRegister::OfficetChanged);

    connect(ui->pushButton_naional, &QAbstractButton::clicked, this, &CRegister::GetNational);
    connect(ui->pushButton_provincial, &QAbstractButton::clicked, this, &CRegister::GetProvincial);
    connect(ui->pushButton_city, &QAbstractButton::clicked, this, &CRegister::GetCity);
    // The province and city buttons open only after a country (then a province) has been picked,
    // or after the list above came back empty.
    ui->pushButton_provincial->setEnabled(false);
    ui->pushButton_city->setEnabled(false);

    // Clears the seven fixed text buffers; the 260 here must match their declared size.
    for (char* buffer : { m_account, m_email, m_password, m_mobile, m_officePhone, cc, token })
        std::memset(buffer, 0, 260);

    const QPixmap tickImage(QStringLiteral(":/images/tick.png"));
    // Each tick starts hidden and is shown while its field's text validates.
    for (QLabel* label : { ui->label_account_check, ui->label_email_check, ui->label_password_check,
                           ui->label_confirm_check, ui->label_mobilephone_check, ui->label_officephone_check }) {
        label->setPixmap(tickImage);
        label->hide();
    }

    // The location edits stay disabled until a location list comes back empty; then the one at
    // that level opens for manual entry.
    ui->qrxlineedit_national->setEnabled(false);
    ui->qrxlineedit_provincial->setEnabled(false);
    ui->qrxlineedit_city->setEnabled(false);
}

// ---- navigation and ticks ----

void CRegister::onAgree()
{
    ui->stackedWidget->setCurrentIndex(1);
}

void CRegister::onDisagree()
{
    close();
}

void CRegister::onRegister_Permit_back()
{
    ui->stackedWidget->setCurrentIndex(0);
}

void CRegister::onSave_CustomInfo_back()
{
    ui->stackedWidget->setCurrentIndex(1);
}

void CRegister::onPrevious()
{
    // Scrolls the terms view 500 pixels up; onNext scrolls the same distance down.
    ui->webView->setScrollPosition(ui->webView->scrollPosition() - QPoint(0, 500));
}

void CRegister::onNext()
{
    ui->webView->setScrollPosition(ui->webView->scrollPosition() + QPoint(0, 500));
}

void CRegister::PageChanged(int index)
{
    // widget() returns null for an index with no page, for example -1, so the title is then left
    // unchanged.
    if (QWidget* page = ui->stackedWidget->widget(index))
        setWindowTitle(page->whatsThis());
}

// The tick is shown only when the edit has a validator and that validator finds the whole text
// Acceptable. An Intermediate result, such as a half-typed e-mail address, hides it. A copy is
// validated because validate takes a non-const reference.
void CRegister::tick(QLineEdit* edit, QLabel* label, const QString& text)
{
    const QValidator* v = edit->validator();
    QString copy = text;
    int pos = 0;
    label->setVisible(v && v->validate(copy, pos) == QValidator::Acceptable);
}

void CRegister::AccountChanged(QString text)
{
    tick(ui->qrxlineedit_account, ui->label_account_check, text);
}

void CRegister::PasswordChanged(QString text)
{
    tick(ui->qrxlineedit_password, ui->label_password_check, text);
}

void CRegister::ConfirmChanged(QString text)
{
    // This tick compares the text with the password field instead of using a validator; it is
    // shown only when the text is non-empty and equal to the password.
    ui->label_confirm_check->setVisible(!text.isEmpty() && text == ui->qrxlineedit_password->text());
}

void CRegister::EmailChanged(QString text)
{
    tick(ui->qrxlineedit_email, ui->label_email_check, text);
}

void CRegister::MobileChanged(QString text)
{
    tick(ui->qrxlineedit_mobile, ui->label_mobilephone_check, text);
}

void CRegister::OfficetChanged(QString text)
{
    tick(ui->qrxlineedit_officephone, ui->label_officephone_check, text);
}

// Returns the button code from exec(); an empty title falls back to the generic prompt title.
int CRegister::showBox(bool error, const QString& text, const QString& title)
{
    // Texts may carry what a server sent: never read them as rich text.
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information,
                    title.isEmpty() ? tavroupdate::tr("提示") : title, text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

// ---- account page ----

bool CRegister::checkPermitInput()
{
    // Checks run in table order and stop at the first failure, which is shown and focused; so an
    // empty account reports the empty-account message rather than the too-short one.
    struct Check
    {
        bool fails;
        const char* message;
        QLineEdit* focus;
    };
    const QString account = ui->qrxlineedit_account->text();
    const QString password = ui->qrxlineedit_password->text();
    // Sizes are counted in UTF-16 units, the same units the validators count. For the e-mail field
    // only emptiness is checked here; its format is left to the validator.
    const Check checks[] = {
        { account.isEmpty(), QT_TRANSLATE_NOOP("tavroupdate", "您还没输入账号，请输入账号！"),
          ui->qrxlineedit_account },
        { account.size() < 5, QT_TRANSLATE_NOOP("tavroupdate", "账号太短，账号必须五个字符以上！"),
          ui->qrxlineedit_account },
        { password.isEmpty(), QT_TRANSLATE_NOOP("tavroupdate", "您还没输入密码，请输入密码！"),
          ui->qrxlineedit_password },
        { password.size() < 6, QT_TRANSLATE_NOOP("tavroupdate", "密码太短，请重新输入不少于六位的密码！"),
          ui->qrxlineedit_password },
        { ui->qrxlineedit_confirm->text() != password,
          QT_TRANSLATE_NOOP("tavroupdate", "两次输入密码不一致，请输入确认密码！"), ui->qrxlineedit_confirm },
        { ui->qrxlineedit_email->text().isEmpty(), QT_TRANSLATE_NOOP("tavroupdate", "您还没有输入邮箱，请输入邮箱！！"),
          ui->qrxlineedit_email },
    };
    for (const Check& c : checks) {
        if (c.fails) {
            showBox(false, tavroupdate::tr(c.message));
            c.focus->setFocus();
            return false;
        }
    }
    // Only reached after every check passes. The optional mobile and office fields are copied even
    // when empty.
    FixedText::set(m_account, ui->qrxlineedit_account->text());
    FixedText::set(m_email, ui->qrxlineedit_email->text());
    FixedText::set(m_password, ui->qrxlineedit_password->text());
    FixedText::set(m_mobile, ui->qrxlineedit_mobile->text());
    FixedText::set(m_officePhone, ui->qrxlineedit_officephone->text());
    return true;
}

// A NUL after each of the five buffers keeps field boundaries apart, so "ab"+"c" differs from
// "a"+"bc". The result is compared with the fields of the last successful sign-up.
QByteArray CRegister::signUpFields() const
{
    QByteArray all;
    for (const char* buffer : { m_account, m_email, m_password, m_mobile, m_officePhone })
        all += QByteArray(buffer) + '\0';
    return all;
}

void CRegister::onRegister_Permit()
{
    if (!checkPermitInput())
        return;
    // An account already created for these fields is not signed up again:
    // only the steps that failed are repeated.
    const QByteArray fields = signUpFields();
    // A change to any of the five fields starts over with a fresh sign-up.
    if (m_stage == NotSignedUp || fields != m_signedUpFields) {
        m_stage = NotSignedUp;
        if (!signUp())
            return;
        m_signedUpFields = fields;
        m_stage = SignedUp;
    }
    // A failed login leaves m_stage at SignedUp, so the next Next retries the login without
    // signing up again.
    if (m_stage == SignedUp) {
        if (!loginStep())
            return;
        m_stage = LoggedIn;
    }
    // With the box unticked the stage stays LoggedIn and the customer page is still entered; a
    // later Next with the box ticked then runs the binding.
    if (m_stage == LoggedIn && ui->qrxcheckbox_binging->isChecked()) {
        if (!bindStep())
            return;
        m_stage = Bound;
    }
    // Reached only after every required step succeeded; the page still stays put if fetching the
    // profile fails.
    enterCustomerPage();
}

bool CRegister::signUp()
{
    const SignUpService::Permit reply = SignUpService::registePermit(
        m_settings.userCenterSite, m_settings.userCenterPort, bytes(m_account), bytes(m_password), bytes(m_email),
        bytes(m_mobile), bytes(m_officePhone), SignUpTimeoutSeconds);
    // An error of -1 is reported as a timeout and any other nonzero error as a network fault;
    // hasResult is checked only after these.
    if (reply.error == -1) {
        showBox(true, tavroupdate::tr("连接服务器超时！"));
        return false;
    }
    if (reply.error != 0) {
        showBox(true, tavroupdate::tr("网络有故障，请检查网络连接！"));
        return false;
    }
    // Success without the new account's CC is no success.
    if (!reply.hasResult || (reply.code == "0" && reply.cc.isEmpty())) {
        showBox(true, tavroupdate::tr("网络通讯错误！"));
        return false;
    }
    if (reply.code == "0") {
        // This cc is passed to the login, binding, profile and location requests.
        FixedText::set(cc, reply.cc);
        showBox(false, tavroupdate::tr("注册通行证成功，请继续！您的CC号为：") + QString::fromUtf8(bytes(cc)) + '\n',
                tavroupdate::tr("注册提示"));
        // The password goes to the keyring, never into settings.dat.
        m_settings.userName = QString::fromUtf8(bytes(m_account));
        m_settings.password = QString::fromUtf8(bytes(m_password));
        m_settings.email = QString::fromUtf8(bytes(m_email));
        m_settings.cc = QString::fromUtf8(bytes(cc));
        // The sign-up counts as a success even when the keyring notice follows.
        m_settings.save();
        if (CredentialStore::takeUnavailableNotice())
            showBox(false, tavroupdate::tr("无法访问系统的密钥环，密码不会被记住。登录不受影响。"));
        return true;
    }
    struct Refusal
    {
        const char* code;
        const char* message;
        QLineEdit* focus;
    };
    // Each refusal code maps to a message and the field to focus. A code that is not listed falls
    // through to the generic network message below.
    const Refusal refusals[] = {
        { "396", QT_TRANSLATE_NOOP("tavroupdate", "用户名重复！"), ui->qrxlineedit_account },
        { "393", QT_TRANSLATE_NOOP("tavroupdate", "用户名格式错误！请检查用户名是否包含特殊字符？"),
          ui->qrxlineedit_account },
        { "392", QT_TRANSLATE_NOOP("tavroupdate", "密码格式错误！"), ui->qrxlineedit_password },
        { "397", QT_TRANSLATE_NOOP("tavroupdate", "邮箱未设置！"), ui->qrxlineedit_email },
        { "395", QT_TRANSLATE_NOOP("tavroupdate", "邮箱格式不正确！"), ui->qrxlineedit_email },
        { "382", QT_TRANSLATE_NOOP("tavroupdate", "邮箱已被使用！"), ui->qrxlineedit_email },
        { "390", QT_TRANSLATE_NOOP("tavroupdate", "电话格式错误！"), ui->qrxlineedit_officephone },
        { "394", QT_TRANSLATE_NOOP("tavroupdate", "手机格式不正确！"), ui->qrxlineedit_mobile },
        { "501", QT_TRANSLATE_NOOP("tavroupdate", "网络异常！"), ui->qrxlineedit_account },
        { "500", QT_TRANSLATE_NOOP("tavroupdate", "服务器端命令执行异常！"), ui->qrxlineedit_account },
    };
    for (const Refusal& r : refusals) {
        if (reply.code == r.code) {
            showBox(true, tavroupdate::tr(r.message));
            r.focus->setFocus();
            return false;
        }
    }
    showBox(true, tavroupdate::tr("网络有故障，请检查网络连接！"));
    return false;
}

int CRegister::loginAfterSignUp(QString account, QString password, char* code)
{
    // Uses the hidden CLogin instance. The login writes into this dialog's token and cc buffers,
    // so whatever it returns for cc replaces the value from sign-up.
    return CLogin::getInstance(nullptr)->requestUserLogin(account, password, m_settings.userCenterSite,
                                                          m_settings.userCenterPort, code, token, cc);
}

bool CRegister::loginStep()
{
    char code[260];
    // Zeroed so that a login that writes no code leaves codeText empty, which falls through to the
    // generic message.
    std::memset(code, 0, sizeof code);
    const int r = loginAfterSignUp(QString::fromUtf8(bytes(m_account)), QString::fromUtf8(bytes(m_password)), code);
    const QByteArray codeText(code);
    if (r == 0 && codeText == "0") {
        // The token is saved only when the call returned 0 and the reply code is "0".
        m_settings.token = QString::fromUtf8(bytes(token));
        m_settings.save();
        return true;
    }
    QString text;
    // Transport results (-1, -2, other nonzero) are tested before the reply code, which is read
    // only when r is 0.
    if (r == -1)
        text = tavroupdate::tr("连接服务器超时！");
    else if (r == -2)
        text = tavroupdate::tr("加密失败！");
    else if (r != 0)
        text = tavroupdate::tr("网络通讯错误！");
    else if (codeText == "401")
        text = tavroupdate::tr("用户名或密码不能为空！");
    else if (codeText == "384")
        text = tavroupdate::tr("用户不存在！");
    else if (codeText == "383")
        text = tavroupdate::tr("密码错误！");
    else if (codeText == "501")
        text = tavroupdate::tr("网络异常！");
    else if (codeText == "500")
        text = tavroupdate::tr("服务器端命令执行异常！");
    else
        text = tavroupdate::tr("网络有故障，请检查网络连接！");
    showBox(true, text);
    return false;
}

bool CRegister::bindStep()
{
    // The binding request sends the password and e-mail, authenticated by cc and token.
    const SignUpService::Reply reply =
        SignUpService::sendBindingEail(m_settings.userCenterSite, m_settings.userCenterPort, bytes(cc), bytes(token),
                                       bytes(m_password), bytes(m_email), RequestTimeoutSeconds);
    if (reply.error == SignUpService::HashFailed) {
        showBox(true, tavroupdate::tr("加密失败！"));
        return false;
    }
    // Error 6 is reported with the invalid-token message and, like any nonzero error, leaves the
    // stage at LoggedIn so the binding is retried.
    if (reply.error == 6) {
        showBox(true, tavroupdate::tr("认证失败，非法令牌！"));
        return false;
    }
    if (reply.error != 0) {
        showBox(true, tavroupdate::tr("网络有故障，请检查网络连接！"));
        return false;
    }
    // Whatever the platform answers, the wizard moves on.
    if (!reply.hasResult)
        showBox(true, tavroupdate::tr("网络通讯错误！"));
    else if (reply.code == "0")
        showBox(false, tavroupdate::tr("绑定邮箱已受理，请及时查看邮件完成绑定！"));
    else if (reply.code == "388" || reply.code == "382")
        showBox(true, tavroupdate::tr("邮箱已被使用！"));
    else if (reply.code == "501")
        showBox(true, tavroupdate::tr("网络异常！"));
    else if (reply.code == "500")
        showBox(true, tavroupdate::tr("服务器端命令执行异常！"));
    else
        showBox(true, tavroupdate::tr("网络有故障，请检查网络连接！"));
    // Returns true after any zero-error reply, so m_stage becomes Bound and the binding is not
    // sent again even when the platform refused it.
    return true;
}

// ---- customer information page ----

void CRegister::enterCustomerPage()
{
    // The profile fetch is not a stage; if it fails the wizard stays on the account page, and the
    // next Next repeats only this fetch and any unfinished steps.
    if (!getUserFull())
        return;
    // Only fields the profile actually carries are filled; the rest stay empty.
    fillCustomInfo();
    ui->qrxlineedit_mobilephone->setText(QString::fromUtf8(bytes(m_customInfo.mobile)));
    ui->qrxlineedit_officephone_2->setText(QString::fromUtf8(bytes(m_customInfo.officePhone)));
    ui->qrxlineedit_company->setText(QString::fromUtf8(bytes(m_customInfo.companyName)));
    ui->qrxlineedit_national->setText(QString::fromUtf8(bytes(m_customInfo.country)));
    ui->qrxlineedit_provincial->setText(QString::fromUtf8(bytes(m_customInfo.province)));
    ui->qrxlineedit_city->setText(QString::fromUtf8(bytes(m_customInfo.city)));
    ui->qrxlineedit_zip->setText(QString::fromUtf8(bytes(m_customInfo.zipCode)));
    ui->stackedWidget->setCurrentIndex(2);
}

bool CRegister::getUserFull()
{
    // Reset first so that a failed fetch leaves a default profile, not the previous account's
    // data.
    m_profile = UserProfile();
    const SignUpService::Profile reply = SignUpService::getUserFull(
        m_settings.userCenterSite, m_settings.userCenterPort, bytes(cc), bytes(token), RequestTimeoutSeconds);
    if (reply.error == SignUpService::HashFailed) {
        showBox(true, tavroupdate::tr("加密失败！"));
        return false;
    }
    if (reply.error == 6) {
        showBox(true, tavroupdate::tr("获取客户信息失败：非法令牌！"));
        return false;
    }
    if (reply.error != 0 || !reply.hasResult) {
        showBox(true, tavroupdate::tr("获取客户信息失败！"));
        return false;
    }
    m_profile = reply.profile;
    return true;
}

void CRegister::fillCustomInfo()
{
    std::memset(&m_customInfo, 0, sizeof m_customInfo);
    // An absent optional field leaves its buffer as zeroed above.
    const auto put = [](char (&buffer)[260], const std::optional<QByteArray>& v) {
        if (v)
            FixedText::set(buffer, *v);
    };
    put(m_customInfo.zipCode, m_profile.zipCode);
    put(m_customInfo.city, m_profile.city);
    put(m_customInfo.companyName, m_profile.companyName);
    put(m_customInfo.country, m_profile.country);
    put(m_customInfo.mobile, m_profile.mobile);
    put(m_customInfo.officePhone, m_profile.officePhone);
    put(m_customInfo.province, m_profile.province);
}

void CRegister::collectCustomInfo()
{
    // Zeroed first so a field the page leaves empty does not keep its old text.
    std::memset(&m_customInfo, 0, sizeof m_customInfo);
    FixedText::set(m_customInfo.mobile, ui->qrxlineedit_mobilephone->text());
    FixedText::set(m_customInfo.officePhone, ui->qrxlineedit_officephone_2->text());
    FixedText::set(m_customInfo.companyName, ui->qrxlineedit_company->text());
    FixedText::set(m_customInfo.country, ui->qrxlineedit_national->text());
    FixedText::set(m_customInfo.province, ui->qrxlineedit_provincial->text());
    FixedText::set(m_customInfo.city, ui->qrxlineedit_city->text());
    FixedText::set(m_customInfo.zipCode, ui->qrxlineedit_zip->text());
}

QString CRegister::locationLanguage()
{
    return SignUpService::locationLanguage(localeOfLanguageId(langId()));
}

// Reports a failed location reply; true when the reply was a failure.
bool CRegister::placeReplyFailed(const SignUpService::Places& reply)
{
    // The checks run in order: hash failure, error 404, zero error without a parsed result, then
    // any other error or a code other than "0". Only a zero error with a result and code "0"
    // returns false.
    if (reply.error == SignUpService::HashFailed)
        showBox(true, tavroupdate::tr("加密失败！"));
    else if (reply.error == 404)
        showBox(true, tavroupdate::tr("访问网络失败！"));
    else if (reply.error == 0 && !reply.hasResult)
        showBox(true, tavroupdate::tr("网络通讯错误！"));
    else if (reply.error != 0 || reply.code != "0")
        showBox(true, tavroupdate::tr("网络有故障，请检查网络连接！"));
    else
        return false;
    return true;
}

namespace {

// Runs the pick list over the names; the chosen row, or -1.
int pick(const QList<LocationItem>& items, const QString& current)
{
    // Pre-selects the row whose name equals the edit's current text; exec returns the chosen row
    // or -1.
    DisplayList list(nullptr);
    for (const LocationItem& item : items)
        list.addItem(QString::fromUtf8(item.name));
    list.selectItem(current);
    return list.exec();
}

} // namespace

void CRegister::GetNational()
{
    // Cleared before the request, so after a failure nationIndex no longer fits the empty list and
    // GetProvincial refuses to run.
    nations.clear();
    ui->qrxlineedit_national->setFocus();
    const QString language = locationLanguage();
    const SignUpService::Places reply =
        SignUpService::locationList(SignUpService::Nations, QByteArray(), language.toUtf8(), m_settings.userCenterSite,
                                    m_settings.userCenterPort, bytes(cc), bytes(token), RequestTimeoutSeconds);
    if (placeReplyFailed(reply)) {
        ui->pushButton_provincial->setEnabled(false);
        ui->pushButton_city->setEnabled(false);
        return;
    }
    if (reply.items.isEmpty()) {
        showBox(false, tavroupdate::tr("抱歉！获取不到国家信息。如需输入，麻烦阁下手动输入。"));
        ui->qrxlineedit_national->setEnabled(true);
        ui->qrxlineedit_national->setFocus();
        ui->pushButton_provincial->setEnabled(true);
        ui->qrxlineedit_provincial->setEnabled(false);
        ui->qrxlineedit_city->setEnabled(false);
        return;
    }
    // With the zh-cn language only the entry named 中国 is kept, so the picked row indexes this
    // filtered list.
    const bool chinese = language == QLatin1String("zh-cn");
    for (const LocationItem& item : reply.items)
        if (!chinese || QString::fromUtf8(item.name) == QString::fromUtf8("中国"))
            nations.append(item);
    const int row = pick(nations, ui->qrxlineedit_national->text());
    // Cancelling (-1) keeps the previous index, and the earlier choice is applied again if it
    // still fits the new list.
    if (row >= 0)
        nationIndex = row;
    if (nationIndex >= 0 && nationIndex < nations.size()) {
        const QString name = QString::fromUtf8(nations.at(nationIndex).name);
        // Choosing a different country clears the province and city below it.
        if (name != ui->qrxlineedit_national->text()) {
            ui->qrxlineedit_provincial->clear();
            ui->qrxlineedit_city->clear();
        }
        ui->qrxlineedit_national->setText(name);
        ui->qrxlineedit_national->setFocus();
        ui->pushButton_provincial->setEnabled(true);
    } else {
        ui->pushButton_provincial->setEnabled(false);
        ui->pushButton_city->setEnabled(false);
    }
}

void CRegister::GetProvincial()
{
    provinces.clear();
    ui->qrxlineedit_provincial->setFocus();
    // Requires a country picked from the current list; otherwise the city button is closed too.
    if (nationIndex < 0 || nationIndex >= nations.size()) {
        showBox(true, tavroupdate::tr("请先选择国家！"));
        ui->pushButton_city->setEnabled(false);
        return;
    }
    // Provinces are requested by the chosen country's code.
    const SignUpService::Places reply = SignUpService::locationList(
        SignUpService::Provinces, QByteArray(nations.at(nationIndex).code), locationLanguage().toUtf8(),
        m_settings.userCenterSite, m_settings.userCenterPort, bytes(cc), bytes(token), RequestTimeoutSeconds);
    if (placeReplyFailed(reply)) {
        ui->pushButton_city->setEnabled(false);
        return;
    }
    if (reply.items.isEmpty()) {
        showBox(false, tavroupdate::tr("抱歉！该国家缺省相关省份信息。如需输入，麻烦阁下手动输入。"));
        ui->qrxlineedit_provincial->setEnabled(true);
        ui->qrxlineedit_provincial->setFocus();
        ui->pushButton_city->setEnabled(true);
        ui->qrxlineedit_national->setEnabled(false);
        ui->qrxlineedit_city->setEnabled(false);
        return;
    }
    provinces = reply.items;
    const int row = pick(provinces, ui->qrxlineedit_provincial->text());
    // A cancelled pick keeps the earlier province index if it still fits this list.
    if (row >= 0)
        provinceIndex = row;
    if (provinceIndex >= 0 && provinceIndex < provinces.size()) {
        const QString name = QString::fromUtf8(provinces.at(provinceIndex).name);
        // A different province clears the city.
        if (name != ui->qrxlineedit_provincial->text())
            ui->qrxlineedit_city->clear();
        ui->qrxlineedit_provincial->setText(name);
        ui->qrxlineedit_provincial->setFocus();
        ui->pushButton_city->setEnabled(true);
    } else {
        ui->pushButton_city->setEnabled(false);
    }
}

void CRegister::GetCity()
{
    cities.clear();
    ui->qrxlineedit_city->setFocus();
    // Requires a province picked from the current list.
    if (provinceIndex < 0 || provinceIndex >= provinces.size()) {
        showBox(true, tavroupdate::tr("请先选择省份！"));
        return;
    }
    // Cities are requested by the chosen province's code.
    const SignUpService::Places reply = SignUpService::locationList(
        SignUpService::Cities, QByteArray(provinces.at(provinceIndex).code), locationLanguage().toUtf8(),
        m_settings.userCenterSite, m_settings.userCenterPort, bytes(cc), bytes(token), RequestTimeoutSeconds);
    if (placeReplyFailed(reply))
        return;
    if (reply.items.isEmpty()) {
        showBox(false, tavroupdate::tr("抱歉！该省份缺省相关城市信息。如需输入，麻烦阁下手动输入。"));
        ui->qrxlineedit_city->setEnabled(true);
        ui->qrxlineedit_city->setFocus();
        ui->qrxlineedit_national->setEnabled(false);
        ui->qrxlineedit_provincial->setEnabled(false);
        return;
    }
    cities = reply.items;
    // A cancelled pick keeps the earlier city index if it still fits this list.
    const int row = pick(cities, ui->qrxlineedit_city->text());
    if (row >= 0)
        cityIndex = row;
    if (cityIndex >= 0 && cityIndex < cities.size()) {
        ui->qrxlineedit_city->setText(QString::fromUtf8(cities.at(cityIndex).name));
        ui->qrxlineedit_city->setFocus();
    }
}

void CRegister::onSave_CustomInfo()
{
    collectCustomInfo();
    // Starts from the fetched profile so fields not shown on the page keep their values; the seven
    // page fields overwrite it, even when empty.
    UserProfile profile = m_profile;
    profile.zipCode = bytes(m_customInfo.zipCode);
    profile.city = bytes(m_customInfo.city);
    profile.companyName = bytes(m_customInfo.companyName);
    profile.country = bytes(m_customInfo.country);
    profile.mobile = bytes(m_customInfo.mobile);
    profile.officePhone = bytes(m_customInfo.officePhone);
    profile.province = bytes(m_customInfo.province);
    const SignUpService::Reply reply = SignUpService::updateUserFull(
        m_settings.userCenterSite, m_settings.userCenterPort, bytes(cc), bytes(token), profile, RequestTimeoutSeconds);
    // Error 12 is reported as an authentication failure. Success needs a zero error, a parsed
    // result and code "0". Any other parsed reply shows the server's own message, as plain text
    // through showBox.
    if (reply.error == SignUpService::HashFailed)
        showBox(true, tavroupdate::tr("加密失败！"));
    else if (reply.error == 12)
        showBox(true, tavroupdate::tr("修改客户信息失败：认证失败！"));
    else if (reply.error == 0 && reply.hasResult && reply.code == "0")
        showBox(false, tavroupdate::tr("修改客户信息成功！"));
    else if (reply.error == 0 && reply.hasResult)
        showBox(true, tavroupdate::tr("修改客户信息失败：") + QString::fromUtf8(reply.message));
    else
        showBox(true, tavroupdate::tr("修改客户信息失败：服务器端命令执行异常！"));
}
