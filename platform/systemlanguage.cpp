/*
 * Maps a POSIX locale name to a Windows language identifier and picks the process's default,
 * unless a non-zero override is set. The name comes from the first non-empty of LC_ALL,
 * LC_MESSAGES and LANG, else "C". It is cut to a language and a region, checked against a few
 * region-aware languages, then looked up in a table of primary languages.
 */
#include "systemlanguage.h"

#include <QAtomicInteger>
#include <QHash>

namespace {

// Zero means no override, so setOverride(0) brings back the environment's answer.
QAtomicInteger<quint16> g_override(0);

QString processLocaleName()
{
    for (const char* var : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const QString v = qEnvironmentVariable(var);
        if (!v.isEmpty())
            return v;
    }
    return QStringLiteral("C");
}

} // namespace

namespace SystemLanguage {

quint16 langIdOfLocaleName(const QString& name)
{
    // Strip ".codeset" and "@modifier".
    QString n = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    // Accepts "zh-TW" as well as "zh_TW". Example: "de-DE.UTF-8@euro" becomes "de_DE", giving lang
    // "de" and region "DE", then 0x0407 from the table.
    n.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QString lang = n.section(QLatin1Char('_'), 0, 0).toLower();
    const QString region = n.section(QLatin1Char('_'), 1, 1).toUpper();

    if (lang == QLatin1String("zh")) {
        if (region == QLatin1String("TW")) return 0x0404;
        if (region == QLatin1String("HK")) return 0x0C04;
        if (region == QLatin1String("MO")) return 0x1404;
        if (region == QLatin1String("SG")) return 0x1004;
        // Chinese with no region or any other region, such as "zh_CN" or plain "zh", falls to
        // 0x0804.
        return 0x0804;
    }
    if (lang == QLatin1String("pt"))
        return region == QLatin1String("PT") ? 0x0816 : 0x0416;
    if (lang == QLatin1String("es"))
        return 0x0C0A;
    if (lang == QLatin1String("en")) {
        if (region == QLatin1String("GB")) return 0x0809;
        return 0x0409;
    }

    static const QHash<QString, quint16> primary = {
        { QStringLiteral("de"), 0x0407 }, { QStringLiteral("ja"), 0x0411 },
        { QStringLiteral("it"), 0x0410 }, { QStringLiteral("ru"), 0x0419 },
        { QStringLiteral("fr"), 0x040C }, { QStringLiteral("pl"), 0x0415 },
        { QStringLiteral("tr"), 0x041F }, { QStringLiteral("hu"), 0x040E },
        { QStringLiteral("ko"), 0x0412 }, { QStringLiteral("nl"), 0x0413 },
        { QStringLiteral("ar"), 0x0401 }, { QStringLiteral("cs"), 0x0405 },
        { QStringLiteral("el"), 0x0408 }, { QStringLiteral("sv"), 0x041D },
        { QStringLiteral("th"), 0x041E }, { QStringLiteral("vi"), 0x042A },
    };
    // "C", "POSIX" and unknown languages count as English (US).
    return primary.value(lang, 0x0409);
}

quint16 defaultLangId()
{
    const quint16 o = g_override.loadAcquire();
    if (o != 0)
        return o;
    return langIdOfLocaleName(processLocaleName());
}

void setOverride(quint16 langId)
{
    g_override.storeRelease(langId);
}

} // namespace SystemLanguage
