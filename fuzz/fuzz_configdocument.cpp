// The library's configuration document from disk. Any file loads: the
// widgets always get a look. A document that is read gives every look record
// a font weight on Qt's 0..99 scale, a usable pixel size and the style sheet
// its records' declarations and no text with a control character; one that
// is refused (unreadable, nesting deeper than the bound, declaring an
// internal entity, a control character in a text) is reported and leaves
// the look the embedded document gives, as if it had never been there.
#include "boundedxml.h"
#include "fuzzsupport.h"
#include "qrxconfig.h"
#include "qrxglobalconfig.h"

#include <QColor>

namespace {

bool fellBack = false;

void listen(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (text.endsWith(QString::fromUtf8("使用内置配置文件")))
        fellBack = true;
}

QString colour(const QColor& c)
{
    return c.isValid() ? QStringLiteral("%1,%2,%3,%4").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha())
                       : QStringLiteral("invalid");
}

// What a record with a font promises whatever the document said, and its
// values as text for comparing looks.
template <class Record>
QString withFont(const Record& r)
{
    const QFont& f = r.font;
    FUZZ_CHECK(f.weight() >= 0 && f.weight() <= 99);
    FUZZ_CHECK(f.pixelSize() > 0);
    return QStringLiteral("%1/%2/%3/%4").arg(f.family()).arg(f.pixelSize()).arg(f.weight()).arg(colour(r.color));
}

// The whole look as text: every record and list.
QString look(const QRXConfig* c)
{
    const QString sheet = c->GetStyleSheet();
    QStringList out;
    const MainStruct m = c->GetMainConfig();
    out << withFont(m) << QString::number(m.width) << QString::number(m.height);
    const ToolBarStruct t = c->GetToolBarConfig();
    out << withFont(t) << QString::number(t.width) << QString::number(t.height)
        << QString::number(t.startPointx) << QString::number(t.widgetSpace);
    const BottomBarStruct b = c->GetBottomBarConfig();
    out << withFont(b) << QString::number(b.width) << QString::number(b.height)
        << QString::number(b.splitNumber);
    const TitleBarStruct ti = c->GetTitleBarConfig();
    out << withFont(ti) << QString::number(ti.width) << QString::number(ti.height)
        << QString::number(ti.startPointx) << QString::number(ti.imageTextSpace);
    const ToolBoxStruct tb = c->GetToolBoxConfig();
    out << withFont(tb) << QString::number(tb.width) << QString::number(tb.height)
        << QString::number(tb.marginVSpace) << QString::number(tb.marginHSpace) << QString::number(tb.moveStep);
    const PagerStruct p = c->GetPagerConfig();
    out << withFont(p) << QString::number(p.width) << QString::number(p.height)
        << QString::number(p.startPointx);
    for (const ButtonStruct& bu : { c->GetMixButtonConfig(), c->GetTextButtonConfig() })
        out << withFont(bu) << colour(bu.pressedColor) << colour(bu.disabledColor)
            << QString::number(bu.marginVSpace) << QString::number(bu.marginHSpace)
            << QString::number(bu.imageTextSpace) << QString::number(bu.width) << QString::number(bu.height);
    const MessageBoxStruct mb = c->GetMessageBoxConfig();
    out << QString::number(mb.width) << QString::number(mb.height) << QString::number(mb.titleHeight);
    const TableMenuStruct tm = c->GetTableMenuConfig();
    out << withFont(tm) << QString::number(tm.height) << QString::number(tm.iconWidth)
        << QString::number(tm.iconHeight);
    const SettingMenuStruct sm = c->GetSettingMenuConfig();
    out << withFont(sm) << colour(sm.pressedColor) << colour(sm.disabledColor)
        << QString::number(sm.titleHeight) << QString::number(sm.itemHeight) << QString::number(sm.iconWidth)
        << QString::number(sm.iconTextSpace);
    const TabBarStruct tab = c->GetTabBarConfig();
    out << QString::number(tab.height) << QString::number(tab.paddingLeft) << QString::number(tab.tabTextImageSpace)
        << QString::number(tab.maxTabWidth);
    const SubfieldWidgetStruct sw = c->GetSubfieldWidgetConfig();
    out << QString::number(sw.leftWidth) << QString::number(sw.spaceWidth);
    out << c->GetFontFamily() << QString::number(c->GetUsuallyFunctionList().size())
        << QString::number(c->GetLanguageList().size()) << QString::number(c->GetWebSiteList().size())
        << QString::number(c->GetHotkeyList().size()) << c->GetMiscConfig(QStringLiteral("shutdownForExitprogram"))
        << sheet;
    return out.join(QLatin1Char('|'));
}

// The style sheet carries the look of the records it is built from (unless
// the family itself spells a placeholder, which a later step then fills).
void sheetFollowsRecords(const QRXConfig* c)
{
    if (c->GetFontFamily().contains(QLatin1String("reserve-set")))
        return;
    const QString sheet = c->GetStyleSheet();
    const auto declared = [&sheet](const QFont& f, const QColor& col) {
        const QString d = QStringLiteral("font-family:%1;font-size:%2px;font-weight:%3;color:rgba(%4,%5,%6,%7);")
                              .arg(f.family(), QString::number(f.pixelSize()),
                                   f.weight() == 75 ? QStringLiteral("bold") : QStringLiteral("normal"),
                                   QString::number(col.red()), QString::number(col.green()),
                                   QString::number(col.blue()), QString::number(col.alpha()));
        FUZZ_CHECK(sheet.contains(d));
    };
    declared(c->GetMainConfig().font, c->GetMainConfig().color);
    declared(c->GetBottomBarConfig().font, c->GetBottomBarConfig().color);
    declared(c->GetTitleBarConfig().font, c->GetTitleBarConfig().color);
    declared(c->GetToolBarConfig().font, c->GetToolBarConfig().color);
    declared(c->GetPagerConfig().font, c->GetPagerConfig().color);
    declared(c->GetTableMenuConfig().font, c->GetTableMenuConfig().color);
    declared(c->GetSettingMenuConfig().font, c->GetSettingMenuConfig().color);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::app();
    static QTemporaryDir dir;
    static const QtMessageHandler previous = qInstallMessageHandler(listen);
    (void)previous;
    const QByteArray content = Fuzz::bytes(data, size);
    FUZZ_CHECK(Fuzz::writeFile(dir.filePath(QStringLiteral("rxsetting.xml")), content));
    QRXConfig* config = QRXConfig::Instance();

    // The embedded document's look, read once on a fresh configuration.
    static const QString embeddedLook = [config] {
        SetGlobalConfigPath(QString());
        config->LoadConfigFile();
        FUZZ_CHECK(config->IsLoaded());
        return look(config);
    }();

    fellBack = false;
    SetGlobalConfigPath(dir.path() + QLatin1Char('/'));
    config->LoadConfigFile();
    FUZZ_CHECK(config->IsLoaded());
    const QString loaded = look(config);
    sheetFollowsRecords(config);
    if (Fuzz::nestsDeeper(content, BoundedXml::MaxDepth) || Fuzz::declaresInternalEntity(content))
        FUZZ_CHECK(fellBack);
    for (const QChar c : loaded)
        FUZZ_CHECK(c.category() != QChar::Other_Control || c == QLatin1Char('\t') || c == QLatin1Char('\n')
                   || c == QLatin1Char('\r'));
    // A refused document leaves exactly the embedded look: nothing of it, nor
    // of a document read in an earlier run, stays.
    if (fellBack)
        FUZZ_CHECK(loaded == embeddedLook);
    QColor colour;
    QRXConfig::ParseColor(QString::fromUtf8(content.left(64)), colour);
    return 0;
}
