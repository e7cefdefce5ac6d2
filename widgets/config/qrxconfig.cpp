/*
 * Builds the widgets' shared sizes, fonts, colours, style sheet and texts from the rxsetting.xml
 * document. Instance creates one QRXConfig under a lock, runs LoadConfigFile, fills the operation
 * and module text maps from the translated tables, and only then publishes the object.
 * LoadConfigFile reads the copy under the global config path, or the embedded resource when no
 * path is set or the copy fails. It rejects a document whose attributes hold control characters,
 * hands each section to its Parse function, and fills the style sheet template from the parsed
 * fonts and colours. The root and config paths sit under their own mutex, and the Cleaner deletes
 * the instance at static destruction.
 */
#include "qrxconfig.h"

#include "boundedxml.h"
#include "qrxglobalconfig.h"
#include "qrxsettings.h"
#include "winpath.h"

#include <QAtomicPointer>
#include <QCoreApplication>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QMutex>
#include <QRecursiveMutex>
#include <QTranslator>

namespace {

// Read when no config path is set, or when the copy on disk cannot be opened, parsed or passed.
const char* const EmbeddedDocument = ":/xml/rxsetting.xml";
// Read by BuildStyleSheet; when it cannot be opened, the style sheet comes out empty.
const char* const StyleSheetTemplate = ":/css/rxwidgets.css";

// Set only after all three loads in Instance have finished, so the lock-free read at the top of
// Instance never returns a half-loaded object.
QAtomicPointer<QRXConfig> g_instance(nullptr);
// Creation only; reloads run on the live object as before. Recursive, so
// that a use of the configuration from inside its own first load returns
// the object being loaded instead of building a second one.
QRecursiveMutex g_createLock;
// Non-null only while Instance is loading. A call from the same thread gets past the recursive
// lock and receives this object; other threads wait on the lock until it is published.
QRXConfig* g_creating = nullptr;

// Guards only the two paths below. It is taken briefly on each access and is never held while a
// document loads.
QMutex g_pathLock;
QString g_rootPath;
QString g_configPath;

// Its destructor runs at static destruction and deletes whatever instance was published.
QRXConfig::Cleaner g_cleaner;

// The library's vocabulary of operations and modules: key and source text.
const char* const TextContext = "public";

// key names the entry in the text map; source is marked with QT_TRANSLATE_NOOP in context
// "public", which must match TextContext for translate to find its translation.
struct TextEntry
{
    const char* key;
    const char* source;
};

// Becomes operationTextMap. Each source is translated once, when Instance first builds the object,
// with whatever translators are installed at that moment.
const TextEntry OperationTexts[] = {
    { "operation_help", QT_TRANSLATE_NOOP("public", "帮助") },
    { "operation_return", QT_TRANSLATE_NOOP("public", "返回") },
    { "operation_file", QT_TRANSLATE_NOOP("public", "文件") },
    { "operation_switch", QT_TRANSLATE_NOOP("public", "系统") },
    { "operation_start", QT_TRANSLATE_NOOP("public", "开始") },
    { "operation_stop", QT_TRANSLATE_NOOP("public", "停止") },
    { "operation_pause", QT_TRANSLATE_NOOP("public", "暂停") },
    { "operation_ok", QT_TRANSLATE_NOOP("public", "确定") },
    { "operation_cancel", QT_TRANSLATE_NOOP("public", "取消") },
    { "operation_exit", QT_TRANSLATE_NOOP("public", "退出") },
    { "operation_reset", QT_TRANSLATE_NOOP("public", "复位") },
    { "operation_settings", QT_TRANSLATE_NOOP("public", "配置") },
    { "operation_pageup", QT_TRANSLATE_NOOP("public", "上页") },
    { "operation_pagedown", QT_TRANSLATE_NOOP("public", "下页") },
    { "operation_history", QT_TRANSLATE_NOOP("public", "历史") },
    { "operation_print", QT_TRANSLATE_NOOP("public", "打印") },
    { "operation_advanced", QT_TRANSLATE_NOOP("public", "高级") },
    { "operation_record", QT_TRANSLATE_NOOP("public", "录制") },
    { "operation_replay", QT_TRANSLATE_NOOP("public", "回放") },
    { "operation_store", QT_TRANSLATE_NOOP("public", "保存") },
    { "operation_load", QT_TRANSLATE_NOOP("public", "加载") },
    { "operation_clear", QT_TRANSLATE_NOOP("public", "清除") },
    { "operation_review", QT_TRANSLATE_NOOP("public", "查看") },
    { "operation_retry", QT_TRANSLATE_NOOP("public", "重试") },
    { "operation_draw", QT_TRANSLATE_NOOP("public", "绘图") },
    { "operation_new_mail", QT_TRANSLATE_NOOP("public", "新建消息") },
    { "operation_delete_mail", QT_TRANSLATE_NOOP("public", "删除消息") },
    { "operation_send_mail", QT_TRANSLATE_NOOP("public", "发送消息") },
    { "operation_reply_mail", QT_TRANSLATE_NOOP("public", "回复消息") },
    // zoom_out enlarges, zoom_in reduces: the keys are the suite's own.
    { "operation_zoom_out", QT_TRANSLATE_NOOP("public", "放大") },
    { "operation_zoom_in", QT_TRANSLATE_NOOP("public", "缩小") },
    { "operation_recover", QT_TRANSLATE_NOOP("public", "复原") },
    { "operation_rotate", QT_TRANSLATE_NOOP("public", "旋转") },
    { "operation_photograph", QT_TRANSLATE_NOOP("public", "拍照") },
    { "operation_video", QT_TRANSLATE_NOOP("public", "视频") },
    { "operation_image_manage", QT_TRANSLATE_NOOP("public", "图像管理") },
    { "operation_vedio_manage", QT_TRANSLATE_NOOP("public", "视频管理") },
    { "operation_import", QT_TRANSLATE_NOOP("public", "导入") },
    { "operation_export", QT_TRANSLATE_NOOP("public", "导出") },
    { "operation_rename", QT_TRANSLATE_NOOP("public", "重命名") },
    { "operation_download", QT_TRANSLATE_NOOP("public", "下载") },
    { "operation_refresh", QT_TRANSLATE_NOOP("public", "刷新") },
    { "operation_sync_catalog", QT_TRANSLATE_NOOP("public", "同步目录") },
    { "operation_back", QT_TRANSLATE_NOOP("public", "上一步") },
    { "operation_next", QT_TRANSLATE_NOOP("public", "下一步") },
    { "operation_search", QT_TRANSLATE_NOOP("public", "查找") },
    { "operation_pair", QT_TRANSLATE_NOOP("public", "蓝牙配对") },
    { "operation_unpair", QT_TRANSLATE_NOOP("public", "取消配对") },
    { "operation_bluetooth_search", QT_TRANSLATE_NOOP("public", "蓝牙查找") },
    { "operation_more_record", QT_TRANSLATE_NOOP("public", "更多记录") },
    { "operation_dial", QT_TRANSLATE_NOOP("public", "拨号") },
    { "operation_interrupt", QT_TRANSLATE_NOOP("public", "断开") },
    { "operation_share", QT_TRANSLATE_NOOP("public", "分享") },
    { "operation_tapso_clear", QT_TRANSLATE_NOOP("public", "一键清除") },
};

// Becomes moduleTextMap, translated the same way and at the same time as the operation texts.
const TextEntry ModuleTexts[] = {
    { "home", QT_TRANSLATE_NOOP("public", "桌面") },
    { "print", QT_TRANSLATE_NOOP("public", "打印") },
    { "version", QT_TRANSLATE_NOOP("public", "版本") },
    { "exitprogram", QT_TRANSLATE_NOOP("public", "退出程序") },
    { "wifi", QT_TRANSLATE_NOOP("public", "WIFI") },
    { "bluetooth", QT_TRANSLATE_NOOP("public", "蓝牙") },
    { "diagnostic", QT_TRANSLATE_NOOP("public", "诊断") },
    { "help", QT_TRANSLATE_NOOP("public", "系统帮助") },
    { "webbrowser", QT_TRANSLATE_NOOP("public", "浏览器") },
    { "demo", QT_TRANSLATE_NOOP("public", "demo") },
    { "dbclient", QT_TRANSLATE_NOOP("public", "维修资料") },
    { "forum", QT_TRANSLATE_NOOP("public", "论坛") },
    { "oscilloscope", QT_TRANSLATE_NOOP("public", "汽车示波器") },
    { "ignition", QT_TRANSLATE_NOOP("public", "汽车点火") },
    { "sensor", QT_TRANSLATE_NOOP("public", "传感器") },
    { "multimeter", QT_TRANSLATE_NOOP("public", "万用表") },
    { "batterytest", QT_TRANSLATE_NOOP("public", "电瓶检测") },
    { "newscenter", QT_TRANSLATE_NOOP("public", "Ostrel资讯") },
    { "mailbox", QT_TRANSLATE_NOOP("public", "消息中心") },
    { "update", QT_TRANSLATE_NOOP("public", "升级中心") },
    { "controlpanel", QT_TRANSLATE_NOOP("public", "设置") },
    { "alignment", QT_TRANSLATE_NOOP("public", "四轮定位") },
    { "repairhelp", QT_TRANSLATE_NOOP("public", "维修社区") },
    { "quicksearch", QT_TRANSLATE_NOOP("public", "快速查找") },
    { "sms", QT_TRANSLATE_NOOP("public", "信息") },
    { "netmgrsrv", QT_TRANSLATE_NOOP("public", "网络管理") },
    { "historydataio", QT_TRANSLATE_NOOP("public", "历史数据导入导出") },
    { "setup", QT_TRANSLATE_NOOP("public", "安装") },
    { "imgmanager", QT_TRANSLATE_NOOP("public", "图片管理") },
    { "manaualupdate", QT_TRANSLATE_NOOP("public", "手动升级") },
    { "mydata", QT_TRANSLATE_NOOP("public", "我的数据") },
    { "diagnosticstore", QT_TRANSLATE_NOOP("public", "诊断商店") },
    { "photograph", QT_TRANSLATE_NOOP("public", "照相") },
    { "video", QT_TRANSLATE_NOOP("public", "摄像") },
    { "tools", QT_TRANSLATE_NOOP("public", "工具") },
    { "endoscopy", QT_TRANSLATE_NOOP("public", "内窥镜") },
    { "feedback", QT_TRANSLATE_NOOP("public", "反馈") },
    { "g3", QT_TRANSLATE_NOOP("public", "3G模块") },
    { "wlan", QT_TRANSLATE_NOOP("public", "有线连接") },
    { "udiskupdate", QT_TRANSLATE_NOOP("public", "u盘升级") },
    { "sync_catalog", QT_TRANSLATE_NOOP("public", "同步目录") },
    { "motherboardsn", QT_TRANSLATE_NOOP("public", "主板序列号") },
    { "soft_keyboard", QT_TRANSLATE_NOOP("public", "软键盘") },
    { "cc", QT_TRANSLATE_NOOP("public", "CC") },
    { "remotecontrol", QT_TRANSLATE_NOOP("public", "远程协作") },
    { "importfile", QT_TRANSLATE_NOOP("public", "文件导入") },
};

// noquote keeps the message free of the quotes and escapes qDebug adds to a QString.
void report(const QString& text)
{
    qCritical().noquote() << text;
}

// A missing or non-numeric attribute gives 0, so "12px" or "" both set the field to 0.
int intAttribute(const QDomElement& e, const QString& name)
{
    return e.attribute(name).toInt(nullptr, 10);
}

// An empty attribute counts as absent, so ParseFont and ParseMessageBoxConfig keep the value
// already held instead of taking 0.
bool hasValue(const QDomElement& e, const QString& name)
{
    return !e.attribute(name).isEmpty();
}

// Base 16, so "1a" gives 26; a value that does not parse, or does not fit an unsigned 16-bit
// number, gives 0.
ushort hexAttribute(const QDomElement& e, const QString& name)
{
    bool ok = false;
    const ushort value = e.attribute(name).toUShort(&ok, 16);
    return ok ? value : 0;
}

// Example: Arial, 16 px, weight 75, red (255,0,0,255) gives
// "font-family:Arial;font-size:16px;font-weight:bold;color:rgba(255,0,0,255);". Only a weight of
// exactly 75, QFont::Bold on Qt 5's scale, writes bold; 80 writes normal.
QString declaration(const QFont& font, const QColor& color)
{
    return QStringLiteral("font-family:%1;font-size:%2px;font-weight:%3;color:rgba(%4,%5,%6,%7);")
        .arg(font.family(), QString::number(font.pixelSize()),
             font.weight() == 75 ? QStringLiteral("bold") : QStringLiteral("normal"),
             QString::number(color.red()), QString::number(color.green()),
             QString::number(color.blue()), QString::number(color.alpha()));
}

// The first attribute below e (e's own included) holding a control
// character other than the white space XML carries raw, or a null one. The
// values become fonts, colours, style sheets and C strings: a NUL in
// fontFamily="Ari&#0;al" gave the records the font "Ari" and the style
// sheet the whole name.
QDomAttr withControlCharacter(const QDomElement& e)
{
    const QDomNamedNodeMap attributes = e.attributes();
    // e's own attributes are checked first, then each child subtree in order, depth first.
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        for (const QChar c : a.value())
            if (c.category() == QChar::Other_Control && c != QLatin1Char('\t') && c != QLatin1Char('\n')
                && c != QLatin1Char('\r'))
                return a;
    }
    // The parse bounds the depth.
    for (QDomElement child = e.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QDomAttr a = withControlCharacter(child);
        if (!a.isNull())
            return a;
    }
    // A null attribute tells ReadDocument that none was found.
    return QDomAttr();
}

} // namespace

QRXConfig::Cleaner::~Cleaner()
{
    // The pointer is cleared before the delete, so it never holds a deleted object.
    QRXConfig* config = g_instance.fetchAndStoreOrdered(nullptr);
    delete config;
}

QRXConfig* QRXConfig::Instance()
{
    // Fast path without the lock for an object already published.
    if (QRXConfig* config = g_instance.loadAcquire())
        return config;
    QMutexLocker lock(&g_createLock);
    // Checked again under the lock: another thread may have published while this one waited.
    if (QRXConfig* config = g_instance.loadAcquire())
        return config;
    // A use of the configuration from inside its own load, on the loading thread, ends here.
    if (g_creating)
        return g_creating;
    g_creating = new QRXConfig;
    // The text maps are filled after the document but do not read it; only their translators
    // matter.
    g_creating->LoadConfigFile();
    g_creating->LoadOperationTextMap();
    g_creating->LoadModuleTextMap();
    // Published with release order, so a thread that reads it with loadAcquire also sees every
    // field the loads wrote.
    g_instance.storeRelease(g_creating);
    g_creating = nullptr;
    return g_instance.loadAcquire();
}

// Nothing is loaded here; Instance does the loading, so a QRXConfig built elsewhere starts with a
// null document.
QRXConfig::QRXConfig()
    : QObject(nullptr)
    , document(nullptr)
    , loaded(false)
{
}

QRXConfig::~QRXConfig()
{
    delete document;
    document = nullptr;
    usuallyFunctionList.clear();
    languageList.clear();
    webSiteList.clear();
    hotkeyList.clear();
    for (QTranslator* translator : qAsConst(translatorList))
        delete translator; // also takes it out of the application
    translatorList.clear();
}

// The Parse functions for lists append, so without these clears a second load would double every
// entry. The widget structs are not reset: each Parse call overwrites its integer fields, while a
// font size or colour the new document leaves out keeps the previous value.
void QRXConfig::LoadConfigFile()
{
    // Stays false when neither source reads; the lists are then empty, while the structs, the
    // document and the style sheet keep what an earlier load put there.
    loaded = false;
    usuallyFunctionList.clear();
    languageList.clear();
    webSiteList.clear();
    hotkeyList.clear();
    if (!document)
        document = new QDomDocument;

    // The embedded document needs no codec: sources and resources are UTF-8.
    const QString configPath = GlobalConfigPath();
    bool read = false;
    // Empty path: the embedded resource only. Otherwise rxsetting.xml under that path, in native
    // form, with the embedded resource as fallback.
    if (configPath.isEmpty()) {
        read = ReadDocument(QLatin1String(EmbeddedDocument));
    } else {
        const QString file = QRXGlobalConfig::CombinePath(configPath, QStringLiteral("rxsetting.xml"));
        read = ReadDocument(WinPath::toNative(file));
        if (!read) {
            // A broken copy on disk must not leave the widgets without a look.
            report(QStringLiteral("%1:使用内置配置文件").arg(QLatin1String(metaObject()->className())));
            read = ReadDocument(QLatin1String(EmbeddedDocument));
        }
    }
    // Neither source read: returns with loaded false and nothing dispatched.
    if (!read)
        return;

    // Read before DispatchDocument because ParseFont copies fontFamily into every font;
    // BuildStyleSheet comes after the dispatch because it reads the parsed fonts and colours.
    fontFamily = document->documentElement().attribute(QStringLiteral("fontFamily"));
    DispatchDocument();
    BuildStyleSheet();
    loaded = true;
}

// Keyed by the table key, with the text translated in context "public" by the translators
// installed at the time of the call.
void QRXConfig::LoadOperationTextMap()
{
    for (const TextEntry& entry : OperationTexts)
        operationTextMap.insert(QLatin1String(entry.key), QCoreApplication::translate(TextContext, entry.source));
}

void QRXConfig::LoadModuleTextMap()
{
    for (const TextEntry& entry : ModuleTexts)
        moduleTextMap.insert(QLatin1String(entry.key), QCoreApplication::translate(TextContext, entry.source));
}

// Read from the settings store on every call, not from the document.
QString QRXConfig::GetLocale() const
{
    QRXSettings settings;
    return settings.GetOrbelLanguage();
}

// Returns false when the file cannot be opened, does not parse, or holds a control character; each
// failure is reported, and only success replaces the kept document.
bool QRXConfig::ReadDocument(const QString& path)
{
    const QString className = QLatin1String(metaObject()->className());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        report(QStringLiteral("%1:读取配置文件出错 %2").arg(className, file.errorString()));
        return false;
    }
    // Parsed aside, so that a broken document leaves the kept one intact.
    QDomDocument parsed;
    QString error;
    int line = 0;
    int column = 0;
    if (!BoundedXml::setContent(&parsed, &file, &error, &line, &column)) {
        report(QStringLiteral("%1:分析配置文件出错 行: %2 列: %3 %4")
                   .arg(className, QString::number(line), QString::number(column), error));
        file.close();
        return false;
    }
    file.close();
    // The whole tree under the root is checked; a rejection reports the line and column of the
    // element that owns the attribute, not of the attribute itself.
    const QDomAttr control = withControlCharacter(parsed.documentElement());
    if (!control.isNull()) {
        const QDomElement owner = control.ownerElement();
        report(QStringLiteral("%1:分析配置文件出错 行: %2 列: %3 %4")
                   .arg(className, QString::number(owner.lineNumber()), QString::number(owner.columnNumber()),
                        QStringLiteral("the attribute %1 holds a control character").arg(control.name())));
        return false;
    }
    *document = parsed;
    return true;
}

// Only direct children of the root are looked at, and names match case-sensitively; unknown names
// and non-element nodes, whose tag name is empty, are passed over. Two sections with the same name
// both run into the same struct, so the later one wins for each field it sets.
void QRXConfig::DispatchDocument()
{
    const QDomElement root = document->documentElement();
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement child = node.toElement();
        const QString tag = child.tagName();
        if (tag == QLatin1String("configurations")) {
            for (QDomNode n = child.firstChild(); !n.isNull(); n = n.nextSibling()) {
                const QDomElement e = n.toElement();
                const QString name = e.attribute(QStringLiteral("name"));
                if (name == QLatin1String("main"))
                    ParseMainConfig(e, mainConfig);
                else if (name == QLatin1String("toolbar"))
                    ParseToolBarConfig(e, toolBarConfig);
                else if (name == QLatin1String("bottombar"))
                    ParseBottomBarConfig(e, bottomBarConfig);
                else if (name == QLatin1String("titleBar"))
                    ParseTitleBarConfig(e, titleBarConfig);
                else if (name == QLatin1String("toolBox"))
                    ParseToolBoxConfig(e, toolBoxConfig);
                else if (name == QLatin1String("pager"))
                    ParsePagerConfig(e, pagerConfig);
                else if (name == QLatin1String("button")) {
                    // The button section holds one child per button type; onlyText and mix each
                    // fill their own struct, and any other type is passed over.
                    for (QDomNode b = e.firstChild(); !b.isNull(); b = b.nextSibling()) {
                        const QDomElement type = b.toElement();
                        const QString typeName = type.attribute(QStringLiteral("name"));
                        if (typeName == QLatin1String("onlyText"))
                            ParseButtonConfig(type, textButtonConfig);
                        else if (typeName == QLatin1String("mix"))
                            ParseButtonConfig(type, mixButtonConfig);
                    }
                } else if (name == QLatin1String("messagebox"))
                    ParseMessageBoxConfig(e, messageBoxConfig);
                else if (name == QLatin1String("tableMenu"))
                    ParseTableMenuConfig(e, tableMenuConfig);
                else if (name == QLatin1String("settingMenu"))
                    ParseSettingMenuConfig(e, settingMenuConfig);
                else if (name == QLatin1String("tabBar"))
                    ParseTabBarConfig(e, tabBarConfig);
                else if (name == QLatin1String("subfieldWidget"))
                    ParseSubfieldWidgetConfig(e, subfieldWidgetConfig);
            }
        } else if (tag == QLatin1String("widgets")) {
            // These list sections gather their entries with elementsByTagName, so entries nested
            // at any depth below the section are taken.
            ParseUsuallyFunctions(child, usuallyFunctionList);
        } else if (tag == QLatin1String("languages")) {
            ParseLanguages(child, languageList);
        } else if (tag == QLatin1String("orbelUseSites")) {
            ParseWebSites(child, webSiteList);
        } else if (tag == QLatin1String("orbelHotkeys")) {
            ParseHotkeys(child, hotkeyList);
        }
    }
}

// Decodes the stored UTF-8 on each call.
QString QRXConfig::GetStyleSheet() const
{
    return QString::fromUtf8(styleSheet);
}

// A template that cannot be opened leaves text empty, and the style sheet becomes empty.
void QRXConfig::BuildStyleSheet()
{
    QString text;
    QFile file{ QString::fromLatin1(StyleSheetTemplate) };
    if (file.open(QIODevice::ReadOnly)) {
        text = QString::fromUtf8(file.readAll());
        file.close();
    }
    styleSheet.clear();
    styleSheet = FillStyleSheet(text).toUtf8();
}

// Every occurrence of each placeholder is replaced; a placeholder not written exactly as below,
// spelling included, stays in the style sheet unchanged.
QString QRXConfig::FillStyleSheet(QString text) const
{
    // Each placeholder is a fixed declaration, replaced wherever it stands
    // (matched case-sensitively, as written).
    struct Step
    {
        const char* placeholder;
        QFont font;
        QColor color;
    };
    // Each placeholder takes the font and colour parsed for its own section; a section missing
    // from the document leaves its struct's values as they were.
    const Step steps[] = {
        { "orbel-reserve-set:orbel-reserve-set-value;", mainConfig.font, mainConfig.color },
        { "orbel-qrxbottombar-reserve-set:orbel-qrxbottombar-reserve-set-vlaue;",
          bottomBarConfig.font, bottomBarConfig.color },
        { "orbel-qrxtitlebar-reserve-set:orbel-qrxtitlebar-reserve-set-vlaue;",
          titleBarConfig.font, titleBarConfig.color },
        { "orbel-qrxtoolbar-reserve-set:orbel-qrxtoolbar-reserve-set-vlaue;",
          toolBarConfig.font, toolBarConfig.color },
        { "orbel-qrxpager-reserve-set:orbel-qrxpager-reserve-set-vlaue;",
          pagerConfig.font, pagerConfig.color },
        { "orbel-qrxtablemenu-reserve-set:orbel-qrxtablemenu-reserve-set-vlaue;",
          tableMenuConfig.font, tableMenuConfig.color },
        { "orbel-qrxsettingmenu-reserve-set:orbel-qrxsettingmenu-reserve-set-vlaue;",
          settingMenuConfig.font, settingMenuConfig.color },
    };
    for (const Step& step : steps) {
        text.replace(QLatin1String(step.placeholder), declaration(step.font, step.color), Qt::CaseSensitive);
    }
    return text;
}

// Searches every orbelMisc child of the root, and every misc element below it, at any depth. Keys
// compare case-insensitively, so "Mode" finds key="MODE". The first match inside one orbelMisc
// block wins, but a match in a later block replaces it, because the outer loop does not stop. No
// document or no match gives an empty string.
QString QRXConfig::GetMiscConfig(const QString& key) const
{
    QString result;
    if (!document)
        return result;
    const QDomElement root = document->documentElement();
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement child = node.toElement();
        if (child.tagName() != QLatin1String("orbelMisc"))
            continue;
        const QDomNodeList pairs = child.elementsByTagName(QStringLiteral("misc"));
        for (int i = 0; i < pairs.count(); ++i) {
            const QDomElement pair = pairs.at(i).toElement();
            if (pair.attribute(QStringLiteral("key")).compare(key, Qt::CaseInsensitive) == 0) {
                result = pair.attribute(QStringLiteral("value"));
                break;
            }
        }
    }
    return result;
}

// Splits "r,g,b" or "r,g,b,a"; alpha defaults to 255. Trace of "10,20,30": the loop takes 10 and
// 20, leaving p at 6 and n at 2, and the tail gives blue 30. A text without a comma, or one
// starting with a comma, never moves p, so the colour becomes opaque black. With five parts the
// tail is "4,5", which does not parse, so alpha becomes 0.
void QRXConfig::ParseColor(QString text, QColor& out)
{
    int component[4] = { 0, 0, 0, 255 };
    int p = 0;
    int n = 0;
    int c = text.indexOf(QLatin1Char(','));
    while (c > p && n < 3) {
        component[n] = text.mid(p, c - p).toInt(nullptr, 10);
        p = c + 1;
        c = text.indexOf(QLatin1Char(','), p);
        ++n;
    }
    if (p > 0)
        component[n] = text.mid(p).toInt(nullptr, 10);
    out.setRgb(component[0], component[1], component[2], component[3]);
}

// Family and weight are reset on every call to the document's font family and 50, Qt 5's normal
// weight. Every direct font child applies in order, so a later one overrides an earlier one. The
// pressed and disabled colours are read only when their pointers are given.
void QRXConfig::ParseFont(const QDomElement& element, QFont& font, QColor& color,
                          QColor* pressedColor, QColor* disabledColor)
{
    font.setFamily(fontFamily);
    font.setWeight(50);
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement child = node.toElement();
        if (child.tagName() != QLatin1String("font"))
            continue;
        if (hasValue(child, QStringLiteral("weight")))
            // Qt's weight scale; a value from a hand-edited copy stays on it.
            font.setWeight(qBound(0, intAttribute(child, QStringLiteral("weight")), 99));
        if (hasValue(child, QStringLiteral("size")))
            font.setPixelSize(intAttribute(child, QStringLiteral("size")));
        if (hasValue(child, QStringLiteral("color")))
            ParseColor(child.attribute(QStringLiteral("color")), color);
        if (pressedColor && hasValue(child, QStringLiteral("pressedColor")))
            ParseColor(child.attribute(QStringLiteral("pressedColor")), *pressedColor);
        if (disabledColor && hasValue(child, QStringLiteral("disabledColor")))
            ParseColor(child.attribute(QStringLiteral("disabledColor")), *disabledColor);
    }
}

// Attributes missing from the section set their fields to 0 rather than keeping an earlier value;
// the same holds for each Parse function below.
void QRXConfig::ParseMainConfig(const QDomElement& e, MainStruct& config)
{
    config.width = intAttribute(e, QStringLiteral("width"));
    config.height = intAttribute(e, QStringLiteral("height"));
    ParseFont(e, config.font, config.color);
}

void QRXConfig::ParseToolBarConfig(const QDomElement& e, ToolBarStruct& config)
{
    config.width = intAttribute(e, QStringLiteral("width"));
    config.height = intAttribute(e, QStringLiteral("height"));
    config.startPointx = intAttribute(e, QStringLiteral("startPointx"));
    config.widgetSpace = intAttribute(e, QStringLiteral("widgetSpace"));
    ParseFont(e, config.font, config.color);
}

void QRXConfig::ParseBottomBarConfig(const QDomElement& e, BottomBarStruct& config)
{
    config.width = intAttribute(e, QStringLiteral("width"));
    config.height = intAttribute(e, QStringLiteral("height"));
    config.splitNumber = intAttribute(e, QStringLiteral("splitNumber"));
    ParseFont(e, config.font, config.color);
}

void QRXConfig::ParseTitleBarConfig(const QDomElement& e, TitleBarStruct& config)
{
    config.width = intAttribute(e, QStringLiteral("width"));
    config.height = intAttribute(e, QStringLiteral("height"));
    config.startPointx = intAttribute(e, QStringLiteral("startPointx"));
    config.imageTextSpace = intAttribute(e, QStringLiteral("imageTextSpace"));
    ParseFont(e, config.font, config.color);
}

void QRXConfig::ParseToolBoxConfig(const QDomElement& e, ToolBoxStruct& config)
{
    config.width = intAttribute(e, QStringLiteral("width"));
    config.height = intAttribute(e, QStringLiteral("height"));
    config.marginVSpace = intAttribute(e, QStringLiteral("marginVSpace"));
    config.marginHSpace = intAttribute(e, QStringLiteral("marginHSpace"));
    config.moveStep = intAttribute(e, QStringLiteral("moveStep"));
    ParseFont(e, config.font, config.color);
}

void QRXConfig::ParsePagerConfig(const QDomElement& e, PagerStruct& config)
{
    config.width = intAttribute(e, QStringLiteral("width"));
    config.height = intAttribute(e, QStringLiteral("height"));
    config.startPointx = intAttribute(e, QStringLiteral("startPointx"));
    ParseFont(e, config.font, config.color);
}

void QRXConfig::ParseButtonConfig(const QDomElement& e, ButtonStruct& config)
{
    config.marginVSpace = intAttribute(e, QStringLiteral("marginVSpace"));
    config.marginHSpace = intAttribute(e, QStringLiteral("marginHSpace"));
    config.imageTextSpace = intAttribute(e, QStringLiteral("imageTextSpace"));
    config.width = intAttribute(e, QStringLiteral("width"));
    config.height = intAttribute(e, QStringLiteral("height"));
    ParseFont(e, config.font, config.color, &config.pressedColor, &config.disabledColor);
}

void QRXConfig::ParseMessageBoxConfig(const QDomElement& e, MessageBoxStruct& config)
{
    config.width = intAttribute(e, QStringLiteral("width"));
    config.height = intAttribute(e, QStringLiteral("height"));
    for (QDomNode node = e.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement child = node.toElement();
        // Only title children with a non-empty height change titleHeight; otherwise it keeps its
        // value.
        if (child.tagName() == QLatin1String("title") && hasValue(child, QStringLiteral("height")))
            config.titleHeight = intAttribute(child, QStringLiteral("height"));
    }
}

void QRXConfig::ParseTableMenuConfig(const QDomElement& e, TableMenuStruct& config)
{
    config.height = intAttribute(e, QStringLiteral("height"));
    config.iconWidth = intAttribute(e, QStringLiteral("iconWidth"));
    config.iconHeight = intAttribute(e, QStringLiteral("iconHeight"));
    ParseFont(e, config.font, config.color);
}

void QRXConfig::ParseSettingMenuConfig(const QDomElement& e, SettingMenuStruct& config)
{
    config.titleHeight = intAttribute(e, QStringLiteral("titleHeight"));
    config.itemHeight = intAttribute(e, QStringLiteral("itemHeight"));
    config.iconWidth = intAttribute(e, QStringLiteral("iconWidth"));
    config.iconTextSpace = intAttribute(e, QStringLiteral("iconTextSpace"));
    ParseFont(e, config.font, config.color, &config.pressedColor, &config.disabledColor);
}

// The tab bar and subfield sections take no font; their text follows the style sheet alone.
void QRXConfig::ParseTabBarConfig(const QDomElement& e, TabBarStruct& config)
{
    config.height = intAttribute(e, QStringLiteral("height"));
    config.paddingLeft = intAttribute(e, QStringLiteral("paddingLeft"));
    config.tabTextImageSpace = intAttribute(e, QStringLiteral("tabTextImageSpace"));
    config.maxTabWidth = intAttribute(e, QStringLiteral("maxTabWidth"));
}

void QRXConfig::ParseSubfieldWidgetConfig(const QDomElement& e, SubfieldWidgetStruct& config)
{
    config.leftWidth = intAttribute(e, QStringLiteral("leftWidth"));
    config.spaceWidth = intAttribute(e, QStringLiteral("spaceWidth"));
}

// visible is true for any non-zero number; "true" does not parse and gives false. arguments split
// on commas with empty parts dropped and no trimming, so "a,,b" gives [a, b] and "a, b" gives [a,
// " b"].
void QRXConfig::ParseUsuallyFunctions(const QDomElement& element, QList<UsuallyFunction>& list)
{
    const QDomNodeList entries = element.elementsByTagName(QStringLiteral("widget"));
    for (int i = 0; i < entries.count(); ++i) {
        const QDomElement e = entries.at(i).toElement();
        UsuallyFunction entry;
        entry.name = e.attribute(QStringLiteral("name"));
        entry.secondName = e.attribute(QStringLiteral("secondName"));
        entry.id = intAttribute(e, QStringLiteral("id"));
        entry.groupId = intAttribute(e, QStringLiteral("groupId"));
        entry.visible = intAttribute(e, QStringLiteral("visible")) != 0;
        const QString arguments = e.attribute(QStringLiteral("arguments"));
        if (!arguments.isEmpty())
            entry.arguments = arguments.split(QLatin1Char(','), Qt::SkipEmptyParts);
        list.append(entry);
    }
}

// A localeIdentifier that is not valid hex gives 0; the other fields are copied as strings, empty
// when absent.
void QRXConfig::ParseLanguages(const QDomElement& element, QList<LanguageStruct>& list)
{
    const QDomNodeList entries = element.elementsByTagName(QStringLiteral("language"));
    for (int i = 0; i < entries.count(); ++i) {
        const QDomElement e = entries.at(i).toElement();
        LanguageStruct entry;
        entry.code = e.attribute(QStringLiteral("code"));
        entry.locale = e.attribute(QStringLiteral("locale"));
        entry.localeIdentifier = hexAttribute(e, QStringLiteral("localeIdentifier"));
        entry.windowsLocale = e.attribute(QStringLiteral("windowsLocale"));
        entry.windowsLocaleName = e.attribute(QStringLiteral("windowsLocaleName"));
        entry.description = e.attribute(QStringLiteral("description"));
        list.append(entry);
    }
}

// Each orbelUseSite is appended in document order, duplicates included.
void QRXConfig::ParseWebSites(const QDomElement& element, QList<WebSiteStruct>& list)
{
    const QDomNodeList entries = element.elementsByTagName(QStringLiteral("orbelUseSite"));
    for (int i = 0; i < entries.count(); ++i) {
        const QDomElement e = entries.at(i).toElement();
        WebSiteStruct entry;
        entry.name = e.attribute(QStringLiteral("name"));
        entry.value = e.attribute(QStringLiteral("value"));
        entry.locale = e.attribute(QStringLiteral("locale"));
        entry.description = e.attribute(QStringLiteral("description"));
        list.append(entry);
    }
}

// Each orbelHotkey is appended in document order, with empty strings for missing attributes.
void QRXConfig::ParseHotkeys(const QDomElement& element, QList<HotkeyStruct>& list)
{
    const QDomNodeList entries = element.elementsByTagName(QStringLiteral("orbelHotkey"));
    for (int i = 0; i < entries.count(); ++i) {
        const QDomElement e = entries.at(i).toElement();
        HotkeyStruct entry;
        entry.value = e.attribute(QStringLiteral("value"));
        entry.description = e.attribute(QStringLiteral("description"));
        list.append(entry);
    }
}

// Takes effect for the next caller of GlobalRootPath; an empty path falls back to the
// application's directory.
void SetGlobalRootPath(const QString& path)
{
    QMutexLocker lock(&g_pathLock);
    g_rootPath = path;
}

// Read by LoadConfigFile, so it must be set before the first Instance call, or before a reload, to
// change which document is read.
void SetGlobalConfigPath(const QString& path)
{
    QMutexLocker lock(&g_pathLock);
    g_configPath = path;
}

// The lock is released before applicationDirPath is called, so that call never runs under
// g_pathLock.
QString GlobalRootPath()
{
    {
        QMutexLocker lock(&g_pathLock);
        if (!g_rootPath.isEmpty())
            return g_rootPath;
    }
    return QCoreApplication::applicationDirPath();
}

// Empty means no path was set, and LoadConfigFile then reads only the embedded document.
QString GlobalConfigPath()
{
    QMutexLocker lock(&g_pathLock);
    return g_configPath;
}
