// A program of another team against the installed library: both include
// forms, a library widget, the settings store, and the library's own texts
// in the language the suite is set to (English here; ORBEL_ROOT is fresh).
#include <RXWidgets/qrxbutton.h>
#include <RXWidgets/qrxglobalconfig.h>
#include <qrxsettings.h>

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QRXSettings settings;
    const bool stored = settings.OpenSettingFile() && settings.SetOrbelLanguage(QStringLiteral("en"))
                        && settings.SetCustomValue(QStringLiteral("installcheck"), 42)
                        && settings.GetCustomValue(QStringLiteral("installcheck")).toString() == QLatin1String("42");
    QRXGlobalConfig::LoadLanguage(app);
    QRXButton button;
    button.setText(QRXGlobalConfig::GetOperationText(QStringLiteral("operation_export")));
    button.show();
    std::printf("stored %d, button text \"%s\"\n", stored, qPrintable(button.text()));
    return stored && button.isVisible() && button.text() == QLatin1String("Export") ? 0 : 1;
}
