// The yardstick of bench/startup-vs-minimal.sh: an empty main window of the
// login window's size, nothing else.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setFixedSize(591, 339);
    window.show();
    return app.exec();
}
