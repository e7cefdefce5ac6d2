#ifndef QRXWINDOW_H
#define QRXWINDOW_H

#include "qrxbaseobject.h"

#include <QIcon>
#include <QWidget>

class PrintThread;
class QRXBottomBar;
class QRXTitleBar;
class QRXToolBar;
class QRXWindowPrivate;

// The main window a module program derives from: the configuration's size
// and look, a title bar (hidden at first), the tool bar of module buttons,
// the bottom bar, the standard actions behind the buttons and a printing
// thread that calls PrintDraw.
class RXWIDGETS_EXPORT QRXWindow : public QWidget, public QRXBaseObject
{
    Q_OBJECT
    Q_PROPERTY(QIcon titleBarIcon READ GetTitleBarIcon WRITE SetTitleBarIcon)
    Q_PROPERTY(QString titleBarText READ GetTitleBarText WRITE SetTitleBarText)
public:
    explicit QRXWindow(QWidget* parent = nullptr);
    virtual ~QRXWindow();

    void InitialTitleBar(const QIcon& icon, const QString& text);
    void SetTitleBarIcon(const QIcon& icon);
    void SetTitleBarText(const QString& text);
    QIcon GetTitleBarIcon() const;
    QString GetTitleBarText() const;

    QRXTitleBar* GetTitleBar() const;
    QRXToolBar* GetToolBar() const;
    QRXBottomBar* GetBottomBar() const;

    void SetUsuallyFunctionVisible(const QString& name, bool visible);

    void SetCurrentwindowHelpUrl(const QString& url);
    QString GetCurrentwindowHelpUrl() const;

    virtual void RetranslateMyUi();
    virtual void CreateToolBar();

public slots:
    virtual void ExitProgram();
    // Help, Desktop and CreateMyProcess take the module name from the
    // sending button; called without a sender they do nothing.
    virtual void Help();
    virtual void Print();
    virtual void Desktop();
    virtual void CreateMyProcess();
    virtual void AppVersion();

public:
    // Called in the printing thread: 0 for success, else a printer status code.
    virtual int PrintDraw(PrintThread* thread);

signals:
    void PageChageRequest(QWidget* sender, QString name);
    void AppVersionRequest();
    void PrintStart();
    void PrintFinish(QString errorMessage);
    void PrintReport(QString errorMessage);

protected:
    QRXWindow(QRXWindowPrivate& dd, QWidget* parent);

    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXWindow)
    Q_DISABLE_COPY(QRXWindow)
};

#endif
