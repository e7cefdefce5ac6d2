#include "programconfig.h"

#include <QCoreApplication>
#include <QHash>
#include <QTranslator>

QString programConfigFile()
{
    // Tests point the program at a configuration of their own.
    const QString override = qEnvironmentVariable("TAVRO_CONFIG_FILE");
    if (!override.isEmpty())
        return override;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/cfg/config.ini");
}

QString localeOfLanguageId(const QString& id)
{
    static const QHash<QString, QString> codes = {
        { QStringLiteral("1002"), QStringLiteral("zh_cn") }, { QStringLiteral("1003"), QStringLiteral("zh_TW") },
        { QStringLiteral("1001"), QStringLiteral("en") },    { QStringLiteral("4"), QStringLiteral("de") },
        { QStringLiteral("5"), QStringLiteral("ja") },       { QStringLiteral("6"), QStringLiteral("it") },
        { QStringLiteral("7"), QStringLiteral("ru") },       { QStringLiteral("8"), QStringLiteral("fr") },
        { QStringLiteral("9"), QStringLiteral("es") },       { QStringLiteral("10"), QStringLiteral("pt") },
        { QStringLiteral("11"), QStringLiteral("pl") },      { QStringLiteral("12"), QStringLiteral("tr") },
        { QStringLiteral("15"), QStringLiteral("hu") },
    };
    return codes.value(id, QStringLiteral("en"));
}

QString translationFileOfLocale(const QString& code)
{
    return QStringLiteral("./languages/TavroMekorupdate_") + code + QStringLiteral(".qm");
}

QTranslator* installProgramTranslation(const QString& langId)
{
    if (langId == QLatin1String("1002"))
        return nullptr;
    auto* translator = new QTranslator;
    if (!translator->load(translationFileOfLocale(localeOfLanguageId(langId))))
        translator->load(translationFileOfLocale(QStringLiteral("en")));
    QCoreApplication::installTranslator(translator);
    return translator;
}
