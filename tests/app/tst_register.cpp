// The sign-up wizard and the product choice against the stand-in on
// 127.0.0.1: the form, ticks and input checks, the sign-up and its outcomes,
// the login and binding after it, the customer page with its pick lists and
// its save; the openers in the login page and the main window.
#include "clogin.h"
#include "credentialstore.h"
#include "cregister.h"
#include "cregisterchoice.h"
#include "cudisksearch.h"
#include "currentvalues.h"
#include "displaylist.h"
#include "mainwindow.h"
#include "md5context.h"
#include "memorycredentialbackend.h"
#include "qrxcheckbox.h"
#include "qrxlineedit.h"
#include "qrxsettings.h"
#include "storedsettings.h"
#include "tavroresources.h"
#include "termsview.h"

#include "modalboxwatcher.h"
#include "standinprocess.h"
#include "tempinstallroot.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QtTest>

using StoredSettings::put;
using StoredSettings::stored;

namespace {

// Reads a UTF-8 literal, so the Chinese texts in the tables compare equal to the wizard's strings.
QString u(const char* text) { return QString::fromUtf8(text); }

// Lower-case hex MD5, 32 characters. It is compared with the digest the wizard puts into a request
// body and with a request's sign.
QByteArray md5(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// A copy of what a message box showed, taken before the box is closed and destroyed.
struct Box
{
    QString className;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Starts as AutoText, so a box that reports plain text has set that format itself.
    Qt::TextFormat format = Qt::AutoText;
};

// Answers every message box and pick list until stopped; a pick list gets
// the next of the queued rows (-1 when none is left) and its names are kept.
class Answerer : public QObject
{
public:
    // Polls every 20 ms from construction until destroyed, so it only acts while an event loop
    // runs. In practice that is inside a modal box's or list's own exec.
    Answerer()
    {
        connect(&m_timer, &QTimer::timeout, this, &Answerer::poll);
        m_timer.start(20);
    }
    // Every message box seen, in the order it appeared.
    QList<Box> boxes;
    // The names each pick list showed, one entry per list.
    QList<QStringList> lists;
    // Rows to answer, taken from the front. Tests fill it before the actions that open lists.
    QList<int> rows;

private:
    void poll()
    {
        // Only the active modal widget is examined, so a non-modal window is never answered.
        QWidget* w = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            // Recorded before done(), because the box may be gone once it returns.
            boxes.append({ "QMessageBox", box->windowTitle(), box->text(), box->icon(), box->textFormat() });
            box->done(QMessageBox::Ok);
        } else if (auto* list = qobject_cast<DisplayList*>(w)) {
            QStringList names;
            auto* view = list->findChild<QListView*>();
            // A list without a view or model is recorded with no names rather than skipped.
            for (int r = 0; view && view->model() && r < view->model()->rowCount(); ++r)
                names << view->model()->index(r, 0).data().toString();
            lists.append(names);
            // With no row queued the list gets -1. pickerChain shows that the wizard treats this
            // as a cancel and keeps the earlier choice.
            list->done(rows.isEmpty() ? -1 : rows.takeFirst());
        }
    }
    QTimer m_timer;
};

// Returns an empty name when nothing in the window has focus. signUpRefused compares against the
// zip field it focused itself.
QString focusName(QWidget* w)
{
    return w->focusWidget() ? w->focusWidget()->objectName() : QString();
}

// Looks up a child by object name. On a miss it logs a warning naming the child and returns null,
// so a missing widget can be found in the log.
template <typename T>
T* child(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qWarning("no child %s", name);
    return w;
}

} // namespace

// Each test gets a fresh install root and a reset server, with both sites pointed at it and langid
// 1001. The server data, the credential backend and the config file live for the whole run.
class TestRegister : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void choiceForm();
    void choiceSignal_data();
    void choiceSignal();
    void mainWindowOpensWizardForZero();
    void loginPageOpensWizardForType2();
    void loginPageChoiceReachesMainWindow();

    void wizardForm();
    void termsFile_data();
    void termsFile();
    void titlesByPage();
    void ticks_data();
    void ticks();
    void confirmTick();
    void validators_data();
    void validators();
    void inputChecks_data();
    void inputChecks();

    void signUpRefused_data();
    void signUpRefused();
    void signUpStoresAccount();
    void loginFailures_data();
    void loginFailures();
    void changedFieldSignsUpAgain();
    void binding_data();
    void binding();
    void bindingRefusedToken();
    void profileFetchFails_data();
    void profileFetchFails();

    void nationPicker_data();
    void nationPicker();
    void pickerChain();
    void emptyLists();
    void locationFailures_data();
    void locationFailures();
    void saveSignsPresentFields();
    void saveFailures_data();
    void saveFailures();

    void grabPages();

private:
    // Replaces and deletes any earlier wizard. cleanup deletes the last one.
    CRegister* newWizard();
    // Writes the langid into the config.ini that TAVRO_CONFIG_FILE points to. sync writes the file
    // before the code under test reads it.
    void setLanguage(const QString& id);
    void fillAccount(CRegister* w, const QString& account, bool bind, const QString& mobile = QString());
    // Goes through sign-up and login without binding, and reports whether the customer page (index
    // 2) was reached. On success it clears the boxes. On failure it drops only the sign-up notice,
    // which must have been recorded, so the failing box is left at index 0.
    bool toCustomerPage(CRegister* w, const QString& account, Answerer* a);
    // Counts the server's log entries for one operation. Each comparison adds 1 or 0.
    int count(const QString& op) const;
    // Scans the log from its end, so the latest entry for the operation comes back. It returns an
    // empty object when there is none.
    QJsonObject last(const QString& op) const;

    // Started with m_data, reset before each test. Its request log and per-operation faults are
    // what the sign-up tests check.
    StandinProcess m_standin;
    // Installed once for the whole run, so accounts stored by one test are still there in later
    // ones.
    MemoryCredentialBackend m_keyring;
    QScopedPointer<TempInstallRoot> m_root;
    // Holds the config.ini that setLanguage writes and TAVRO_CONFIG_FILE names.
    QTemporaryDir m_config;
    QScopedPointer<CRegister> m_wizard;
    // The demo data plus the empty location lists. loadData(m_data) puts it back on the server,
    // dropping accounts signed up during a test, so their tokens are refused.
    QJsonObject m_data;
};

void TestRegister::initTestCase()
{
    initTavroResources();
    CredentialStore::setBackend(&m_keyring);
    QFile f(StandinProcess::demoDataPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The demo data is read from the file the server process also knows, so tests can extend it
    // before the start.
    m_data = QJsonDocument::fromJson(f.readAll()).object();
    // Lists the platform may leave empty: no nations in Russian, a nation
    // without provinces in French, a province without cities in Italian.
    QJsonObject locations = m_data.value("locations").toObject();
    // Added languages with empty lists. emptyLists reaches them by setting langids 7, 8 and 6.
    locations.insert("ru", QJsonArray());
    locations.insert("fr", QJsonArray{ QJsonObject{ { "code", "FR" }, { "name", "France" },
                                                    { "provinces", QJsonArray() } } });
    locations.insert("it", QJsonArray{ QJsonObject{
                               { "code", "IT" }, { "name", "Italia" },
                               { "provinces", QJsonArray{ QJsonObject{ { "code", "RM" }, { "name", "Roma" },
                                                                       { "cities", QJsonArray() } } } } } });
    m_data.insert("locations", locations);
    QVERIFY2(m_standin.start(m_data), qPrintable(m_standin.errorString()));
    QVERIFY(m_config.isValid());
    // Program settings go to a file in a temporary folder, through the environment variable the
    // program reads.
    qputenv("TAVRO_CONFIG_FILE", m_config.filePath("config.ini").toLocal8Bit());
    // No removable drives, so MainWindow instances built here find no disk and show no disk prompt
    // to answer.
    qputenv("TAVRO_REMOVABLE_DRIVES", "");
}

void TestRegister::cleanupTestCase()
{
    CredentialStore::setBackend(nullptr);
    m_standin.stop();
    qunsetenv("TAVRO_CONFIG_FILE");
}

void TestRegister::init()
{
    m_root.reset(new TempInstallRoot);
    QVERIFY(m_standin.reset());
    // Both the user-center site and the product site are set to the server's base URL before each
    // test.
    put("OrbelUserCenterSite", m_standin.baseUrl());
    put("OrbelProductSite", m_standin.baseUrl());
    // Each test starts with langid 1001, which termsFile and nationPicker map to the English terms
    // and the "en" location lists.
    setLanguage("1001");
}

void TestRegister::cleanup()
{
    m_wizard.reset();
    m_root.reset();
    // Tests switch the digest off. A failed check returns before their own reset, so availability
    // is restored here for the next test.
    Md5Context::setAvailable(true);
}

CRegister* TestRegister::newWizard()
{
    m_wizard.reset(new CRegister(nullptr));
    return m_wizard.data();
}

void TestRegister::setLanguage(const QString& id)
{
    QSettings ini(m_config.filePath("config.ini"), QSettings::IniFormat);
    ini.setValue("/language/langid", id);
    ini.sync();
}

void TestRegister::fillAccount(CRegister* w, const QString& account, bool bind, const QString& mobile)
{
    child<QRXLineEdit>(w, "qrxlineedit_account")->setText(account);
    child<QRXLineEdit>(w, "qrxlineedit_email")->setText(account.toLower() + "@example.org");
    child<QRXLineEdit>(w, "qrxlineedit_password")->setText("secret123");
    child<QRXLineEdit>(w, "qrxlineedit_confirm")->setText("secret123");
    child<QRXLineEdit>(w, "qrxlineedit_mobile")->setText(mobile);
    child<QRXCheckBox>(w, "qrxcheckbox_binging")->setChecked(bind);
}

bool TestRegister::toCustomerPage(CRegister* w, const QString& account, Answerer* a)
{
    w->onAgree();
    fillAccount(w, account, false, "13912345678");
    w->onRegister_Permit();
    // Index 2 is the customer page. A failure leaves the wizard on the account page.
    const bool there = child<QStackedWidget>(w, "stackedWidget")->currentIndex() == 2;
    if (there)
        a->boxes.clear();
    else
        a->boxes.removeFirst(); // the sign-up's notice
    return there;
}

int TestRegister::count(const QString& op) const
{
    int n = 0;
    for (const QJsonValue& v : m_standin.requestLog())
        n += v.toObject().value("op").toString() == op;
    return n;
}

QJsonObject TestRegister::last(const QString& op) const
{
    const QJsonArray log = m_standin.requestLog();
    for (int i = log.size() - 1; i >= 0; --i)
        if (log.at(i).toObject().value("op").toString() == op)
            return log.at(i).toObject();
    return QJsonObject();
}

// ---- product choice and openers ----

void TestRegister::choiceForm()
{
    // The product choice dialog is a fixed 408x163 with three entries, "Other Products" first and
    // current.
    CRegisterChoice d(nullptr);
    QCOMPARE(d.objectName(), QString("RegisterChoiceDialog"));
    QCOMPARE(d.size(), QSize(408, 163));
    QCOMPARE(d.minimumSize(), d.maximumSize());
    QCOMPARE(d.windowTitle(), u("提示"));
    QCOMPARE(child<QLabel>(&d, "label_productType")->text(), u("产品类型   "));
    QCOMPARE(child<QLabel>(&d, "label_productType")->geometry(), QRect(10, 40, 141, 21));
    QCOMPARE(child<QPushButton>(&d, "pushButton_ok")->text(), u("确定"));
    QCOMPARE(child<QPushButton>(&d, "pushButton_cancel")->text(), u("取消"));
    QCOMPARE(child<QPushButton>(&d, "pushButton_cancel")->geometry(), QRect(200, 90, 75, 23));
    auto* combo = child<QComboBox>(&d, "comboBox_product");
    QCOMPARE(combo->geometry(), QRect(160, 40, 171, 21));
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->currentText(), QString("Other Products"));
    QCOMPARE(combo->itemText(1), QString("MekorIII"));
    QCOMPARE(combo->itemText(2), QString("TavroIV"));
}

void TestRegister::choiceSignal_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("retext"); // a translation's text of the item
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<int>>("emitted");
    // Only "Other Products" emits 1. The other two emit 0.
    QTest::newRow("Other Products") << 0 << QString() << true << QList<int>{ 1 };
    QTest::newRow("MekorIII") << 1 << QString() << true << QList<int>{ 0 };
    QTest::newRow("TavroIV") << 2 << QString() << true << QList<int>{ 0 };
    // The same index with a translated text emits 0, so the dialog tells "Other Products" apart by
    // its text, not by its position.
    QTest::newRow("translated Other Products") << 0 << u("其他产品") << true << QList<int>{ 0 };
    // Cancel emits nothing.
    QTest::newRow("cancel") << 0 << QString() << false << QList<int>{};
}

void TestRegister::choiceSignal()
{
    QFETCH(int, index);
    QFETCH(QString, retext);
    QFETCH(bool, ok);
    QFETCH(QList<int>, emitted);
    // Seeded, so any write to the product type would show.
    currentProductType = 3;
    CRegisterChoice d(nullptr);
    auto* combo = child<QComboBox>(&d, "comboBox_product");
    combo->setCurrentIndex(index);
    if (!retext.isEmpty())
        combo->setItemText(index, retext);
    QSignalSpy spy(&d, &CRegisterChoice::registersignals);
    ModalBoxWatcher watcher;
    // The watcher clicks the button while the dialog runs. exec returns Rejected even after OK, so
    // the choice reaches the caller only through registersignals.
    watcher.clickButton(ok ? "pushButton_ok" : "pushButton_cancel");
    QCOMPARE(d.exec(), int(QDialog::Rejected));
    QList<int> got;
    for (const QList<QVariant>& args : spy)
        got << args.at(0).toInt();
    QCOMPARE(got, emitted);
    QCOMPARE(currentProductType, 3); // only tested, never set
}

void TestRegister::mainWindowOpensWizardForZero()
{
    MainWindow w;
    ModalBoxWatcher watcher;
    watcher.answerDialog([](QDialog* d) { d->reject(); });
    // MainWindow opens the wizard only for 0. After 1, the armed answer is still waiting.
    w.onRegister(1); // ignored
    QCOMPARE(watcher.pending(), 1);
    w.onRegister(0);
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(watcher.seen().size(), 1);
    QCOMPARE(watcher.seen().at(0).className, QString("CRegister"));
    // The wizard opens on its terms page, with the title checked in titlesByPage.
    QCOMPARE(watcher.seen().at(0).title, u("注册条款"));
}

void TestRegister::loginPageOpensWizardForType2()
{
    CLogin page(nullptr);
    auto* combo = child<QComboBox>(&page, "comboBox");
    combo->addItem("Tavro Mirun"); // the page offers types 3 to 5 only
    // Selecting the added last entry gives product type 2. The login page then opens the wizard
    // itself, with no choice dialog and no signal.
    combo->setCurrentIndex(combo->count() - 1);
    QSignalSpy spy(&page, &CLogin::registersignals);
    ModalBoxWatcher watcher;
    QPointer<QWidget> parent;
    watcher.answerDialog([&parent](QDialog* d) {
        parent = d->parentWidget();
        d->reject();
    });
    child<QPushButton>(&page, "pushButton_register")->click();
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(watcher.seen().at(0).className, QString("CRegister"));
    QCOMPARE(parent.data(), static_cast<QWidget*>(&page));
    QCOMPARE(currentProductType, 2);
    QCOMPARE(spy.count(), 0);
}

void TestRegister::loginPageChoiceReachesMainWindow()
{
    MainWindow w;
    CLogin* page = w.loginPage();
    auto* combo = child<QComboBox>(page, "comboBox");
    // With TavroIV chosen on the login page, the register button opens the choice dialog first.
    combo->setCurrentIndex(combo->findText("TavroIV"));
    QSignalSpy spy(page, &CLogin::registersignals);
    ModalBoxWatcher watcher;
    watcher.answerDialog([](QDialog* d) {
        child<QComboBox>(d, "comboBox_product")->setCurrentIndex(1); // MekorIII
        // Clicked from the event loop, not inside the watcher's own timer,
        // so the watcher can answer the wizard that opens on top.
        QTimer::singleShot(0, d, [d] { child<QPushButton>(d, "pushButton_ok")->click(); });
    });
    bool choiceOpen = false;
    QWidget* wizardParent = nullptr;
    // The second answer is for the wizard. It records whether the choice dialog is still visible
    // and which widget parents the wizard.
    watcher.answerDialog([&](QDialog* d) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<CRegisterChoice*>(top) && top->isVisible())
                choiceOpen = true;
        wizardParent = d->parentWidget();
        d->reject();
    });
    child<QPushButton>(page, "pushButton_register")->click();
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(watcher.seen().size(), 2);
    QCOMPARE(watcher.seen().at(0).className, QString("CRegisterChoice"));
    QCOMPARE(watcher.seen().at(1).className, QString("CRegister"));
    QVERIFY(choiceOpen); // the wizard ran while the choice was still open
    // The wizard belongs to the main window, so MainWindow::onRegister(0), not the login page,
    // opened it.
    QCOMPARE(wizardParent, static_cast<QWidget*>(&w));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 0);
    // The login page's TavroIV entry set type 3. The choice dialog leaves the type alone, as
    // choiceSignal checks.
    QCOMPARE(currentProductType, 3);

    // "Other Products" reaches the main window as 1, which opens nothing.
    watcher.answerDialog([](QDialog* d) { child<QPushButton>(d, "pushButton_ok")->click(); });
    child<QPushButton>(page, "pushButton_register")->click();
    QVERIFY(watcher.waitAllAnswered());
    // Only the choice dialog was added to the seen list, so no wizard opened for 1.
    QCOMPARE(watcher.seen().size(), 3);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), 1);
}

// ---- the wizard's form ----

void TestRegister::wizardForm()
{
    CRegister* w = newWizard();
    QCOMPARE(w->objectName(), QString("Register"));
    QCOMPARE(w->size(), QSize(800, 600));
    QCOMPARE(w->minimumSize(), w->maximumSize());
    auto* stack = child<QStackedWidget>(w, "stackedWidget");
    // The stack fills the fixed 800x600 wizard and holds three pages in a fixed order: terms,
    // account, customer information.
    QCOMPARE(stack->geometry(), QRect(0, 0, 800, 600));
    QCOMPARE(stack->maximumSize(), QSize(1024, 768));
    QCOMPARE(stack->count(), 3);
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(stack->widget(0)->objectName(), QString("page_term"));
    QCOMPARE(stack->widget(1)->objectName(), QString("page_register_permit"));
    QCOMPARE(stack->widget(2)->objectName(), QString("page_customer_information"));
    QCOMPARE(stack->widget(2)->whatsThis(), u("客户信息"));

    QCOMPARE(child<TermsView>(w, "webView")->geometry(), QRect(0, 0, 800, 561));
    QVERIFY(!child<TermsView>(w, "webView")->acceptDrops());
    // Object names with their expected geometries, checked one by one below.
    const QList<QPair<const char*, QRect>> geometries = {
        { "pushButton_agree", QRect(294, 571, 105, 23) },      { "pushButton_disagree", QRect(420, 571, 110, 23) },
        { "label_confirm_check", QRect(510, 210, 31, 31) },    { "label_officephone_check", QRect(510, 310, 38, 38) },
        { "layoutWidget1", QRect(265, 44, 231, 321) },         { "layoutWidget3", QRect(510, 100, 281, 61) },
        { "pushButton_next1", QRect(400, 400, 100, 30) },      { "pushButton_pre1", QRect(280, 400, 100, 30) },
        { "pushButton_naional", QRect(589, 231, 101, 28) },    { "pushButton_provincial", QRect(588, 287, 101, 28) },
        { "layoutWidget11", QRect(320, 40, 241, 411) },        { "pushButton_save", QRect(440, 490, 100, 30) },
        { "pushButton_pre3", QRect(300, 490, 100, 30) },
    };
    for (const auto& g : geometries)
        QCOMPARE(child<QWidget>(w, g.first)->geometry(), g.second);

    const QList<QPair<const char*, const char*>> texts = {
        { "pushButton_agree", "同意" },   { "pushButton_disagree", "不同意" }, { "pushButton_next1", "下一步" },
        { "pushButton_pre1", "上一步" },  { "pushButton_save", "保存" },       { "pushButton_pre3", "返回" },
        { "pushButton_city", ">>" },
    };
    for (const auto& t : texts)
        QCOMPARE(child<QPushButton>(w, t.first)->text(), u(t.second));
    const QList<QPair<const char*, const char*>> labels = {
        { "label_account", "* 账号" },         { "label_email", "* 邮箱" },
        { "label_password", "* 密码" },        { "label_confirm", "* 密码确认" },
        { "label_mobilephone", "移动电话" },   { "label_mobilephone_2", "移动电话" },
        { "label_officephone", "固定电话" },   { "label_officephone_2", "固定电话" },
        { "label_company", "公司名称" },       { "label_national", "国家" },
        { "label_provincial", "省份" },        { "label_city", "城市" },
        { "label_zip", "邮编" },               { "label_account_example", "必须以字母开头，如：U007" },
        { "label_password_example", "字母、数字或字母数字组合，如：abc123456" },
    };
    for (const auto& l : labels)
        QCOMPARE(child<QLabel>(w, l.first)->text(), u(l.second));
    // The required-field labels carry a red style.
    QVERIFY(child<QLabel>(w, "label_account")->styleSheet().endsWith("QLabel{color: #ff0000}"));
    auto* bind = child<QRXCheckBox>(w, "qrxcheckbox_binging");
    QCOMPARE(bind->text(), u("绑定"));
    // The binding tick starts checked, so the bind argument of fillAccount decides whether binding
    // is asked for.
    QVERIFY(bind->isChecked());
    QVERIFY(bind->styleSheet().endsWith("QCheckBox{color:black}"));

    QCOMPARE(child<QRXLineEdit>(w, "qrxlineedit_password")->echoMode(), QLineEdit::Password);
    QCOMPARE(child<QRXLineEdit>(w, "qrxlineedit_confirm")->echoMode(), QLineEdit::Password);
    // The confirmation uses the same validator object as the password, and the second phone fields
    // share the first ones'. The pointers are compared, not just the behaviour.
    QCOMPARE(child<QRXLineEdit>(w, "qrxlineedit_confirm")->validator(),
             child<QRXLineEdit>(w, "qrxlineedit_password")->validator());
    QCOMPARE(child<QRXLineEdit>(w, "qrxlineedit_mobilephone")->validator(),
             child<QRXLineEdit>(w, "qrxlineedit_mobile")->validator());
    QCOMPARE(child<QRXLineEdit>(w, "qrxlineedit_officephone_2")->validator(),
             child<QRXLineEdit>(w, "qrxlineedit_officephone")->validator());
    QVERIFY(!child<QRXLineEdit>(w, "qrxlineedit_company")->validator());
    QVERIFY(child<QRXLineEdit>(w, "qrxlineedit_zip")->validator());
    // Only the nation button starts enabled. The province and city buttons wait for a choice above
    // them, and the location fields are filled from the lists rather than typed.
    QVERIFY(!child<QPushButton>(w, "pushButton_provincial")->isEnabled());
    QVERIFY(!child<QPushButton>(w, "pushButton_city")->isEnabled());
    QVERIFY(child<QPushButton>(w, "pushButton_naional")->isEnabled());
    for (const char* name : { "qrxlineedit_national", "qrxlineedit_provincial", "qrxlineedit_city" })
        QVERIFY(!child<QRXLineEdit>(w, name)->isEnabled());
    for (const char* name : { "label_account_check", "label_email_check", "label_password_check",
                              "label_confirm_check", "label_mobilephone_check", "label_officephone_check" }) {
        // Each tick label starts hidden but already holds its picture.
        QVERIFY(child<QLabel>(w, name)->isHidden());
        QVERIFY(!child<QLabel>(w, name)->pixmap(Qt::ReturnByValue).isNull());
    }
}

void TestRegister::termsFile_data()
{
    QTest::addColumn<QString>("langId");
    QTest::addColumn<QString>("file");
    // Only 1002 gets the Chinese terms. 1003 falls back to the English file, unlike the program
    // translation, which has a zh_TW file.
    QTest::newRow("1002") << "1002" << "Term_zh_cn.htm";
    QTest::newRow("1003 zh_TW") << "1003" << "Term_en.htm";
    QTest::newRow("1001") << "1001" << "Term_en.htm";
    QTest::newRow("4") << "4" << "Term_en.htm";
    QTest::newRow("none") << "" << "Term_en.htm";
}

void TestRegister::termsFile()
{
    QFETCH(QString, langId);
    QFETCH(QString, file);
    setLanguage(langId);
    const QString expected = QCoreApplication::applicationDirPath() + "/mydata/" + file;
    QCOMPARE(CRegister::termsFile(), expected);
    QVERIFY2(QFile::exists(expected), qPrintable(expected)); // written by us, put there by the build
    CRegister* w = newWizard();
    // The terms view loads the chosen file as a local URL.
    QCOMPARE(child<TermsView>(w, "webView")->url(), QUrl::fromLocalFile(expected));
}

void TestRegister::titlesByPage()
{
    CRegister* w = newWizard();
    QCOMPARE(w->windowTitle(), u("注册条款"));
    child<QPushButton>(w, "pushButton_agree")->click();
    QCOMPARE(child<QStackedWidget>(w, "stackedWidget")->currentIndex(), 1);
    QCOMPARE(w->windowTitle(), u("注册通行证"));
    child<QPushButton>(w, "pushButton_pre1")->click();
    QCOMPARE(child<QStackedWidget>(w, "stackedWidget")->currentIndex(), 0);
    // Going back to the terms page gives a different title from the one shown when the wizard is
    // built.
    QCOMPARE(w->windowTitle(), u("服务条款"));
    w->onAgree();
    // The customer page's back action shows the account page and its title. Here it is called from
    // the account page itself.
    w->onSave_CustomInfo_back();
    QCOMPARE(w->windowTitle(), u("注册通行证"));

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    child<QPushButton>(w, "pushButton_disagree")->click();
    QVERIFY(!w->isVisible());
    // Disagree closes the wizard with Rejected.
    QCOMPARE(w->result(), int(QDialog::Rejected));
}

void TestRegister::ticks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tick");
    QTest::addColumn<bool>("shown");
    // keyClicks types one key at a time, so a key the validator refuses is dropped. The column
    // text is what remains in the field.
    QTest::newRow("account 5") << "qrxlineedit_account" << "U0071" << "U0071" << "label_account_check" << true;
    QTest::newRow("account 4") << "qrxlineedit_account" << "U007" << "U007" << "label_account_check" << false;
    // The leading digit is dropped and the rest kept. Five letters are then enough for the tick.
    QTest::newRow("account leading digit") << "qrxlineedit_account" << "7abcde" << "abcde" << "label_account_check"
                                           << true;
    // The twenty-first character is refused, leaving 20.
    QTest::newRow("account 21") << "qrxlineedit_account" << "Abcdefghij0123456789x" << "Abcdefghij0123456789"
                                << "label_account_check" << true;
    QTest::newRow("password 6") << "qrxlineedit_password" << "abc123" << "abc123" << "label_password_check" << true;
    QTest::newRow("password 5") << "qrxlineedit_password" << "abc12" << "abc12" << "label_password_check" << false;
    QTest::newRow("password 21") << "qrxlineedit_password" << "abcdefghij0123456789x" << "abcdefghij0123456789"
                                 << "label_password_check" << true;
    // The blank is dropped, leaving the six characters that show the tick.
    QTest::newRow("password blank") << "qrxlineedit_password" << "ab c123" << "abc123" << "label_password_check"
                                    << true;
    QTest::newRow("email") << "qrxlineedit_email" << "a.b@c-d.org" << "a.b@c-d.org" << "label_email_check" << true;
    QTest::newRow("email no domain") << "qrxlineedit_email" << "ab@cd" << "ab@cd" << "label_email_check" << false;
    // Typing 52 characters leaves 48: the 40 letters and "@example". The rest of the domain is
    // refused and no tick shows.
    QTest::newRow("email 50") << "qrxlineedit_email" << QString(40, 'a') + "@example.org"
                              << QString(40, 'a') + "@example" << "label_email_check" << false;
    QTest::newRow("mobile") << "qrxlineedit_mobile" << "13800000000" << "13800000000" << "label_mobilephone_check"
                            << true;
    QTest::newRow("mobile short") << "qrxlineedit_mobile" << "138" << "138" << "label_mobilephone_check" << false;
    QTest::newRow("office") << "qrxlineedit_officephone" << "0755-26000000" << "0755-26000000"
                            << "label_officephone_check" << true;
    // Letters are refused, so the field stays empty.
    QTest::newRow("office letters") << "qrxlineedit_officephone" << "ab" << "" << "label_officephone_check"
                                    << false;
}

void TestRegister::ticks()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QString, tick);
    QFETCH(bool, shown);
    CRegister* w = newWizard();
    w->onAgree();
    auto* edit = w->findChild<QRXLineEdit*>(field);
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), text);
    QCOMPARE(!w->findChild<QLabel*>(tick)->isHidden(), shown);
}

void TestRegister::confirmTick()
{
    CRegister* w = newWizard();
    auto* password = child<QRXLineEdit>(w, "qrxlineedit_password");
    auto* confirm = child<QRXLineEdit>(w, "qrxlineedit_confirm");
    QLabel* tick = child<QLabel>(w, "label_confirm_check");
    password->setText("abc123");
    confirm->setText("abc12");
    QVERIFY(tick->isHidden());
    confirm->setText("abc123");
    QVERIFY(!tick->isHidden());
    // Changing the password does not hide the confirmation tick once it is shown.
    password->setText("other99"); // the confirmation's tick follows only its own field
    QVERIFY(!tick->isHidden());
    password->clear();
    confirm->setText("x");
    confirm->clear();
    QVERIFY(tick->isHidden()); // empty equals empty, still no tick
}

// What each field lets the user type: the whole text acceptable, a
// beginning that may become acceptable, or refused.
void TestRegister::validators_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    // Lengths count UTF-16 units. "ab" plus an emoji plus "cd" is 6 units and Acceptable as a
    // password, while "a", an emoji and "b" is 4 units and only Intermediate.
    QTest::newRow("account (empty)") << "qrxlineedit_account" << QString::fromUtf16(u"") << int(QValidator::Intermediate);
    QTest::newRow("account a") << "qrxlineedit_account" << QString::fromUtf16(u"a") << int(QValidator::Intermediate);
    QTest::newRow("account abcd") << "qrxlineedit_account" << QString::fromUtf16(u"abcd") << int(QValidator::Intermediate);
    QTest::newRow("account abcde") << "qrxlineedit_account" << QString::fromUtf16(u"abcde") << int(QValidator::Acceptable);
    QTest::newRow("account a-b c") << "qrxlineedit_account" << QString::fromUtf16(u"a-b c") << int(QValidator::Acceptable);
    QTest::newRow("account a_bcd") << "qrxlineedit_account" << QString::fromUtf16(u"a_bcd") << int(QValidator::Acceptable);
    // An account must start with a letter, and an ASCII letter is enough: "a" followed by Chinese
    // is Acceptable, while the accented first letter in the next rows is Invalid.
    QTest::newRow("account 0abcd") << "qrxlineedit_account" << QString::fromUtf16(u"0abcd") << int(QValidator::Invalid);
    QTest::newRow("account abcdefghijklmnopqrst") << "qrxlineedit_account" << QString::fromUtf16(u"abcdefghijklmnopqrst") << int(QValidator::Acceptable);
    // Accounts and passwords allow at most 20 characters, so the 21-character texts are Invalid.
    QTest::newRow("account abcdefghijklmnopqrstu") << "qrxlineedit_account" << QString::fromUtf16(u"abcdefghijklmnopqrstu") << int(QValidator::Invalid);
    QTest::newRow("account aU+4e2dU+6587U+4e2dU+6587") << "qrxlineedit_account" << QString::fromUtf16(u"a\u4e2d\u6587\u4e2d\u6587") << int(QValidator::Acceptable);
    QTest::newRow("account U+00e1bcde") << "qrxlineedit_account" << QString::fromUtf16(u"\u00e1bcde") << int(QValidator::Invalid);
    QTest::newRow("account abcdeU+0301") << "qrxlineedit_account" << QString::fromUtf16(u"abcde\u0301") << int(QValidator::Acceptable);
    QTest::newRow("account abcdU+0663") << "qrxlineedit_account" << QString::fromUtf16(u"abcd\u0663") << int(QValidator::Acceptable);
    QTest::newRow("account abc.d") << "qrxlineedit_account" << QString::fromUtf16(u"abc.d") << int(QValidator::Invalid);
    QTest::newRow("account abcdU+1f600") << "qrxlineedit_account" << QString::fromUtf16(u"abcd\U0001f600") << int(QValidator::Invalid);
    QTest::newRow("password (empty)") << "qrxlineedit_password" << QString::fromUtf16(u"") << int(QValidator::Intermediate);
    QTest::newRow("password abc12") << "qrxlineedit_password" << QString::fromUtf16(u"abc12") << int(QValidator::Intermediate);
    QTest::newRow("password abc123") << "qrxlineedit_password" << QString::fromUtf16(u"abc123") << int(QValidator::Acceptable);
    QTest::newRow("password abc 123") << "qrxlineedit_password" << QString::fromUtf16(u"abc 123") << int(QValidator::Invalid);
    QTest::newRow("password abcU+00a0123") << "qrxlineedit_password" << QString::fromUtf16(u"abc\u00a0123") << int(QValidator::Invalid);
    QTest::newRow("password abcU+180e12") << "qrxlineedit_password" << QString::fromUtf16(u"abc\u180e12") << int(QValidator::Acceptable);
    QTest::newRow("password abcU+2028123") << "qrxlineedit_password" << QString::fromUtf16(u"abc\u2028123") << int(QValidator::Invalid);
    QTest::newRow("password abcdefghijklmnopqrst") << "qrxlineedit_password" << QString::fromUtf16(u"abcdefghijklmnopqrst") << int(QValidator::Acceptable);
    QTest::newRow("password abcdefghijklmnopqrstu") << "qrxlineedit_password" << QString::fromUtf16(u"abcdefghijklmnopqrstu") << int(QValidator::Invalid);
    QTest::newRow("password abU+1f600cd") << "qrxlineedit_password" << QString::fromUtf16(u"ab\U0001f600cd") << int(QValidator::Acceptable);
    QTest::newRow("password aU+1f600b") << "qrxlineedit_password" << QString::fromUtf16(u"a\U0001f600b") << int(QValidator::Intermediate);
    QTest::newRow("email a@b.cn") << "qrxlineedit_email" << QString::fromUtf16(u"a@b.cn") << int(QValidator::Acceptable);
    QTest::newRow("email a.b@c-d.com") << "qrxlineedit_email" << QString::fromUtf16(u"a.b@c-d.com") << int(QValidator::Acceptable);
    QTest::newRow("email a@b.c") << "qrxlineedit_email" << QString::fromUtf16(u"a@b.c") << int(QValidator::Intermediate);
    QTest::newRow("email a@b") << "qrxlineedit_email" << QString::fromUtf16(u"a@b") << int(QValidator::Intermediate);
    QTest::newRow("email a@") << "qrxlineedit_email" << QString::fromUtf16(u"a@") << int(QValidator::Intermediate);
    QTest::newRow("email @b.cn") << "qrxlineedit_email" << QString::fromUtf16(u"@b.cn") << int(QValidator::Invalid);
    QTest::newRow("email a b@c.cn") << "qrxlineedit_email" << QString::fromUtf16(u"a b@c.cn") << int(QValidator::Invalid);
    QTest::newRow("email eU+0301@b.cn") << "qrxlineedit_email" << QString::fromUtf16(u"e\u0301@b.cn") << int(QValidator::Acceptable);
    QTest::newRow("email U+7528U+6237@U+4f8bU+5b50.U+4e2dU+56fd") << "qrxlineedit_email" << QString::fromUtf16(u"\u7528\u6237@\u4f8b\u5b50.\u4e2d\u56fd") << int(QValidator::Acceptable);
    QTest::newRow("email a@b.cU+1f600") << "qrxlineedit_email" << QString::fromUtf16(u"a@b.c\U0001f600") << int(QValidator::Invalid);
    QTest::newRow("mobile 1234") << "qrxlineedit_mobile" << QString::fromUtf16(u"1234") << int(QValidator::Acceptable);
    QTest::newRow("mobile 123") << "qrxlineedit_mobile" << QString::fromUtf16(u"123") << int(QValidator::Intermediate);
    // A dash is allowed after an area part of four digits. "0-1234" and "12-1234" are Invalid.
    QTest::newRow("mobile 0123-1234") << "qrxlineedit_mobile" << QString::fromUtf16(u"0123-1234") << int(QValidator::Acceptable);
    QTest::newRow("mobile 0-1234") << "qrxlineedit_mobile" << QString::fromUtf16(u"0-1234") << int(QValidator::Invalid);
    QTest::newRow("mobile 12-1234") << "qrxlineedit_mobile" << QString::fromUtf16(u"12-1234") << int(QValidator::Invalid);
    QTest::newRow("mobile U+0663U+0663U+0663U+0663") << "qrxlineedit_mobile" << QString::fromUtf16(u"\u0663\u0663\u0663\u0663") << int(QValidator::Acceptable);
    QTest::newRow("mobile U+ff13U+ff13U+ff13U+ff13") << "qrxlineedit_mobile" << QString::fromUtf16(u"\uff13\uff13\uff13\uff13") << int(QValidator::Acceptable);
    QTest::newRow("mobile 12345678901234567") << "qrxlineedit_mobile" << QString::fromUtf16(u"12345678901234567") << int(QValidator::Invalid);
    QTest::newRow("officephone 010-12345678") << "qrxlineedit_officephone" << QString::fromUtf16(u"010-12345678") << int(QValidator::Acceptable);
    QTest::newRow("officephone 13812345678") << "qrxlineedit_officephone" << QString::fromUtf16(u"13812345678") << int(QValidator::Acceptable);
    QTest::newRow("officephone 15412345678") << "qrxlineedit_officephone" << QString::fromUtf16(u"15412345678") << int(QValidator::Acceptable);
    QTest::newRow("officephone 15512345678") << "qrxlineedit_officephone" << QString::fromUtf16(u"15512345678") << int(QValidator::Acceptable);
    QTest::newRow("officephone 18112345678") << "qrxlineedit_officephone" << QString::fromUtf16(u"18112345678") << int(QValidator::Acceptable);
    QTest::newRow("officephone 18212345678") << "qrxlineedit_officephone" << QString::fromUtf16(u"18212345678") << int(QValidator::Acceptable);
    QTest::newRow("officephone 0123-0456-1234") << "qrxlineedit_officephone" << QString::fromUtf16(u"0123-0456-1234") << int(QValidator::Acceptable);
    QTest::newRow("officephone 18,12345678") << "qrxlineedit_officephone" << QString::fromUtf16(u"18,12345678") << int(QValidator::Acceptable);
    QTest::newRow("officephone 1381234567a") << "qrxlineedit_officephone" << QString::fromUtf16(u"1381234567a") << int(QValidator::Invalid);
    QTest::newRow("zip 1") << "qrxlineedit_zip" << QString::fromUtf16(u"1") << int(QValidator::Intermediate);
    QTest::newRow("zip 12") << "qrxlineedit_zip" << QString::fromUtf16(u"12") << int(QValidator::Acceptable);
    QTest::newRow("zip a-b 1") << "qrxlineedit_zip" << QString::fromUtf16(u"a-b 1") << int(QValidator::Acceptable);
    QTest::newRow("zip _1") << "qrxlineedit_zip" << QString::fromUtf16(u"_1") << int(QValidator::Invalid);
    QTest::newRow("zip 1U+0301") << "qrxlineedit_zip" << QString::fromUtf16(u"1\u0301") << int(QValidator::Acceptable);
    // Zip codes allow 21 characters. 22 is Invalid.
    QTest::newRow("zip 123456789012345678901") << "qrxlineedit_zip" << QString::fromUtf16(u"123456789012345678901") << int(QValidator::Acceptable);
    QTest::newRow("zip 1234567890123456789012") << "qrxlineedit_zip" << QString::fromUtf16(u"1234567890123456789012") << int(QValidator::Invalid);
    QTest::newRow("zip 1U+1f600") << "qrxlineedit_zip" << QString::fromUtf16(u"1\U0001f600") << int(QValidator::Invalid);
}

void TestRegister::validators()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, state);
    CRegister* w = newWizard();
    // child takes a char pointer, so the field name from the table is converted to Latin-1 first.
    const QValidator* v = child<QRXLineEdit>(w, field.toLatin1().constData())->validator();
    QVERIFY(v);
    int pos = 0;
    QString input = text;
    QCOMPARE(int(v->validate(input, pos)), state);
    // validate must leave the text as it was, so the state reflects the exact input.
    QCOMPARE(input, text);
}

void TestRegister::inputChecks_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // The rows follow the order of the checks: the first failing field decides the message and
    // where the focus goes.
    QTest::newRow("no account") << "" << "abc123" << "abc123" << "a@b.cd" << u("您还没输入账号，请输入账号！")
                                << "qrxlineedit_account";
    QTest::newRow("account 4") << "abcd" << "abc123" << "abc123" << "a@b.cd"
                               << u("账号太短，账号必须五个字符以上！") << "qrxlineedit_account";
    QTest::newRow("no password") << "abcde" << "" << "" << "a@b.cd" << u("您还没输入密码，请输入密码！")
                                 << "qrxlineedit_password";
    QTest::newRow("password 5") << "abcde" << "abc12" << "abc12" << "a@b.cd"
                                << u("密码太短，请重新输入不少于六位的密码！") << "qrxlineedit_password";
    // The confirmation is compared case-sensitively.
    QTest::newRow("confirm differs in case") << "abcde" << "abc123" << "ABC123" << "a@b.cd"
                                             << u("两次输入密码不一致，请输入确认密码！") << "qrxlineedit_confirm";
    QTest::newRow("no email") << "abcde" << "abc123" << "abc123" << "" << u("您还没有输入邮箱，请输入邮箱！！")
                              << "qrxlineedit_email";
    QTest::newRow("passes") << "abcde" << "abc123" << "abc123" << "a@b.cd" << QString() << QString();
}

void TestRegister::inputChecks()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, email);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    CRegister* w = newWizard();
    w->onAgree();
    child<QRXLineEdit>(w, "qrxlineedit_account")->setText(account);
    child<QRXLineEdit>(w, "qrxlineedit_password")->setText(password);
    child<QRXLineEdit>(w, "qrxlineedit_confirm")->setText(confirm);
    child<QRXLineEdit>(w, "qrxlineedit_email")->setText(email);
    // The focus starts on an unrelated field, so a check that moves it can be seen.
    child<QRXLineEdit>(w, "qrxlineedit_zip")->setFocus();
    Answerer a;
    QCOMPARE(w->checkPermitInput(), message.isEmpty());
    if (message.isEmpty()) {
        QCOMPARE(a.boxes.size(), 0);
        return;
    }
    QCOMPARE(a.boxes.size(), 1);
    QCOMPARE(a.boxes.at(0).text, message);
    QCOMPARE(a.boxes.at(0).title, u("提示"));
    QCOMPARE(a.boxes.at(0).icon, QMessageBox::Information);
    QCOMPARE(focusName(w), focus);
    // A failed check sends nothing to the server.
    QCOMPARE(m_standin.requestLog().size(), 0);
}

// ---- sign-up ----

void TestRegister::signUpRefused_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus"); // empty: not moved
    // Each code gives a message and the field that gets the focus. An empty field name means the
    // focus stays where it was.
    const QList<QStringList> codes = {
        { "396", "用户名重复！", "qrxlineedit_account" },
        { "393", "用户名格式错误！请检查用户名是否包含特殊字符？", "qrxlineedit_account" },
        { "392", "密码格式错误！", "qrxlineedit_password" },
        { "397", "邮箱未设置！", "qrxlineedit_email" },
        { "395", "邮箱格式不正确！", "qrxlineedit_email" },
        { "382", "邮箱已被使用！", "qrxlineedit_email" },
        { "390", "电话格式错误！", "qrxlineedit_officephone" },
        { "394", "手机格式不正确！", "qrxlineedit_mobile" },
        { "501", "网络异常！", "qrxlineedit_account" },
        { "500", "服务器端命令执行异常！", "qrxlineedit_account" },
        { "398", "网络有故障，请检查网络连接！", "" },
        { "0", "网络通讯错误！", "" }, // success without a CC
    };
    for (const QStringList& c : codes)
        QTest::newRow(qPrintable("code " + c.at(0))) << "code" << c.at(0) << u(qPrintable(c.at(1))) << c.at(2);
    // A dropped connection gives a time-out message, which differs from the network fault message
    // of code 398.
    QTest::newRow("dropped") << "drop" << "0" << u("连接服务器超时！") << "";
    QTest::newRow("server fault") << "fault" << "" << u("网络有故障，请检查网络连接！") << "";
}

void TestRegister::signUpRefused()
{
    QFETCH(QString, mode);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    // No count is given, so the fault stays for every sign-up request in this row.
    QVERIFY(m_standin.setFault("registePermit", mode, value));
    // Taken before the click, because earlier tests may have left a stored name that must not
    // change.
    const QString before = stored("OrbelUserName");
    CRegister* w = newWizard();
    w->onAgree();
    fillAccount(w, "Refused1", true);
    child<QRXLineEdit>(w, "qrxlineedit_zip")->setFocus();
    Answerer a;
    child<QPushButton>(w, "pushButton_next1")->click();
    QCOMPARE(a.boxes.size(), 1);
    QCOMPARE(a.boxes.at(0).text, message);
    QCOMPARE(a.boxes.at(0).icon, QMessageBox::Critical);
    QCOMPARE(a.boxes.at(0).format, Qt::PlainText);
    QCOMPARE(focusName(w), focus.isEmpty() ? QString("qrxlineedit_zip") : focus);
    QCOMPARE(child<QStackedWidget>(w, "stackedWidget")->currentIndex(), 1);
    // A refused sign-up stores nothing, holds no credential and attempts no login.
    QCOMPARE(stored("OrbelUserName"), before);
    QCOMPARE(stored("OrbelUserCC"), QString());
    QCOMPARE(m_keyring.entryCount(), 0);
    QCOMPARE(count("userLogin"), 0);
}

void TestRegister::signUpStoresAccount()
{
    CRegister* w = newWizard();
    w->onAgree();
    fillAccount(w, "Newcomer1", false, "13912345678");
    Answerer a;
    child<QPushButton>(w, "pushButton_next1")->click();
    QCOMPARE(a.boxes.size(), 1);
    const QJsonObject permit = last("registePermit");
    // The sign-up sends the password as typed and an empty office phone. The binding request in
    // binding sends the MD5 digest instead.
    QVERIFY(permit.value("body").toString().contains("<password>secret123</password>"));
    QVERIFY(permit.value("body").toString().contains("<officePhone></officePhone>"));
    const QString cc = stored("OrbelUserCC");
    QVERIFY(!cc.isEmpty());
    QCOMPARE(a.boxes.at(0).title, u("注册提示"));
    // The notice ends with the CC the server assigned, followed by a newline.
    QCOMPARE(a.boxes.at(0).text, u("注册通行证成功，请继续！您的CC号为：") + cc + "\n");
    QCOMPARE(a.boxes.at(0).icon, QMessageBox::Information);
    QCOMPARE(stored("OrbelUserName"), QString("Newcomer1"));
    QCOMPARE(stored("OrbelUserEmail"), QString("newcomer1@example.org"));
    QCOMPARE(stored("OrbelUserPassword"), QString()); // never in settings.dat
    QString secret;
    // The password is kept only in the credential store, under the account name.
    QCOMPARE(CredentialStore::read("Newcomer1", &secret), CredentialBackend::Ok);
    QCOMPARE(secret, QString("secret123"));
    QCOMPARE(count("userLogin"), 1);
    // The login right after sign-up stores a 32-character token.
    QCOMPARE(stored("OrbelUserToken").size(), 32);
    // The binding tick was cleared, so no binding email is asked for.
    QCOMPARE(count("sendBindingEail"), 0);

    // Straight on to the customer page, filled from the new account's profile.
    QCOMPARE(child<QStackedWidget>(w, "stackedWidget")->currentIndex(), 2);
    QCOMPARE(w->windowTitle(), u("客户信息"));
    // The customer page is filled from the new account's profile, for example the mobile number
    // given at sign-up.
    QCOMPARE(last("getUserFull").value("outcome").toString(), QString("ok"));
    QCOMPARE(child<QRXLineEdit>(w, "qrxlineedit_mobilephone")->text(), QString("13912345678"));
    QCOMPARE(child<QRXLineEdit>(w, "qrxlineedit_company")->text(), QString());

    // The next login page shows the password remembered.
    CLogin page(nullptr);
    // A login page built afterwards fills in the name and password from storage and ticks
    // remember.
    QCOMPARE(child<QRXLineEdit>(&page, "qrxlineedit_username")->text(), QString("Newcomer1"));
    QCOMPARE(child<QRXLineEdit>(&page, "qrxlineedit_password")->text(), QString("secret123"));
    QVERIFY(child<QRXCheckBox>(&page, "qrxcheckbox_remember")->isChecked());
}

void TestRegister::loginFailures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("server code") << "code" << "383" << u("网络通讯错误！");
    QTest::newRow("code 0 without token") << "code" << "0" << u("网络通讯错误！");
    QTest::newRow("dropped") << "drop" << "0" << u("连接服务器超时！");
    QTest::newRow("no digest") << "md5" << "" << u("加密失败！");
}

void TestRegister::loginFailures()
{
    QFETCH(QString, mode);
    QFETCH(QString, value);
    QFETCH(QString, message);
    // Without a digest the login cannot be signed. The first failure then comes from the client,
    // not the server.
    if (mode == "md5")
        Md5Context::setAvailable(false);
    else
        QVERIFY(m_standin.setFault("userLogin", mode, value, 1));
    CRegister* w = newWizard();
    w->onAgree();
    fillAccount(w, "Retry01", true);
    Answerer a;
    w->onRegister_Permit();
    // The sign-up notice comes first, then the single failure box, and the wizard stays on the
    // account page.
    QCOMPARE(a.boxes.size(), 2); // the sign-up's notice, then the one failure
    QCOMPARE(a.boxes.at(1).text, message);
    QCOMPARE(a.boxes.at(1).icon, QMessageBox::Critical);
    QCOMPARE(child<QStackedWidget>(w, "stackedWidget")->currentIndex(), 1);
    // The name is stored at sign-up even though the login failed. The token stays empty.
    QCOMPARE(stored("OrbelUserName"), QString("Retry01"));
    QCOMPARE(stored("OrbelUserToken"), QString());
    QCOMPARE(count("sendBindingEail"), 0);

    // Again: the account is not signed up twice; login and binding follow.
    Md5Context::setAvailable(true);
    a.boxes.clear();
    w->onRegister_Permit();
    // The fields are unchanged, so the retry goes straight to login and binding without signing up
    // again. The bind tick is set, so the binding notice is the one box.
    QCOMPARE(count("registePermit"), 1);
    QCOMPARE(a.boxes.size(), 1);
    QCOMPARE(a.boxes.at(0).text, u("绑定邮箱已受理，请及时查看邮件完成绑定！"));
    QCOMPARE(stored("OrbelUserToken").size(), 32);
    QCOMPARE(child<QStackedWidget>(w, "stackedWidget")->currentIndex(), 2);
}

void TestRegister::changedFieldSignsUpAgain()
{
    // The first login fails once. Then the changed account below is signed up anew and its login
    // succeeds.
    QVERIFY(m_standin.setFault("userLogin", "code", "383", 1));
    CRegister* w = newWizard();
    w->onAgree();
    fillAccount(w, "First01", false);
    Answerer a;
    w->onRegister_Permit();
    QCOMPARE(count("registePermit"), 1);
    fillAccount(w, "Second01", false);
    w->onRegister_Permit();
    // A changed field makes the wizard sign up again instead of retrying the login.
    QCOMPARE(count("registePermit"), 2);
    // The second account replaces the first in stored settings.
    QCOMPARE(stored("OrbelUserName"), QString("Second01"));
    QCOMPARE(child<QStackedWidget>(w, "stackedWidget")->currentIndex(), 2);
}

void TestRegister::binding_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("email"); // empty: the account's own
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("page");
    // Binding failures that come back as codes still move on to the customer page (2). A dropped
    // connection and a missing digest keep the account page (1).
    QTest::newRow("accepted") << "" << "" << "" << u("绑定邮箱已受理，请及时查看邮件完成绑定！")
                              << int(QMessageBox::Information) << 2;
    QTest::newRow("388") << "code" << "388" << "" << u("邮箱已被使用！") << int(QMessageBox::Critical) << 2;
    QTest::newRow("382") << "code" << "382" << "" << u("邮箱已被使用！") << int(QMessageBox::Critical) << 2;
    QTest::newRow("501") << "code" << "501" << "" << u("网络异常！") << int(QMessageBox::Critical) << 2;
    QTest::newRow("500") << "code" << "500" << "" << u("服务器端命令执行异常！") << int(QMessageBox::Critical) << 2;
    QTest::newRow("other code") << "code" << "777" << "" << u("网络有故障，请检查网络连接！")
                                << int(QMessageBox::Critical) << 2;
    QTest::newRow("dropped") << "drop" << "0" << "" << u("网络有故障，请检查网络连接！")
                             << int(QMessageBox::Critical) << 1;
    QTest::newRow("no digest") << "md5" << "" << "" << u("加密失败！") << int(QMessageBox::Critical) << 1;
}

void TestRegister::binding()
{
    QFETCH(QString, mode);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(int, icon);
    QFETCH(int, page);
    if (mode == "md5")
        Md5Context::setAvailableFor(1); // the login's digest, none for the binding
    else if (!mode.isEmpty())
        QVERIFY(m_standin.setFault("sendBindingEail", mode, value));
    CRegister* w = newWizard();
    w->onAgree();
    fillAccount(w, "Binder01", true);
    Answerer a;
    w->onRegister_Permit();
    QCOMPARE(a.boxes.size(), 2);
    QCOMPARE(a.boxes.at(1).text, message);
    QCOMPARE(int(a.boxes.at(1).icon), icon);
    QCOMPARE(child<QStackedWidget>(w, "stackedWidget")->currentIndex(), page);
    if (mode.isEmpty()) {
        const QJsonObject entry = last("sendBindingEail");
        QCOMPARE(entry.value("outcome").toString(), QString("ok")); // sign checked
        // The binding body carries the MD5 digest of the password, not the password itself.
        QVERIFY(entry.value("body").toString().contains("<password>" + md5("secret123") + "</password>"));
    }
    if (mode == "md5")
        QCOMPARE(count("sendBindingEail"), 0);
}

void TestRegister::bindingRefusedToken()
{
    // Only the first binding request drops, leaving the wizard on the account page with a token
    // already stored.
    QVERIFY(m_standin.setFault("sendBindingEail", "drop", "0", 1));
    CRegister* w = newWizard();
    w->onAgree();
    fillAccount(w, "Binder02", true);
    Answerer a;
    w->onRegister_Permit();
    QCOMPARE(child<QStackedWidget>(w, "stackedWidget")->currentIndex(), 1);
    // The platform forgets the account: its token is refused now.
    QVERIFY(m_standin.loadData(m_data));
    // The log is cleared, so the next check sees only what the retry sends.
    QVERIFY(m_standin.clearLog());
    a.boxes.clear();
    w->onRegister_Permit();
    QCOMPARE(a.boxes.size(), 1);
    QCOMPARE(a.boxes.at(0).text, u("认证失败，非法令牌！"));
    QCOMPARE(child<QStackedWidget>(w, "stackedWidget")->currentIndex(), 1);
    const QJsonArray log = m_standin.requestLog();
    // Sign-up and login are not repeated. The binding is retried with the token the server no
    // longer knows.
    QCOMPARE(log.size(), 1); // only the binding was repeated
    QCOMPARE(log.at(0).toObject().value("op").toString(), QString("sendBindingEail"));
}

void TestRegister::profileFetchFails_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("message");
    QTest::newRow("dropped") << "drop" << u("获取客户信息失败！");
    QTest::newRow("refused token") << "forget" << u("获取客户信息失败：非法令牌！");
    QTest::newRow("no digest") << "md5" << u("加密失败！");
}

void TestRegister::profileFetchFails()
{
    QFETCH(QString, mode);
    QFETCH(QString, message);
    // The first profile query always drops. Every row starts from that failure, with the wizard
    // still on the account page.
    QVERIFY(m_standin.setFault("getUserFull", "drop", "0", 1));
    CRegister* w = newWizard();
    Answerer a;
    QVERIFY(!toCustomerPage(w, "Profile1", &a));
    // The drop row checks the first failure itself. The other rows retry with a refused token or
    // without a digest.
    if (mode != "drop") {
        // Again: only the profile query is repeated.
        a.boxes.clear();
        if (mode == "forget")
            QVERIFY(m_standin.loadData(m_data));
        QVERIFY(m_standin.clearLog());
        if (mode == "md5")
            Md5Context::setAvailable(false);
        w->onRegister_Permit();
        // The retry sends neither sign-up nor login, only the profile query.
        QCOMPARE(count("registePermit"), 0);
        QCOMPARE(count("userLogin"), 0);
    }
    QCOMPARE(a.boxes.size(), 1);
    QCOMPARE(a.boxes.at(0).text, message);
    QCOMPARE(a.boxes.at(0).icon, QMessageBox::Critical);
    QCOMPARE(child<QStackedWidget>(w, "stackedWidget")->currentIndex(), 1);
}

// ---- customer page ----

void TestRegister::nationPicker_data()
{
    QTest::addColumn<QString>("langId");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("names");
    // Each langid maps to the language code sent with the request and to the nations the server
    // holds for it.
    QTest::newRow("1002") << "1002" << "zh-cn" << QStringList{ u("中国") };
    QTest::newRow("1001") << "1001" << "en" << QStringList{ "China", "United States", "Germany" };
    QTest::newRow("4") << "4" << "de" << QStringList{ "Deutschland" };
}

void TestRegister::nationPicker()
{
    QFETCH(QString, langId);
    QFETCH(QString, language);
    QFETCH(QStringList, names);
    CRegister* w = newWizard();
    Answerer a;
    QVERIFY(toCustomerPage(w, "Picker01", &a));
    // The language is set after the customer page is reached, so it is read when the list is asked
    // for.
    setLanguage(langId);
    QCOMPARE(w->locationLanguage(), language);
    a.rows << 0;
    child<QPushButton>(w, "pushButton_naional")->click();
    QCOMPARE(a.boxes.size(), 0);
    QCOMPARE(a.lists.size(), 1);
    QCOMPARE(a.lists.at(0), names);
    const QJsonObject entry = last("getAllNationByLang");
    QCOMPARE(entry.value("outcome").toString(), QString("ok")); // sign checked
    // The request body carries the mapped language code, and the sign was accepted by the server.
    QVERIFY(entry.value("body").toString().contains("<language>" + language + "</language>"));
    QCOMPARE(child<QRXLineEdit>(w, "qrxlineedit_national")->text(), names.at(0));
    // Choosing a nation fills its field and enables the province button.
    QVERIFY(child<QPushButton>(w, "pushButton_provincial")->isEnabled());
}

void TestRegister::pickerChain()
{
    CRegister* w = newWizard();
    Answerer a;
    QVERIFY(toCustomerPage(w, "Picker02", &a));
    auto* nation = child<QRXLineEdit>(w, "qrxlineedit_national");
    auto* province = child<QRXLineEdit>(w, "qrxlineedit_provincial");
    auto* city = child<QRXLineEdit>(w, "qrxlineedit_city");

    // No nation chosen yet: nothing is asked.
    child<QPushButton>(w, "pushButton_provincial")->setEnabled(true);
    child<QPushButton>(w, "pushButton_provincial")->click();
    QCOMPARE(a.boxes.size(), 1);
    QCOMPARE(a.boxes.at(0).text, u("请先选择国家！"));
    QCOMPARE(count("getProvinceByNidAndLang"), 0);
    QVERIFY(!child<QPushButton>(w, "pushButton_city")->isEnabled());
    // Called directly because the city button is still disabled.
    w->GetCity();
    QCOMPARE(a.boxes.at(1).text, u("请先选择省份！"));
    QCOMPARE(count("getCityByPidAndLang"), 0);
    a.boxes.clear();

    // Rows answer the nation, province and city lists in turn. Row 1 of the cities is Guangzhou.
    a.rows << 0 << 0 << 1;
    w->GetNational();
    w->GetProvincial();
    w->GetCity();
    QCOMPARE(a.boxes.size(), 0);
    QCOMPARE(nation->text(), QString("China"));
    QCOMPARE(province->text(), QString("Guangdong"));
    QCOMPARE(city->text(), QString("Guangzhou"));
    QCOMPARE(a.lists.at(1), (QStringList{ "Guangdong", "Beijing" }));
    // The province request carries the chosen nation's code, and the city request the chosen
    // province's.
    QVERIFY(last("getProvinceByNidAndLang").value("body").toString().contains("<nid>CN</nid>"));
    QVERIFY(last("getCityByPidAndLang").value("body").toString().contains("<pid>GD</pid>"));

    // The same nation keeps province and city; a cancelled pick keeps the choice.
    a.rows << 0;
    w->GetNational();
    QCOMPARE(province->text(), QString("Guangdong"));
    QCOMPARE(city->text(), QString("Guangzhou"));
    // A cancelled province pick keeps the earlier province and leaves the city button enabled.
    a.rows << -1;
    w->GetProvincial();
    QCOMPARE(province->text(), QString("Guangdong"));
    QVERIFY(child<QPushButton>(w, "pushButton_city")->isEnabled());
    // Another nation clears both.
    a.rows << 2;
    w->GetNational();
    QCOMPARE(nation->text(), QString("Germany"));
    QCOMPARE(province->text(), QString());
    QCOMPARE(city->text(), QString());
    // With a list available, the field is disabled again.
    QVERIFY(!nation->isEnabled()); // filled by the lists, not typed
}

void TestRegister::emptyLists()
{
    CRegister* w = newWizard();
    Answerer a;
    QVERIFY(toCustomerPage(w, "Picker03", &a));
    auto* nation = child<QRXLineEdit>(w, "qrxlineedit_national");
    auto* province = child<QRXLineEdit>(w, "qrxlineedit_provincial");
    auto* city = child<QRXLineEdit>(w, "qrxlineedit_city");

    // With an empty nation list, the wizard shows an information box and lets the user type the
    // nation. No list opens.
    setLanguage("7"); // no nations in Russian
    w->GetNational();
    QCOMPARE(a.boxes.size(), 1);
    QCOMPARE(a.boxes.at(0).text, u("抱歉！获取不到国家信息。如需输入，麻烦阁下手动输入。"));
    QCOMPARE(a.boxes.at(0).icon, QMessageBox::Information);
    QVERIFY(nation->isEnabled());
    QVERIFY(!province->isEnabled() && !city->isEnabled());
    // The province button is enabled even without a picked nation, so a typed nation can be
    // followed.
    QVERIFY(child<QPushButton>(w, "pushButton_provincial")->isEnabled());
    QCOMPARE(a.lists.size(), 0);

    setLanguage("8"); // France has no provinces
    a.rows << 0;
    w->GetNational();
    w->GetProvincial();
    QCOMPARE(a.boxes.size(), 2);
    QCOMPARE(a.boxes.at(1).text, u("抱歉！该国家缺省相关省份信息。如需输入，麻烦阁下手动输入。"));
    QVERIFY(province->isEnabled());
    // Once a nation is picked from the list, its field is locked again and only the empty province
    // field can be typed into.
    QVERIFY(!nation->isEnabled() && !city->isEnabled());
    QVERIFY(child<QPushButton>(w, "pushButton_city")->isEnabled());

    setLanguage("6"); // Roma has no cities
    a.rows << 0 << 0;
    w->GetNational();
    w->GetProvincial();
    w->GetCity();
    QCOMPARE(a.boxes.size(), 3);
    QCOMPARE(a.boxes.at(2).text, u("抱歉！该省份缺省相关城市信息。如需输入，麻烦阁下手动输入。"));
    QVERIFY(city->isEnabled());
    // Each level with an empty list unlocks only its own field.
    QVERIFY(!nation->isEnabled() && !province->isEnabled());
}

void TestRegister::locationFailures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // Each failure mode gives its own message, all with the critical icon.
    QTest::newRow("404") << "status" << "404" << u("访问网络失败！");
    QTest::newRow("code") << "code" << "501" << u("网络有故障，请检查网络连接！");
    QTest::newRow("dropped") << "drop" << "0" << u("网络有故障，请检查网络连接！");
    QTest::newRow("no digest") << "md5" << "" << u("加密失败！");
}

void TestRegister::locationFailures()
{
    QFETCH(QString, mode);
    QFETCH(QString, value);
    QFETCH(QString, message);
    CRegister* w = newWizard();
    Answerer a;
    QVERIFY(toCustomerPage(w, "Picker04", &a));
    // A first pick succeeds, so the test can see what a failed second pick keeps and what it
    // undoes.
    a.rows << 0;
    w->GetNational();
    QVERIFY(child<QPushButton>(w, "pushButton_provincial")->isEnabled());
    if (mode == "md5")
        Md5Context::setAvailable(false);
    else
        QVERIFY(m_standin.setFault("getAllNationByLang", mode, value));
    w->GetNational();
    QCOMPARE(a.boxes.size(), 1);
    QCOMPARE(a.boxes.at(0).text, message);
    QCOMPARE(a.boxes.at(0).icon, QMessageBox::Critical);
    // The earlier nation stays in its field after a failure.
    QCOMPARE(child<QRXLineEdit>(w, "qrxlineedit_national")->text(), QString("China"));
    // A failed request disables the province button. Without a digest no request is sent and the
    // button stays enabled.
    if (mode != "md5")
        QVERIFY(!child<QPushButton>(w, "pushButton_provincial")->isEnabled());
}

void TestRegister::saveSignsPresentFields()
{
    CRegister* w = newWizard();
    Answerer a;
    QVERIFY(toCustomerPage(w, "Saver01", &a));
    a.rows << 0 << 0 << 0;
    w->GetNational();
    w->GetProvincial();
    w->GetCity();
    child<QRXLineEdit>(w, "qrxlineedit_company")->setText(u("汽修厂"));
    child<QRXLineEdit>(w, "qrxlineedit_zip")->setText("518000");
    child<QPushButton>(w, "pushButton_save")->click();
    QCOMPARE(a.boxes.size(), 1);
    QCOMPARE(a.boxes.at(0).text, u("修改客户信息成功！"));
    QCOMPARE(child<QStackedWidget>(w, "stackedWidget")->currentIndex(), 2);

    // The new account's profile: userId, userName, email, mobile, office
    // phone, userTypeId; the seven page fields always go.
    const QJsonObject entry = last("updateUserFull");
    QCOMPARE(entry.value("outcome").toString(), QString("ok"));
    const QString body = entry.value("body").toString();
    QRegularExpression idRe("<userId>(\\d+)</userId>");
    const QString userId = idRe.match(body).captured(1);
    QVERIFY(!userId.isEmpty());
    // The sign text joins the values in this exact order, with the empty office phone adding
    // nothing, and ends with the stored token.
    const QByteArray signText = QByteArray("Shenzhen") + u("汽修厂").toUtf8() + "China" + "saver01@example.org"
                                + "13912345678" + "" + "Guangdong" + userId.toLatin1() + "Saver01" + "1" + "518000"
                                + stored("OrbelUserToken").toLatin1();
    QCOMPARE(entry.value("sign").toString().toLatin1(), md5(signText));
    // Fields the page does not have are left out of the body, while the office phone is sent even
    // when empty.
    QVERIFY(!body.contains("birthdays"));
    QVERIFY(body.contains("<officePhone></officePhone>"));
}

void TestRegister::saveFailures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    // The server's message is appended to the prefix and shown as plain text, so the markup stays
    // visible as typed.
    QTest::newRow("code with message") << "code" << "501" << u("<b>无效</b>") << u("修改客户信息失败：<b>无效</b>");
    QTest::newRow("server fault") << "fault" << "" << "" << u("修改客户信息失败：服务器端命令执行异常！");
    // Reloading the data makes the server forget the account, so its token is refused at save.
    QTest::newRow("refused token") << "forget" << "" << "" << u("修改客户信息失败：认证失败！");
    // A dropped connection gives the same message as a server fault.
    QTest::newRow("dropped") << "drop" << "0" << "" << u("修改客户信息失败：服务器端命令执行异常！");
    // Without a digest the request cannot be signed, and a bare digest error is shown with no save
    // prefix.
    QTest::newRow("no digest") << "md5" << "" << "" << u("加密失败！");
}

void TestRegister::saveFailures()
{
    QFETCH(QString, mode);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    CRegister* w = newWizard();
    Answerer a;
    QVERIFY(toCustomerPage(w, "Saver02", &a));
    if (mode == "md5")
        Md5Context::setAvailable(false);
    else if (mode == "forget")
        QVERIFY(m_standin.loadData(m_data));
    else
        QVERIFY(m_standin.setFault("updateUserFull", mode, value, -1, message));
    w->onSave_CustomInfo();
    QCOMPARE(a.boxes.size(), 1);
    QCOMPARE(a.boxes.at(0).text, expected);
    QCOMPARE(a.boxes.at(0).icon, QMessageBox::Critical);
    QCOMPARE(a.boxes.at(0).format, Qt::PlainText);
    // A failed save keeps the customer page open.
    QCOMPARE(child<QStackedWidget>(w, "stackedWidget")->currentIndex(), 2);
}

void TestRegister::grabPages()
{
    // Pictures of the pages for a look by eye (not compared), kept in
    // TAVRO_GRAB_DIR when it is set; every page must render and save.
    QTemporaryDir scratch;
    // Without TAVRO_GRAB_DIR the pictures go to a temporary folder that is removed when the test
    // ends.
    const QString dir = qEnvironmentVariable("TAVRO_GRAB_DIR", scratch.path());
    setLanguage("1002");
    CRegister* w = newWizard();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Waiting until the terms view has a title means the page has loaded before it is grabbed.
    QTRY_VERIFY(!child<TermsView>(w, "webView")->title().isEmpty());
    QVERIFY(w->grab().save(dir + "/register_terms.png"));
    w->onAgree();
    child<QRXLineEdit>(w, "qrxlineedit_account")->setText("U0071");
    child<QRXLineEdit>(w, "qrxlineedit_email")->setText("u0071@example.org");
    child<QRXLineEdit>(w, "qrxlineedit_password")->setText("abc123");
    child<QRXLineEdit>(w, "qrxlineedit_confirm")->setText("abc123");
    QVERIFY(w->grab().save(dir + "/register_account.png"));
    w->onSave_CustomInfo_back();
    // The customer page is shown by setting the index directly, without going through a sign-up.
    child<QStackedWidget>(w, "stackedWidget")->setCurrentIndex(2);
    QVERIFY(w->grab().save(dir + "/register_customer.png"));
    CRegisterChoice c(nullptr);
    c.show();
    QVERIFY(c.grab().save(dir + "/register_choice.png"));
}

QTEST_MAIN(TestRegister)
#include "tst_register.moc"
