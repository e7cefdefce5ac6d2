/*
 * Gives the library's widgets one static entry point to the shared configuration. Look sizes,
 * lists and text lookups are forwarded to the QRXConfig object, and path, logging, language and
 * time-format helpers are added on top. Language state lives in two places that must agree: the
 * locale code in the settings store, read afresh on each GetLocale call, and the translator list
 * owned by QRXConfig, which LoadLanguage empties and refills. After the translators change, the
 * operation and module text maps are rebuilt so lookups return the new language. Icons are
 * resource paths under ":/images/", built from a name and a button state.
 */
#include "qrxglobalconfig.h"
#include "qrxnativewindowhelper.h"
#include "qrxswitchhelper.h"

#include "qrxconfig.h"
#include "qrxsettings.h"
#include "localetimetext.h"
#include "qrxmessagebox.h"
#include "winlocaleinfo.h"
#include "winpath.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextCodec>
#include <QTextStream>
#include <QTranslator>

#include <dlfcn.h>

// Installed, the translations lie at this path from the library's folder.
#ifndef RX_LANGS_FROM_LIBRARY
#define RX_LANGS_FROM_LIBRARY "../share/RXWidgets/langs"
#endif

namespace {

bool isChineseSimplified()
{
    return QRXNativeWindowHelper::Instance()->IsChineseSimplified();
}

QString currentModuleName()
{
    return QRXSwitchHelper::Instance()->GetCurrentModuleName();
}

// A locale code becomes part of a file name: one that could name another
// folder (separators, a drive) or hold control characters is refused.
bool isPlainLocaleCode(const QString& code)
{
    // An empty code passes, since the loop finds nothing to refuse; "en_US" passes, while "x/y" or
    // "C:x" fails.
    for (const QChar c : code) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// The language-table entry of the stored locale code; false without one.
bool currentLanguage(LanguageStruct* entry)
{
    // The match on the locale field is exact and case-sensitive, and the first matching entry
    // wins; on false, *entry keeps whatever the caller put there.
    const QString locale = QRXGlobalConfig::GetLocale();
    const QList<LanguageStruct> languages = QRXConfig::Instance()->GetLanguageList();
    for (const LanguageStruct& language : languages) {
        if (language.locale == locale) {
            *entry = language;
            return true;
        }
    }
    return false;
}

// The installed library's translations (<prefix>/share/RXWidgets/langs),
// found from the library's own file, so an install moved with --prefix
// finds them too; empty in the build tree.
QString installedLangsFolder()
{
    // This static byte lies inside the library, so dladdr reports the library's file rather than
    // the executable's.
    static const char inLibrary = 0;
    Dl_info info;
    if (!dladdr(&inLibrary, &info) || !info.dli_fname)
        return QString();
    // Example: a library at "/usr/lib/libx.so" gives "/usr/lib/../share/RXWidgets/langs", which is
    // cleaned to "/usr/share/RXWidgets/langs"; a folder that does not exist yields an empty
    // string.
    const QString folder = QDir::cleanPath(QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath()
                                           + QLatin1Char('/') + QLatin1String(RX_LANGS_FROM_LIBRARY));
    return QFileInfo(folder).isDir() ? folder : QString();
}

// The library's translation of a locale from its installed folder.
bool loadInstalledTranslation(QTranslator* translator, const QString& locale)
{
    const QString folder = installedLangsFolder();
    // Short-circuit order finds the folder first and checks the locale code before any file is
    // touched; load then looks for "orbel_<locale>.qm" inside that folder.
    return !folder.isEmpty() && isPlainLocaleCode(locale)
           && translator->load(QStringLiteral("orbel_") + locale + QStringLiteral(".qm"), folder);
}

// Installs a translator that loaded a file and lists it for removal.
void installLoaded(QTranslator* translator)
{
    // The translator is installed first and then listed; this list is what LoadLanguage() later
    // removes and deletes.
    QCoreApplication::installTranslator(translator);
    QRXConfig::Instance()->GetTranslatorList().append(translator);
}

QString imagePath(const QString& base, const char* suffix)
{
    return QStringLiteral(":/images/") + base + QLatin1String(suffix);
}

} // namespace

QRXGlobalConfig::QRXGlobalConfig()
    : QObject(nullptr)
{
}

QRXGlobalConfig::~QRXGlobalConfig() = default;

QFont QRXGlobalConfig::GlobalFont()
{
    return QRXConfig::Instance()->GetMainConfig().font;
}

QSize QRXGlobalConfig::MainSize()
{
    const MainStruct config = QRXConfig::Instance()->GetMainConfig();
    // A dimension that no document element sets is 0, the record's default, so callers can get a
    // zero size.
    return QSize(config.width, config.height);
}

QSize QRXGlobalConfig::MixButtonSize()
{
    const ButtonStruct config = QRXConfig::Instance()->GetMixButtonConfig();
    return QSize(config.width, config.height);
}

QSize QRXGlobalConfig::TextButtonSize()
{
    const ButtonStruct config = QRXConfig::Instance()->GetTextButtonConfig();
    return QSize(config.width, config.height);
}

QSize QRXGlobalConfig::TitleBarSize()
{
    const TitleBarStruct config = QRXConfig::Instance()->GetTitleBarConfig();
    return QSize(config.width, config.height);
}

QSize QRXGlobalConfig::ToolBoxSize()
{
    const ToolBoxStruct config = QRXConfig::Instance()->GetToolBoxConfig();
    return QSize(config.width, config.height);
}

QSize QRXGlobalConfig::PagerSize()
{
    const PagerStruct config = QRXConfig::Instance()->GetPagerConfig();
    return QSize(config.width, config.height);
}

QList<LanguageStruct> QRXGlobalConfig::GetLauguageList()
{
    return QRXConfig::Instance()->GetLanguageList();
}

QList<WebSiteStruct> QRXGlobalConfig::GetWebSiteList()
{
    return QRXConfig::Instance()->GetWebSiteList();
}

QList<UsuallyFunction> QRXGlobalConfig::GetUsuallyFunctionList()
{
    return QRXConfig::Instance()->GetUsuallyFunctionList();
}

QList<HotkeyStruct> QRXGlobalConfig::GetHotkeyList()
{
    return QRXConfig::Instance()->GetHotkeyList();
}

QString QRXGlobalConfig::GetMiscConfig(const QString& key)
{
    return QRXConfig::Instance()->GetMiscConfig(key);
}

void QRXGlobalConfig::ReloadData()
{
    QRXConfig::Instance()->LoadConfigFile();
}

QString QRXGlobalConfig::GetRootPath()
{
    // The configuration object is created, if it does not exist yet, before the path is read.
    QRXConfig::Instance();
    return GlobalRootPath();
}

QString QRXGlobalConfig::SetSystemRootPath(int levels)
{
    QString path = QCoreApplication::applicationDirPath();
    // Only levels 1 or 2 strip anything; 0, 3 or a negative value keeps the application directory.
    // Each pass cuts at the last backslash, or else at the last slash. Example: "/opt/app/bin"
    // with levels 2 becomes "/opt".
    while (levels >= 1 && levels <= 2) {
        int cut = path.lastIndexOf(QLatin1Char('\\'));
        if (cut < 0)
            cut = path.lastIndexOf(QLatin1Char('/'));
        if (cut >= 0)
            path.truncate(cut);
        --levels;
    }
    // Both paths get the same value, so an "rxsetting.xml" on disk is looked for in the root
    // folder.
    SetGlobalRootPath(path);
    SetGlobalConfigPath(path);
    return path;
}

void QRXGlobalConfig::DebugMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Only critical and fatal messages are written; all other types are dropped silently.
    if (type != QtCriticalMsg && type != QtFatalMsg)
        return;
    // The log file is "debuglog.txt" in the root folder; if it cannot be opened, the message is
    // lost.
    const QString path = WinPath::toNative(CombinePath(GlobalRootPath(), QStringLiteral("debuglog.txt")));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream.setGenerateByteOrderMark(true);
    stream << message << '\n';
    stream.flush();
    file.close();
}

void QRXGlobalConfig::DebugMessageHandler(QtMsgType type, const char* message)
{
    // The char* form decodes the text with the local 8-bit encoding and passes an empty context to
    // the main handler.
    DebugMessageHandler(type, QMessageLogContext(), QString::fromLocal8Bit(message));
}

void QRXGlobalConfig::AnalysisVersionFile(const QString& file, QString& version, QString& buildDate)
{
    // If the file or the "Version" group is missing, both outputs become empty strings, because
    // QSettings then returns invalid values.
    QSettings settings(WinPath::toNative(file), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Version"));
    version = settings.value(QStringLiteral("Version")).toString();
    buildDate = settings.value(QStringLiteral("BuildDate")).toString();
    settings.endGroup();
}

void QRXGlobalConfig::GetFreamworkVersion(QString& version, QString& buildDate)
{
    AnalysisVersionFile(QStringLiteral(":/version.ini"), version, buildDate);
}

QString QRXGlobalConfig::CombinePath(QString first, QString second)
{
    // Only one separator is trimmed at each end. Example: "C:/root/" and "/langs/x.qm" join to
    // "C:\root\langs\x.qm"; every slash in the result becomes a backslash.
    if (first.endsWith(QLatin1Char('/')) || first.endsWith(QLatin1Char('\\')))
        first.chop(1);
    if (second.startsWith(QLatin1Char('/')) || second.startsWith(QLatin1Char('\\')))
        second.remove(0, 1);
    QString joined = first + QLatin1Char('\\') + second;
    joined.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return joined;
}

QString QRXGlobalConfig::GetLocale()
{
    return QRXConfig::Instance()->GetLocale();
}

QString QRXGlobalConfig::GetLocaleCode()
{
    LanguageStruct entry;
    // If the stored locale has no table entry, the code falls back to "cn" or "en", depending on
    // the native simplified-Chinese check.
    if (currentLanguage(&entry))
        return entry.code;
    return isChineseSimplified() ? QStringLiteral("cn") : QStringLiteral("en");
}

QString QRXGlobalConfig::GetWindowsLocale()
{
    LanguageStruct entry;
    return currentLanguage(&entry) ? entry.windowsLocale : QString();
}

QString QRXGlobalConfig::GetWindowsLocaleName()
{
    LanguageStruct entry;
    return currentLanguage(&entry) ? entry.windowsLocaleName : QString();
}

QLocale QRXGlobalConfig::GetLocaleEx()
{
    return QLocale(GetLocale());
}

bool QRXGlobalConfig::ChangeLocale(const QString& locale, QString&)
{
    // This only stores the code. Translators change on the next LoadLanguage() call, which reads
    // the stored locale afresh.
    QRXSettings settings;
    return settings.SetOrbelLanguage(locale);
}

QString QRXGlobalConfig::LocaleFilePath(const QString& name)
{
    const QString locale = GetLocale();
    // A code that is not plain gives an empty path, which the load lambda in LoadLanguage rejects,
    // so no file is read.
    if (!isPlainLocaleCode(locale)) {
        qCritical().noquote() << QStringLiteral("language: locale code \"%1\" is no plain name; no translation file")
                                     .arg(locale);
        return QString();
    }
    // Example: root "/opt/app", name "orbel" and locale "de_DE" give
    // "\opt\app\langs\orbel_de_DE.qm".
    return CombinePath(GetRootPath(), QStringLiteral("\\langs\\") + name + QLatin1Char('_') + locale
                                          + QStringLiteral(".qm"));
}

void QRXGlobalConfig::LoadLanguage(QApplication&)
{
    // Translators are process-wide; the application only receives them.
    auto loadFile = [](QTranslator* translator, const QString& windowsPath) {
        // An empty path fails at once, without calling load on the translator.
        return !windowsPath.isEmpty() && translator->load(WinPath::toNative(windowsPath));
    };

    // Toolkit.
    if (GetLocale().compare(QLatin1String("en"), Qt::CaseInsensitive) != 0) {
        QTranslator* translator = new QTranslator;
        if (loadFile(translator, LocaleFilePath(QStringLiteral("qt"))))
            installLoaded(translator);
        else
            delete translator;
    }

    // Library: from <root>\langs, else from where the library is installed.
    {
        QTranslator* translator = new QTranslator;
        // Lookup order is "<root>\langs\orbel_<locale>.qm", then the installed folder. When
        // neither loads and the system is not simplified Chinese, the English file is tried in the
        // same two places. A translator that loaded nothing is deleted and never installed.
        bool loaded = loadFile(translator, LocaleFilePath(QStringLiteral("orbel")))
                      || loadInstalledTranslation(translator, GetLocale());
        if (!loaded && !isChineseSimplified())
            loaded = loadFile(translator, CombinePath(GetRootPath(), QStringLiteral("\\langs\\orbel_en.qm")))
                     || loadInstalledTranslation(translator, QStringLiteral("en"));
        if (loaded)
            installLoaded(translator);
        else
            delete translator;
    }

    // Module program, from its own resources.
    {
        const QString module = currentModuleName();
        const QString locale = GetLocale();
        const QString directory = QStringLiteral(":/languages");
        QTranslator* translator = new QTranslator;
        // Module translations come from the resource folder ":/languages", with file names of the
        // form "<module>_<locale>.qm".
        bool loaded = isPlainLocaleCode(locale)
                      && translator->load(module + QLatin1Char('_') + locale + QStringLiteral(".qm"), directory);
        if (!loaded && !isChineseSimplified())
            loaded = translator->load(module + QStringLiteral("_en.qm"), directory);
        if (loaded)
            installLoaded(translator);
        else
            delete translator;
    }

    // The text maps are rebuilt last, so their lookups see the translators that were just
    // installed.
    RetranslateOperationTextMap();
    QRXConfig::Instance()->LoadModuleTextMap();
}

void QRXGlobalConfig::LoadLanguage()
{
    QList<QTranslator*>& list = QRXConfig::Instance()->GetTranslatorList();
    // The loop runs over a copy because the owned list is cleared afterwards; null entries are
    // skipped.
    const QList<QTranslator*> installed = list;
    for (QTranslator* translator : installed) {
        if (!translator)
            continue;
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    list.clear();
    // Without a QApplication, such as in a console process, the old translators stay removed and
    // no new ones are loaded.
    if (QApplication* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        LoadLanguage(*application);
}

QString QRXGlobalConfig::GetOperationText(const QString& key)
{
    return QRXConfig::Instance()->GetOperationText(key);
}

QString QRXGlobalConfig::GetModuleText(const QString& name)
{
    return QRXConfig::Instance()->GetModuleText(name);
}

void QRXGlobalConfig::RetranslateOperationTextMap()
{
    QRXConfig::Instance()->LoadOperationTextMap();
}

QIcon QRXGlobalConfig::GetOperationIcon(const QString& key, QRXButton::ButtonState state)
{
    // Example: key "save" with Pressed gives ":/images/save_pressed.png".
    switch (state) {
    case QRXButton::Normal:
        return QIcon(imagePath(key, ".png"));
    case QRXButton::Pressed:
        return QIcon(imagePath(key, "_pressed.png"));
    case QRXButton::Disabled:
        return QIcon(imagePath(key, "_disabled.png"));
    }
    return QIcon();
}

QIcon QRXGlobalConfig::GetModuleTitleIcon(const QString& name)
{
    return QIcon(imagePath(name, "_title.png"));
}

QIcon QRXGlobalConfig::GetModuleToolbarIcon(const QString& name, QRXButton::ButtonState state,
                                             const QString& secondName)
{
    // Example: name "mail" with secondName "out" and Disabled gives
    // ":/images/mail_out_toolbar_disabled.png".
    const QString base = secondName.isEmpty() ? name : name + QLatin1Char('_') + secondName;
    switch (state) {
    case QRXButton::Normal:
        return QIcon(imagePath(base, "_toolbar.png"));
    case QRXButton::Pressed:
        return QIcon(imagePath(base, "_toolbar_pressed.png"));
    case QRXButton::Disabled:
        return QIcon(imagePath(base, "_toolbar_disabled.png"));
    }
    return QIcon();
}

void QRXGlobalConfig::SetModuleButton(const QString& name, QRXButton* button, const QString& secondName)
{
    button->SetNormalImage(GetModuleToolbarIcon(name, QRXButton::Normal, secondName));
    button->SetPressedImage(GetModuleToolbarIcon(name, QRXButton::Pressed, secondName));
    button->SetDisabledImage(GetModuleToolbarIcon(name, QRXButton::Disabled, secondName));
    // An object name the caller already set is kept; otherwise the button gets the same base name
    // as its icons.
    if (button->objectName().isEmpty())
        button->setObjectName(secondName.isEmpty() ? name : name + QLatin1Char('_') + secondName);
}

void QRXGlobalConfig::SetOperationButton(const QString& key, QRXButton* button)
{
    button->SetNormalImage(GetOperationIcon(key, QRXButton::Normal));
    button->SetPressedImage(GetOperationIcon(key, QRXButton::Pressed));
    button->SetDisabledImage(GetOperationIcon(key, QRXButton::Disabled));
    if (button->objectName().isEmpty())
        button->setObjectName(key);
}

quint16 QRXGlobalConfig::CurrentLocaleIdentifier()
{
    LanguageStruct entry;
    // The result is 0 when the stored locale has no table entry, and GetWinLocaleInfo passes that
    // 0 on unchanged.
    return currentLanguage(&entry) ? entry.localeIdentifier : 0;
}

QString QRXGlobalConfig::GetWinLocaleInfo(quint32 type)
{
    return WinLocaleInfo::get(CurrentLocaleIdentifier(), type);
}

QString QRXGlobalConfig::LocaleTimeStringFormat(qint64 time, const QString& format)
{
    return LocaleTimeText::format(time, format, GetWindowsLocale());
}

QString QRXGlobalConfig::CurrentLocaleTimeFormat(QLocale::FormatType type)
{
    // Long and short formats both return the same picture, the locale's time format; any other
    // type returns an empty string.
    if (type != QLocale::LongFormat && type != QLocale::ShortFormat)
        return QString();
    const QString picture = GetWinLocaleInfo(WinLocaleInfo::TimeFormat);
    return picture.isEmpty() ? QString() : WinToQtTimeFormat(picture);
}

QString QRXGlobalConfig::WinToQtTimeFormat(const QString& picture)
{
    // Each run of one letter is measured and copied, with year, era and am/pm runs remapped.
    // Example: "h:mm:ss tt" becomes "h:mm:ss AP".
    const QChar quote(QLatin1Char('\''));
    QString out;
    int i = 0;
    const int size = picture.size();
    while (i < size) {
        const QChar c = picture.at(i);
        if (c == quote) {
            // A quoted literal; two quotes inside it stand for one.
            QString literal;
            // Two quotes at the start of a literal stand for one quote character, which is emitted
            // as Qt's "''".
            ++i;
            if (i < size && picture.at(i) == quote) {
                ++i;
                literal = quote;
            } else {
                while (i < size) {
                    if (picture.at(i) == quote) {
                        if (i + 1 < size && picture.at(i + 1) == quote) {
                            literal += quote;
                            i += 2;
                            continue;
                        }
                        break;
                    }
                    literal += picture.at(i);
                    ++i;
                }
                if (i < size && picture.at(i) == quote)
                    ++i;
            }
            if (literal == QString(quote))
                out += QStringLiteral("\'\'");
            else
                out += quote + literal + quote;
            continue;
        }

        int n = 1;
        while (i + n < size && picture.at(i + n) == c)
            ++n;
        // Year runs of 1 or 3 letters become "yy", a run of 5 becomes "yyyy", and runs of 2 or 4
        // are copied unchanged.
        if (c == QLatin1Char('y')) {
            if (n > 5)
                n = 5;
            if (n == 3)
                n = 2;
            if (n == 1)
                out += QStringLiteral("yy");
            else if (n == 5)
                out += QStringLiteral("yyyy");
            else
                out += QString(n, c);
        } else if (c == QLatin1Char('g')) {
            // A single "g" is copied as it is, while "gg" produces no output.
            if (n > 2)
                n = 2;
            if (n == 1)
                out += c;
        } else if (c == QLatin1Char('t')) {
            if (n > 2)
                n = 2;
            // Both "t" and "tt" become "AP".
            out += QStringLiteral("AP");
        } else {
            out += QString(n, c);
        }
        i += n;
    }
    return out;
}

QString QRXGlobalConfig::WebServiceAccessErrorTransform(const QString& error)
{
    static const struct {
        const char* input;
        const char* message;
    } table[] = {
        { "Host not found", QT_TRANSLATE_NOOP("public", "无法连接到服务器") },
        { "Try Again", QT_TRANSLATE_NOOP("public", "网络忙，请重试一次") },
        { "No Recovery", QT_TRANSLATE_NOOP("public", "无法连接到服务器") },
        { "No Data", QT_TRANSLATE_NOOP("public", "无法连接到服务器") },
        { "No Address", QT_TRANSLATE_NOOP("public", "地址错误") },
        { "custom 383", QT_TRANSLATE_NOOP("public", "密码错误") },
        { "custom 384", QT_TRANSLATE_NOOP("public", "用户不存在") },
        { "custom 398", QT_TRANSLATE_NOOP("public", "用户状态异常") },
        { "custom 399", QT_TRANSLATE_NOOP("public", "用户登录名或者密码错误或用户状态异常") },
        { "custom 400", QT_TRANSLATE_NOOP("public", "数据输入有误") },
        { "custom 401", QT_TRANSLATE_NOOP("public", "请求参数为空") },
        { "custom 402", QT_TRANSLATE_NOOP("public", "请求参数不合法") },
        { "custom 405", QT_TRANSLATE_NOOP("public", "请求不存在") },
        { "custom 500", QT_TRANSLATE_NOOP("public", "请求服务出错") },
        { "custom 501", QT_TRANSLATE_NOOP("public", "没有查到对应的经销商信息") },
    };
    // Empty or unmatched errors get the same text as the "custom 500" row. QT_TRANSLATE_NOOP only
    // marks texts for extraction.
    const char* message = QT_TRANSLATE_NOOP("public", "请求服务出错");
    if (!error.isEmpty()) {
        for (const auto& row : table) {
            // The whole string must match, ignoring case, and the first matching row wins.
            if (error.compare(QLatin1String(row.input), Qt::CaseInsensitive) == 0) {
                message = row.message;
                break;
            }
        }
    }
    // Translation happens here, in the context "public", so the currently installed translators
    // decide the wording.
    return QCoreApplication::translate("public", message);
}

void QRXGlobalConfig::WebServiceAccessErrorPrompt(const QString& moduleName, const QString& error)
{
    // The title is the module's text from the module map, which is empty when the module has no
    // entry there.
    QRXMessageBox::information(nullptr, GetModuleText(moduleName), WebServiceAccessErrorTransform(error),
                               QMessageBox::Ok, QMessageBox::NoButton);
}
