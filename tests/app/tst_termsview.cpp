// The web engine comes only with the sign-up wizard's terms: the program
// links none of it and its login window maps none of it; the terms load
// through the module when first shown, from beside the program or from a
// later place; a module that cannot be loaded leaves a plain-text notice
// and a wizard that still works.
//
// The test also runs from an installed bin/ folder (tests/install), where
// TAVRO_EXPECTED_MODULE names the installed module it must load.
#include "cregister.h"
#include "cudisksearch.h"
#include "mainwindow.h"
#include "tavroresources.h"
#include "termsview.h"

#include "mappedfiles.h"
#include "tempinstallroot.h"

#include <QLabel>
#include <QLibraryInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStackedWidget>
#include <QtTest>

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

QString moduleName()
{
    return QFileInfo(TermsView::moduleFiles().constFirst()).fileName();
}

QString htmlTitle(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("<title>(.*)</title>")).match(QString::fromUtf8(f.readAll()));
    return m.captured(1);
}

TermsView* termsView(QWidget* wizard)
{
    return wizard->findChild<TermsView*>(QStringLiteral("webView"));
}

} // namespace

class TestTermsView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    // First: it looks at what this process has mapped so far.
    void webEngineOnlyWithTheTerms();
    void programLinksNoWebEngine();
    void termsThroughModule_data();
    void termsThroughModule();
    void laterPlaceUsed();
    void scrolling();
    void moduleUnusable_data();
    void moduleUnusable();

private:
    void setLanguage(const QString& id);

    QTemporaryDir m_dir;
};

void TestTermsView::initTestCase()
{
    initTavroResources();
    QVERIFY(m_dir.isValid());
    qputenv("TAVRO_CONFIG_FILE", QFile::encodeName(m_dir.filePath("config.ini")));
    qputenv("TAVRO_REMOVABLE_DRIVES", QFile::encodeName(m_dir.path()));
}

void TestTermsView::cleanup()
{
    TermsView::setModuleFiles({});
}

void TestTermsView::setLanguage(const QString& id)
{
    QSettings ini(m_dir.filePath("config.ini"), QSettings::IniFormat);
    ini.setValue("/language/langid", id);
    ini.sync();
}

void TestTermsView::webEngineOnlyWithTheTerms()
{
    TempInstallRoot root;
    theUDiskSearch.searchUDisks();
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(mappedFiles("libQt5WebKit").isEmpty(), qPrintable(mappedFiles("libQt5WebKit").join('\n')));
    QVERIFY(mappedFiles(moduleName()).isEmpty());

    // Built, but its terms not shown yet: still nothing.
    CRegister wizard(&window);
    QVERIFY(mappedFiles("libQt5WebKit").isEmpty());

    // The same look at the maps finds the engine once the terms are shown.
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    QVERIFY(termsView(&wizard)->webView());
    QVERIFY(!mappedFiles("libQt5WebKitWidgets.so").isEmpty());
    QCOMPARE(mappedFiles(moduleName()).size(), 1);
    const QString expected = qEnvironmentVariable("TAVRO_EXPECTED_MODULE", TermsView::moduleFiles().constFirst());
    QCOMPARE(mappedFiles(moduleName()).constFirst(), QFileInfo(expected).canonicalFilePath());
}

void TestTermsView::programLinksNoWebEngine()
{
    const QString program = QCoreApplication::applicationDirPath() + "/TavroDiag";
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    QProcess ldd;
    ldd.start("ldd", { program });
    QVERIFY(ldd.waitForFinished(30000));
    QCOMPARE(ldd.exitCode(), 0);
    const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    QVERIFY2(libraries.contains("libRXWidgets.so") && libraries.contains("libQt5Widgets.so"),
             qPrintable(libraries));
    QVERIFY2(!libraries.contains("libQt5WebKit"), qPrintable(libraries));
    QVERIFY2(!libraries.contains("not found"), qPrintable(libraries));
}

void TestTermsView::termsThroughModule_data()
{
    QTest::addColumn<QString>("langId");
    QTest::addColumn<QString>("title");
    QTest::newRow("1002") << "1002" << u("服务条款");
    QTest::newRow("1001") << "1001" << "Terms of service";
}

void TestTermsView::termsThroughModule()
{
    QFETCH(QString, langId);
    QFETCH(QString, title);
    setLanguage(langId);
    TempInstallRoot root;
    CRegister wizard(nullptr);
    TermsView* view = termsView(&wizard);
    QVERIFY(view);
    QVERIFY(!view->webView());
    QCOMPARE(view->url(), QUrl::fromLocalFile(CRegister::termsFile()));
    QCOMPARE(htmlTitle(CRegister::termsFile()), title); // the file the build put there

    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    QWidget* web = view->webView();
    QVERIFY(web);
    QVERIFY(web->inherits("QWebView"));
    QVERIFY(web->isVisible());
    QVERIFY(web->isEnabled());
    QVERIFY(!web->acceptDrops());
    QCOMPARE(view->geometry(), QRect(0, 0, 800, 561));
    QCOMPARE(web->geometry(), QRect(QPoint(0, 0), view->size()));
    QVERIFY(view->errorString().isEmpty());
    QVERIFY(!view->findChild<QLabel*>("label_termsError"));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), title, 60000);
    QCOMPARE(view->url(), QUrl::fromLocalFile(CRegister::termsFile()));

    // Agreeing still leads on; the view stays loaded behind the page.
    wizard.findChild<QPushButton*>("pushButton_agree")->click();
    QCOMPARE(wizard.findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 1);
    QCOMPARE(view->webView(), web);
}

void TestTermsView::laterPlaceUsed()
{
    // Beside the program comes first, the installed place later: a module
    // missing from an earlier place is no failure.
    QString real;
    for (const QString& file : TermsView::moduleFiles()) {
        if (real.isEmpty() && QFile::exists(file))
            real = file;
    }
    QVERIFY(!real.isEmpty());
    TermsView::setModuleFiles({ m_dir.filePath("missing/" + moduleName()), real });
    TermsView view;
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.webView());
    QVERIFY(view.errorString().isEmpty());
}

void TestTermsView::scrolling()
{
    // A page of many screens: the wizard's onNext and onPrevious scroll it
    // by 500 pixels through the module's view.
    QFile long_(m_dir.filePath("long.htm"));
    QVERIFY(long_.open(QIODevice::WriteOnly));
    long_.write("<html><head><title>long</title></head><body>");
    for (int i = 0; i < 400; ++i)
        long_.write("<p>line</p>");
    long_.write("</body></html>");
    long_.close();

    CRegister wizard(nullptr);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    TermsView* view = termsView(&wizard);
    view->setUrl(QUrl::fromLocalFile(long_.fileName()));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QString("long"), 60000);
    QCOMPARE(view->scrollPosition(), QPoint(0, 0));
    wizard.onNext();
    wizard.onNext();
    QCOMPARE(view->scrollPosition(), QPoint(0, 1000));
    wizard.onPrevious();
    QCOMPARE(view->scrollPosition(), QPoint(0, 500));
}

void TestTermsView::moduleUnusable_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing") << "missing.so" << QByteArray();
    QTest::newRow("not a library") << "text.so" << QByteArray("not a library\n");
    QTest::newRow("library, no plugin") << "RXWidgets" << QByteArray();
    QTest::newRow("another plugin") << "gif" << QByteArray();
}

void TestTermsView::moduleUnusable()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QString path = m_dir.filePath(file);
    if (file == "RXWidgets")
        path = mappedFiles("/libRXWidgets.so").value(0);
    else if (file == "gif")
        path = QLibraryInfo::location(QLibraryInfo::PluginsPath) + "/imageformats/libqgif.so";
    else if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QVERIFY2(file == "missing.so" || QFile::exists(path), qPrintable(path));
    TermsView::setModuleFiles({ path });

    CRegister wizard(nullptr);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    TermsView* view = termsView(&wizard);
    QVERIFY(!view->webView());
    QVERIFY(!view->errorString().isEmpty());
    auto* notice = view->findChild<QLabel*>("label_termsError");
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->textFormat(), Qt::PlainText);
    QVERIFY(notice->text().startsWith(u("服务条款无法显示：网页组件未能加载。")));
    QVERIFY2(notice->text().contains(QFileInfo(path).fileName()), qPrintable(notice->text()));
    QCOMPARE(notice->geometry(), QRect(QPoint(0, 0), view->size()));
    QCOMPARE(view->title(), QString());

    // The wizard goes on without the terms view.
    wizard.onNext();
    wizard.findChild<QPushButton*>("pushButton_agree")->click();
    QCOMPARE(wizard.findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 1);
    QCOMPARE(wizard.windowTitle(), u("注册通行证"));
}

QTEST_MAIN(TestTermsView)
#include "tst_termsview.moc"
