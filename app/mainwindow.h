#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QMainWindow>

class CLogin;
class CSoftList;
class CSoftList4oldweb;
class QLabel;

namespace Ui {
class new_TavroUpdateClass;
}

// TavroDiag's only top-level window. It shows one page at a time: the login
// page until a login succeeds, then the software list of the web services or
// of the old web service. Its status bar shows the login state, the USB
// disks found and the number of packages to update.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~MainWindow() override;

    CLogin* loginPage() const { return m_login; }
    CSoftList* softList() const { return m_softList; }
    CSoftList4oldweb* softList4oldweb() const { return m_softList4oldweb; }

public slots:
    void loginOff();
    void loginDone(int webtype);
    void onRegister(int type);
    void onDownload();
    void onDownload4oldweb();
    void onFindUDisk();
    void onStatusBarChanged(int count);

private:
    void connectLoginPage();
    void showUDisks();
    QString loginTitle() const;
    void moveCentred(int width, int height);

    QLabel* m_loginState;
    QLabel* m_udisks;
    QLabel* m_count;
    CLogin* m_login;
    CSoftList* m_softList;
    CSoftList4oldweb* m_softList4oldweb;
    Ui::new_TavroUpdateClass* ui;
};

#endif
