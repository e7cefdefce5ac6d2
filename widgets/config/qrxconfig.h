#ifndef QRXCONFIG_H
#define QRXCONFIG_H

#include "qrxconfigtypes.h"
#include "rxglobal.h"

#include <QByteArray>
#include <QMap>
#include <QObject>

class QDomDocument;
class QDomElement;
class QTranslator;

// The library's configuration: look records and lists of "rxsetting.xml"
// (embedded, or from the configuration path on disk) and the style sheet
// built from ":/css/rxwidgets.css". One lazily created object per process,
// deleted when the library unloads. Exported for the tests only.
class RXWIDGETS_TEST_EXPORT QRXConfig : public QObject
{
    Q_OBJECT
public:
    static QRXConfig* Instance();

    // Reads the document again. A document on disk that cannot be read or
    // parsed is reported and the embedded one is read in its place.
    void LoadConfigFile();

    QString GetFontFamily() const { return fontFamily; }
    MainStruct GetMainConfig() const { return mainConfig; }
    ToolBarStruct GetToolBarConfig() const { return toolBarConfig; }
    BottomBarStruct GetBottomBarConfig() const { return bottomBarConfig; }
    TitleBarStruct GetTitleBarConfig() const { return titleBarConfig; }
    ToolBoxStruct GetToolBoxConfig() const { return toolBoxConfig; }
    PagerStruct GetPagerConfig() const { return pagerConfig; }
    ButtonStruct GetMixButtonConfig() const { return mixButtonConfig; }
    ButtonStruct GetTextButtonConfig() const { return textButtonConfig; }
    MessageBoxStruct GetMessageBoxConfig() const { return messageBoxConfig; }
    TableMenuStruct GetTableMenuConfig() const { return tableMenuConfig; }
    SettingMenuStruct GetSettingMenuConfig() const { return settingMenuConfig; }
    TabBarStruct GetTabBarConfig() const { return tabBarConfig; }
    SubfieldWidgetStruct GetSubfieldWidgetConfig() const { return subfieldWidgetConfig; }
    QList<UsuallyFunction> GetUsuallyFunctionList() const { return usuallyFunctionList; }
    QList<LanguageStruct> GetLanguageList() const { return languageList; }
    QList<WebSiteStruct> GetWebSiteList() const { return webSiteList; }
    QList<HotkeyStruct> GetHotkeyList() const { return hotkeyList; }
    // The list itself: language loading adds and removes the translators
    // it installs; this object owns them.
    QList<QTranslator*>& GetTranslatorList() { return translatorList; }
    QString GetOperationText(const QString& key) const { return operationTextMap.value(key); }
    QString GetModuleText(const QString& name) const { return moduleTextMap.value(name); }
    // (Re)build the text maps in the current language: every key of the
    // library's vocabulary, translated in the context "public".
    void LoadOperationTextMap();
    void LoadModuleTextMap();
    // The user-interface locale code as stored in the settings store, read
    // afresh: "zh_CN" when the store cannot be opened.
    QString GetLocale() const;
    // True when the last load read a document (the lists are real).
    bool IsLoaded() const { return loaded; }
    QString GetStyleSheet() const;

    // Value of the first "misc" pair with this key (case-insensitive) in the
    // last "orbelMisc" element that has one; empty when none has.
    QString GetMiscConfig(const QString& key) const;

    // "r,g,b[,a]" in decimal; alpha 255 when not given.
    static void ParseColor(QString text, QColor& out);

    // The seven placeholder rules of a style-sheet template, filled with
    // the fonts and colours of the current records.
    QString FillStyleSheet(QString text) const;

    class Cleaner
    {
    public:
        ~Cleaner();
    };

private:
    QRXConfig();
    ~QRXConfig() override;
    Q_DISABLE_COPY(QRXConfig)

    bool ReadDocument(const QString& path);
    void DispatchDocument();
    void BuildStyleSheet();

    void ParseMainConfig(const QDomElement& element, MainStruct& config);
    void ParseToolBarConfig(const QDomElement& element, ToolBarStruct& config);
    void ParseBottomBarConfig(const QDomElement& element, BottomBarStruct& config);
    void ParseTitleBarConfig(const QDomElement& element, TitleBarStruct& config);
    void ParseToolBoxConfig(const QDomElement& element, ToolBoxStruct& config);
    void ParsePagerConfig(const QDomElement& element, PagerStruct& config);
    void ParseButtonConfig(const QDomElement& element, ButtonStruct& config);
    void ParseMessageBoxConfig(const QDomElement& element, MessageBoxStruct& config);
    void ParseTableMenuConfig(const QDomElement& element, TableMenuStruct& config);
    void ParseSettingMenuConfig(const QDomElement& element, SettingMenuStruct& config);
    void ParseTabBarConfig(const QDomElement& element, TabBarStruct& config);
    void ParseSubfieldWidgetConfig(const QDomElement& element, SubfieldWidgetStruct& config);
    void ParseUsuallyFunctions(const QDomElement& element, QList<UsuallyFunction>& list);
    void ParseLanguages(const QDomElement& element, QList<LanguageStruct>& list);
    void ParseWebSites(const QDomElement& element, QList<WebSiteStruct>& list);
    void ParseHotkeys(const QDomElement& element, QList<HotkeyStruct>& list);

    // Family and weight 50, then every direct "font" child in turn.
    void ParseFont(const QDomElement& element, QFont& font, QColor& color,
                   QColor* pressedColor = nullptr, QColor* disabledColor = nullptr);

    QDomDocument* document;
    QString fontFamily;
    MainStruct mainConfig;
    ToolBarStruct toolBarConfig;
    BottomBarStruct bottomBarConfig;
    TitleBarStruct titleBarConfig;
    ToolBoxStruct toolBoxConfig;
    PagerStruct pagerConfig;
    ButtonStruct mixButtonConfig;
    ButtonStruct textButtonConfig;
    MessageBoxStruct messageBoxConfig;
    TableMenuStruct tableMenuConfig;
    SettingMenuStruct settingMenuConfig;
    SubfieldWidgetStruct subfieldWidgetConfig;
    QList<UsuallyFunction> usuallyFunctionList;
    QList<LanguageStruct> languageList;
    QList<WebSiteStruct> webSiteList;
    QList<QTranslator*> translatorList;
    QMap<QString, QString> operationTextMap;
    QMap<QString, QString> moduleTextMap;
    QList<HotkeyStruct> hotkeyList;
    TabBarStruct tabBarConfig;
    QByteArray styleSheet;
    bool loaded;
};

// Library-wide paths. The root path locates the log file, translations and
// module programs; the configuration path, when set, the "rxsetting.xml" on
// disk. Both are set together by QRXGlobalConfig::SetSystemRootPath.
RXWIDGETS_TEST_EXPORT void SetGlobalRootPath(const QString& path);
RXWIDGETS_TEST_EXPORT void SetGlobalConfigPath(const QString& path);
// The root path, or the application's directory while none is set.
RXWIDGETS_TEST_EXPORT QString GlobalRootPath();
RXWIDGETS_TEST_EXPORT QString GlobalConfigPath();

#endif
