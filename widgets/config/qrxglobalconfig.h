#ifndef QRXGLOBALCONFIG_H
#define QRXGLOBALCONFIG_H

#include "qrxconfigtypes.h"
#include "rxglobal.h"

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

class QMessageLogContext;

// Static configuration facade of the library: the configured look, the
// lists of the configuration document, paths, a log-file message handler
// and version files. Keeps no state of its own.
class RXWIDGETS_EXPORT QRXGlobalConfig : public QObject
{
    Q_OBJECT
public:
    QRXGlobalConfig();
    virtual ~QRXGlobalConfig();

    static QFont GlobalFont();
    static QSize MainSize();
    static QSize MixButtonSize();
    static QSize TextButtonSize();
    static QSize TitleBarSize();
    static QSize ToolBoxSize();
    static QSize PagerSize();

    static QList<LanguageStruct> GetLauguageList();
    static QList<WebSiteStruct> GetWebSiteList();
    static QList<UsuallyFunction> GetUsuallyFunctionList();
    static QList<HotkeyStruct> GetHotkeyList();
    static QString GetMiscConfig(const QString& key);

    // Reads the configuration document again.
    static void ReloadData();
    // The root path, or the application's directory while none is set.
    static QString GetRootPath();
    // The application's directory less its last 1 or 2 components (other
    // levels remove nothing), stored as root and configuration path: the
    // next load reads "rxsetting.xml" from there.
    static QString SetSystemRootPath(int levels);

    // Appends critical and fatal messages to "debuglog.txt" in the root
    // path, each as a UTF-8 byte-order mark, the text and a line feed.
    static void DebugMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    // The same for 8-bit text in the locale's encoding.
    static void DebugMessageHandler(QtMsgType type, const char* message);

    // Group "Version", keys "Version" and "BuildDate" of an INI file; empty
    // texts for whatever is missing.
    static void AnalysisVersionFile(const QString& file, QString& version, QString& buildDate);
    // The library's own version, from ":/version.ini".
    static void GetFreamworkVersion(QString& version, QString& buildDate);

    // Joins two parts of a Windows path with one "\"; every "/" becomes "\".
    static QString CombinePath(QString first, QString second);
};

#endif
