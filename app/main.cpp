#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("TavroDiag"));
    window.resize(1024, 744);
    window.show();
    return app.exec();
}
