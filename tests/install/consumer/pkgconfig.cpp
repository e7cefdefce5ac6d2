// Built with pkg-config's flags alone: the short include form.
#include <qrxbutton.h>

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QRXButton button;
    button.setText(QStringLiteral("pkg-config"));
    return button.text() == QLatin1String("pkg-config") ? 0 : 1;
}
