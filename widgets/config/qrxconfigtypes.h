#ifndef QRXCONFIGTYPES_H
#define QRXCONFIGTYPES_H

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

// Look records and list entries read from "rxsetting.xml". Plain values,
// handed out as copies. Integers no element sets are 0, like an absent
// attribute; fonts start as the toolkit's default font, colours invalid.

struct MainStruct
{
    int width = 0;
    int height = 0;
    QFont font;
    QColor color;
};

struct ToolBarStruct
{
    int width = 0;
    int height = 0;
    QFont font;
    QColor color;
    int startPointx = 0;
    int widgetSpace = 0;
};

struct BottomBarStruct
{
    int width = 0;
    int height = 0;
    QFont font;
    QColor color;
    int splitNumber = 0;
};

struct TitleBarStruct
{
    int width = 0;
    int height = 0;
    QFont font;
    QColor color;
    int startPointx = 0;
    int imageTextSpace = 0;
};

struct ToolBoxStruct
{
    int width = 0;
    int height = 0;
    QFont font;
    QColor color;
    int marginVSpace = 0;
    int marginHSpace = 0;
    int moveStep = 0;
};

struct PagerStruct
{
    int width = 0;
    int height = 0;
    QFont font;
    QColor color;
    int startPointx = 0;
};

struct ButtonStruct
{
    QFont font;
    QColor color;
    QColor pressedColor;
    QColor disabledColor;
    int marginVSpace = 0;
    int marginHSpace = 0;
    int imageTextSpace = 0;
    int width = 0;
    int height = 0;
};

struct MessageBoxStruct
{
    int width = 0;
    int height = 0;
    int titleHeight = 0;
};

struct TableMenuStruct
{
    QFont font;
    QColor color;
    int height = 0;
    int iconWidth = 0;
    int iconHeight = 0;
};

struct SettingMenuStruct
{
    QFont font;
    QColor color;
    QColor pressedColor;
    QColor disabledColor;
    int titleHeight = 0;
    int itemHeight = 0;
    int iconWidth = 0;
    int iconTextSpace = 0;
};

struct SubfieldWidgetStruct
{
    int leftWidth = 0;
    int spaceWidth = 0;
};

struct TabBarStruct
{
    int height = 0;
    int paddingLeft = 0;
    int tabTextImageSpace = 0;
    int maxTabWidth = 0; // 0: a tab is as wide as its content
};

// One module button of the tool bar.
struct UsuallyFunction
{
    QString name;
    QString secondName; // tells two buttons of one module apart
    int id = 0;
    int groupId = 0;
    bool visible = false;
    QStringList arguments;
};

struct LanguageStruct
{
    QString code;              // "cn"
    QString locale;            // "zh_CN"
    ushort localeIdentifier = 0; // Windows LCID, 0x0804
    QString windowsLocale;     // C-runtime name, "Chinese_China"
    QString windowsLocaleName; // "zh-CN"
    QString description;       // the language's own name
};

// One host of the platform; name is also the settings key that keeps it.
struct WebSiteStruct
{
    QString name;
    QString value; // host, optionally ":port"
    QString locale;
    QString description;
};

struct HotkeyStruct
{
    QString value; // module name
    QString description;
};

#endif
