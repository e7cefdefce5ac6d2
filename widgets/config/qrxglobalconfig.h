#ifndef QRXGLOBALCONFIG_H
#define QRXGLOBALCONFIG_H

#include "qrxbutton.h"
#include "qrxconfigtypes.h"
#include "rxglobal.h"

#include <QIcon>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QSize>
#include <QString>

class QApplication;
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

    // Languages. The locale code is the settings store's "OrbelLanguage",
    // read afresh at every call ("zh_CN" when the store cannot be opened);
    // the other identifiers come from its entry in the language table.
    static QString GetLocale();
    // Short code ("cn", "en", "jp"); without an entry "cn" on a
    // Simplified-Chinese system, else "en".
    static QString GetLocaleCode();
    static QString GetWindowsLocale();
    static QString GetWindowsLocaleName();
    static QLocale GetLocaleEx();
    // Stores the code; translators stay until LoadLanguage. The second
    // argument is neither read nor written.
    static bool ChangeLocale(const QString& locale, QString& reserved);
    // "<root>\langs\<name>_<locale>.qm"; empty for a locale code that is no
    // plain name (it would leave the folder).
    static QString LocaleFilePath(const QString& name);
    // Installs the toolkit's, the library's and the module's translators of
    // the current language and rebuilds the text maps. With an application
    // it adds a set; without, it replaces the set installed before.
    static void LoadLanguage(QApplication& application);
    static void LoadLanguage();

    // Operation and module texts in the current language; empty for a key
    // outside the library's vocabulary.
    static QString GetOperationText(const QString& key);
    static QString GetModuleText(const QString& name);
    static void RetranslateOperationTextMap();

    // Button images ":/images/<key>[_pressed|_disabled].png"; any other
    // state gives an empty icon. Nothing is checked: an unknown key gives an
    // icon that draws nothing.
    static QIcon GetOperationIcon(const QString& key, QRXButton::ButtonState state);
    static QIcon GetModuleTitleIcon(const QString& name);
    // ":/images/<name>[_<second>]_toolbar[_pressed|_disabled].png".
    static QIcon GetModuleToolbarIcon(const QString& name, QRXButton::ButtonState state,
                                      const QString& secondName = QString());
    // Gives the button the three images and, when it has none, an object
    // name ("<name>[_<second>]", or the key).
    static void SetModuleButton(const QString& name, QRXButton* button, const QString& secondName = QString());
    static void SetOperationButton(const QString& key, QRXButton* button);

    // Time texts. A time value is seconds since 1970 (UTC), formatted as
    // local time with a C-runtime strftime pattern ("%#x") under the C-runtime
    // locale of the current language; empty when nothing was produced.
    static QString LocaleTimeStringFormat(qint64 time, const QString& format);
    // The Windows time picture of the current language as a Qt time format,
    // for the long and the short format alike; empty for other types.
    static QString CurrentLocaleTimeFormat(QLocale::FormatType type);
    // Windows locale identifier of the current language; 0 without an entry.
    static quint16 CurrentLocaleIdentifier();
    // Windows locale information of the current language; empty on failure.
    static QString GetWinLocaleInfo(quint32 type);
    // "tt h:mm:ss" -> "AP h:mm:ss".
    static QString WinToQtTimeFormat(const QString& picture);

    // The user's message for a failed web-service call: the SOAP runtime's
    // fault text, or "custom " and the result code a service returned.
    static QString WebServiceAccessErrorTransform(const QString& error);
    // Shows that message in an information box titled with the module's text.
    static void WebServiceAccessErrorPrompt(const QString& moduleName, const QString& error);
};

#endif
