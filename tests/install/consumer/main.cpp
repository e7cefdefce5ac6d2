#include <QApplication>
#include <qrxbutton.h>
#include <qrxsettings.h>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QRXButton button;
    button.setText(QStringLiteral("installed"));
    button.show();
    QRXSettings settings;
    const bool stored = settings.OpenSettingFile()
                        && settings.SetCustomValue(QStringLiteral("installcheck"), 42)
                        && settings.GetCustomValue(QStringLiteral("installcheck")).toString() == QLatin1String("42");
    return stored && button.isVisible() && button.text() == QLatin1String("installed") ? 0 : 1;
}
