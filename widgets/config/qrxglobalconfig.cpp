#include "qrxglobalconfig.h"
#include "qrxnativewindowhelper.h"
#include "qrxswitchhelper.h"

#include "qrxconfig.h"
#include "qrxsettings.h"
#include "winpath.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QRegExp>
#include <QSettings>
#include <QTextCodec>
#include <QTextStream>
#include <QTranslator>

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
    for (const QChar c : code) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// The language-table entry of the stored locale code; false without one.
bool currentLanguage(LanguageStruct* entry)
{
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

// Installs a translator that loaded a file and lists it for removal.
void installLoaded(QTranslator* translator)
{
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
    QRXConfig::Instance();
    return GlobalRootPath();
}

QString QRXGlobalConfig::SetSystemRootPath(int levels)
{
    QString path = QCoreApplication::applicationDirPath();
    while (levels >= 1 && levels <= 2) {
        int cut = path.lastIndexOf(QLatin1Char('\\'));
        if (cut < 0)
            cut = path.lastIndexOf(QLatin1Char('/'));
        if (cut >= 0)
            path.truncate(cut);
        --levels;
    }
    SetGlobalRootPath(path);
    SetGlobalConfigPath(path);
    return path;
}

void QRXGlobalConfig::DebugMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtCriticalMsg && type != QtFatalMsg)
        return;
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
    DebugMessageHandler(type, QMessageLogContext(), QString::fromLocal8Bit(message));
}

void QRXGlobalConfig::AnalysisVersionFile(const QString& file, QString& version, QString& buildDate)
{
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
    if (first.endsWith(QLatin1Char('/')) || first.endsWith(QLatin1Char('\\')))
        first.chop(1);
    if (second.startsWith(QLatin1Char('/')) || second.startsWith(QLatin1Char('\\')))
        second.remove(0, 1);
    QString joined = first + QLatin1Char('\\') + second;
    joined.replace(QRegExp(QStringLiteral("/")), QStringLiteral("\\"));
    return joined;
}

QString QRXGlobalConfig::GetLocale()
{
    return QRXConfig::Instance()->GetLocale();
}

QString QRXGlobalConfig::GetLocaleCode()
{
    LanguageStruct entry;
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
    QRXSettings settings;
    return settings.SetOrbelLanguage(locale);
}

QString QRXGlobalConfig::LocaleFilePath(const QString& name)
{
    const QString locale = GetLocale();
    if (!isPlainLocaleCode(locale)) {
        qCritical().noquote() << QStringLiteral("language: locale code \"%1\" is no plain name; no translation file")
                                     .arg(locale);
        return QString();
    }
    return CombinePath(GetRootPath(), QStringLiteral("\\langs\\") + name + QLatin1Char('_') + locale
                                          + QStringLiteral(".qm"));
}

void QRXGlobalConfig::LoadLanguage(QApplication&)
{
    // Translators are process-wide; the application only receives them.
    auto loadFile = [](QTranslator* translator, const QString& windowsPath) {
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

    // Library.
    {
        QTranslator* translator = new QTranslator;
        bool loaded = loadFile(translator, LocaleFilePath(QStringLiteral("orbel")));
        if (!loaded && !isChineseSimplified())
            loaded = loadFile(translator, CombinePath(GetRootPath(), QStringLiteral("\\langs\\orbel_en.qm")));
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
        bool loaded = isPlainLocaleCode(locale)
                      && translator->load(module + QLatin1Char('_') + locale + QStringLiteral(".qm"), directory);
        if (!loaded && !isChineseSimplified())
            loaded = translator->load(module + QStringLiteral("_en.qm"), directory);
        if (loaded)
            installLoaded(translator);
        else
            delete translator;
    }

    RetranslateOperationTextMap();
    QRXConfig::Instance()->LoadModuleTextMap();
}

void QRXGlobalConfig::LoadLanguage()
{
    QList<QTranslator*>& list = QRXConfig::Instance()->GetTranslatorList();
    const QList<QTranslator*> installed = list;
    for (QTranslator* translator : installed) {
        if (!translator)
            continue;
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    list.clear();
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
