#include "qrxglobalconfig.h"

#include "qrxconfig.h"
#include "winpath.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegExp>
#include <QSettings>
#include <QTextCodec>
#include <QTextStream>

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
