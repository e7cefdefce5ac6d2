/*
 * Checks the tables in QRXGlobalConfig and QRXConfig that map operation keys and module names to
 * display texts and to per-state button images, and the helpers that put those images on a
 * QRXButton. Each data-driven slot pairs a _data function that lists rows with a body that fetches
 * one row and compares the lookup with the expected text or with a Qt resource image. Icons are
 * compared pixel by pixel through a local helper, so an empty expected resource means the icon
 * must draw nothing. The last slot installs a translator and shows that operation texts and module
 * texts are refreshed by separate calls.
 */
#include "qrxbutton.h"
#include "qrxconfig.h"
#include "qrxglobalconfig.h"

#include <QTranslator>
#include <QtTest>

// The operation and module vocabulary: texts with and without a
// translation, the image of each button state, and dressing a button.
class TestTexts : public QObject
{
    Q_OBJECT
private slots:
    void operationTexts_data();
    void operationTexts();
    void moduleTexts_data();
    void moduleTexts();
    void operationIcons_data();
    void operationIcons();
    void moduleIcons_data();
    void moduleIcons();
    void dressButtons_data();
    void dressButtons();
    void retranslateOperationsOnly();
};

namespace {

// Renders the icon at its first listed size; an icon that lists no sizes gives a null image, which
// is how compareIcon tells that an icon draws nothing.
QImage imageOf(const QIcon& icon)
{
    const QList<QSize> sizes = icon.availableSizes();
    return sizes.isEmpty() ? QImage() : icon.pixmap(sizes.first()).toImage();
}

// The icon shows exactly the resource's image ("" = it draws nothing).
void compareIcon(const QIcon& icon, const QString& resource)
{
    // An empty resource means the lookup must return an icon with no drawable size.
    if (resource.isEmpty()) {
        QVERIFY(imageOf(icon).isNull());
        return;
    }
    // The expected image is read from the resource itself; if that fails, the row's own data is
    // wrong, and the path is printed as the failure message.
    const QImage expected(resource);
    QVERIFY2(!expected.isNull(), qPrintable(resource));
    // Both sides are converted to one pixel format first, so images that differ only in how they
    // were loaded still compare equal.
    QCOMPARE(imageOf(icon).convertToFormat(QImage::Format_ARGB32_Premultiplied),
             expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

} // namespace

void TestTexts::operationTexts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");

    QTest::newRow("ok") << "operation_ok" << "确定";
    QTest::newRow("first") << "operation_help" << "帮助";
    QTest::newRow("last") << "operation_tapso_clear" << "一键清除";
    // These keys and their texts run opposite ways; the row names record it, so a change to either
    // mapping shows up here.
    QTest::newRow("zoom_out enlarges") << "operation_zoom_out" << "放大";
    QTest::newRow("zoom_in reduces") << "operation_zoom_in" << "缩小";
    // A key can have a text while having no images.
    QTest::newRow("no images, still a text") << "operation_sync_catalog" << "同步目录";
    // A miss returns an empty QString, not the key. Matching is case-sensitive, and a module name
    // is not found in the operation table.
    QTest::newRow("unknown key") << "operation_fly" << "";
    QTest::newRow("module name is no operation") << "wifi" << "";
    QTest::newRow("case matters") << "OPERATION_OK" << "";
}

void TestTexts::operationTexts()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QCOMPARE(QRXGlobalConfig::GetOperationText(key), text);
}

void TestTexts::moduleTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("wifi") << "wifi" << "WIFI";
    QTest::newRow("cc") << "cc" << "CC";
    QTest::newRow("update") << "update" << "升级中心";
    QTest::newRow("newscenter") << "newscenter" << "Ostrel资讯";
    QTest::newRow("last") << "importfile" << "文件导入";
    QTest::newRow("unknown") << "spaceship" << "";
    QTest::newRow("operation key is no module") << "operation_ok" << "";
}

void TestTexts::moduleTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QCOMPARE(QRXGlobalConfig::GetModuleText(name), text);
    // The static getter and the QRXConfig singleton must agree on every row, misses included.
    QCOMPARE(QRXConfig::Instance()->GetModuleText(name), text);
}

void TestTexts::operationIcons_data()
{
    QTest::addColumn<QString>("key");
    // Stored as int and cast to QRXButton::ButtonState in the body; going by the rows, 1 selects
    // the _pressed image and 2 the _disabled one.
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("resource");

    QTest::newRow("ok normal") << "operation_ok" << 0 << ":/images/operation_ok.png";
    QTest::newRow("ok pressed") << "operation_ok" << 1 << ":/images/operation_ok_pressed.png";
    QTest::newRow("ok disabled") << "operation_ok" << 2 << ":/images/operation_ok_disabled.png";
    // TavroDiag's buttons.
    for (const char* key : { "operation_pause", "operation_start", "operation_retry", "operation_exit",
                             "operation_refresh", "operation_download", "operation_history" }) {
        // addRow builds the row name from the key, and each key yields a pressed row and a
        // disabled row, e.g. operation_pause with state 1 expects
        // :/images/operation_pause_pressed.png.
        QTest::addRow("%s pressed", key) << key << 1 << QStringLiteral(":/images/%1_pressed.png").arg(key);
        QTest::addRow("%s disabled", key) << key << 2 << QStringLiteral(":/images/%1_disabled.png").arg(key);
    }
    // A key can lack one state's image while having another; the missing state gives an empty
    // icon, not the normal image.
    QTest::newRow("stop has no pressed image") << "operation_stop" << 1 << "";
    QTest::newRow("stop disabled") << "operation_stop" << 2 << ":/images/operation_stop_disabled.png";
    QTest::newRow("switch has none") << "operation_switch" << 0 << "";
    QTest::newRow("unknown key") << "operation_fly" << 0 << "";
}

void TestTexts::operationIcons()
{
    QFETCH(QString, key);
    QFETCH(int, state);
    QFETCH(QString, resource);
    // For pressed rows that have an image, the check that follows also requires Normal and Pressed
    // to render differently, which fails if both states point at one file.
    compareIcon(QRXGlobalConfig::GetOperationIcon(key, QRXButton::ButtonState(state)), resource);
    // Distinct states really are distinct drawings.
    if (state == 1 && !resource.isEmpty())
        QVERIFY(imageOf(QRXGlobalConfig::GetOperationIcon(key, QRXButton::Normal))
                != imageOf(QRXGlobalConfig::GetOperationIcon(key, QRXButton::Pressed)));
}

void TestTexts::moduleIcons_data()
{
    QTest::addColumn<QString>("name");
    // Optional sub-name; when it is non-empty, the resource stem becomes name_second_toolbar
    // instead of name_toolbar.
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("resource");

    QTest::newRow("browser velmo") << "webbrowser" << "velmo" << 0 << ":/images/webbrowser_velmo_toolbar.png";
    QTest::newRow("browser") << "webbrowser" << "" << 0 << ":/images/webbrowser_toolbar.png";
    QTest::newRow("home pressed") << "home" << "" << 1 << ":/images/home_toolbar_pressed.png";
    QTest::newRow("velmobbs disabled") << "webbrowser" << "velmobbs" << 2
                                       << ":/images/webbrowser_velmobbs_toolbar_disabled.png";
    QTest::newRow("diagnostic pressed") << "diagnostic" << "" << 1 << ":/images/diagnostic_toolbar_pressed.png";
    // A missing state image gives an empty icon here as well.
    QTest::newRow("diagnostic has no disabled image") << "diagnostic" << "" << 2 << "";
}

void TestTexts::moduleIcons()
{
    QFETCH(QString, name);
    QFETCH(QString, second);
    QFETCH(int, state);
    QFETCH(QString, resource);
    // second is passed last, after the state.
    compareIcon(QRXGlobalConfig::GetModuleToolbarIcon(name, QRXButton::ButtonState(state), second), resource);
}

void TestTexts::dressButtons_data()
{
    QTest::addColumn<bool>("module");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("second");
    // Set on the button before dressing. If it is empty, it is replaced by the name, joined to
    // second with an underscore when second is given; if it is not empty, it is left unchanged.
    QTest::addColumn<QString>("objectName"); // given before
    QTest::addColumn<QString>("expectedName");
    // The three images are base.png, base_pressed.png and base_disabled.png. Module buttons use
    // the _toolbar stem, and operation buttons use the bare key.
    QTest::addColumn<QString>("base"); // of the three images

    QTest::newRow("module with second name") << true << "webbrowser" << "velmo" << "" << "webbrowser_velmo"
                                             << "webbrowser_velmo_toolbar";
    QTest::newRow("module keeps its object name") << true << "home" << "" << "mine" << "mine" << "home_toolbar";
    QTest::newRow("operation") << false << "operation_ok" << "" << "" << "operation_ok" << "operation_ok";
    QTest::newRow("operation keeps its object name") << false << "operation_retry" << "" << "again" << "again"
                                                     << "operation_retry";
}

void TestTexts::dressButtons()
{
    QFETCH(bool, module);
    QFETCH(QString, name);
    QFETCH(QString, second);
    QFETCH(QString, objectName);
    QFETCH(QString, expectedName);
    QFETCH(QString, base);

    QRXButton button;
    button.setObjectName(objectName);
    // All three states first hold another key's icon, so the comparisons below prove that dressing
    // replaces every state.
    const QIcon old = QRXGlobalConfig::GetOperationIcon("operation_cancel", QRXButton::Normal);
    button.SetNormalImage(old);
    button.SetPressedImage(old);
    button.SetDisabledImage(old);
    // Only the module setter takes the second name.
    if (module)
        QRXGlobalConfig::SetModuleButton(name, &button, second);
    else
        QRXGlobalConfig::SetOperationButton(name, &button);

    QCOMPARE(button.objectName(), expectedName);
    const QString prefix = QStringLiteral(":/images/") + base;
    compareIcon(button.GetNormalImage(), prefix + ".png");
    compareIcon(button.GetPressedImage(), prefix + "_pressed.png");
    compareIcon(button.GetDisabledImage(), prefix + "_disabled.png");
}

void TestTexts::retranslateOperationsOnly()
{
    QTranslator english;
    // The .qm file comes from the build tree through TAVRO_BINARY_DIR; if it fails to load, the
    // comparisons below would only see untranslated texts.
    QVERIFY(english.load(QStringLiteral(TAVRO_BINARY_DIR "/bin/langs/orbel_en.qm")));
    QCoreApplication::installTranslator(&english);

    // Installing a translator does not change stored texts. This call rebuilds only the operation
    // table, so the module text just after it is still the untranslated one.
    QRXGlobalConfig::RetranslateOperationTextMap();
    QCOMPARE(QRXGlobalConfig::GetOperationText("operation_ok"), QString("OK"));
    QCOMPARE(QRXGlobalConfig::GetOperationText("operation_zoom_out"), QString("Zoom in"));
    QCOMPARE(QRXGlobalConfig::GetModuleText("update"), QString("升级中心"));

    // Module texts change only once the singleton reloads its own map.
    QRXConfig::Instance()->LoadModuleTextMap();
    QCOMPARE(QRXGlobalConfig::GetModuleText("update"), QString("Update centre"));
    QCOMPARE(QRXGlobalConfig::GetModuleText("wifi"), QString("Wi-Fi"));

    // Removing the translator and rebuilding both tables puts the untranslated texts back, so the
    // process is left with the default tables.
    QCoreApplication::removeTranslator(&english);
    QRXGlobalConfig::RetranslateOperationTextMap();
    QRXConfig::Instance()->LoadModuleTextMap();
    QCOMPARE(QRXGlobalConfig::GetOperationText("operation_ok"), QString("确定"));
}

QTEST_MAIN(TestTexts)
#include "tst_texts.moc"
