#ifndef QRXCLEANWINDOW_H
#define QRXCLEANWINDOW_H

#include "qrxbaseobject.h"

#include <QWidget>

class PrintThread;
class QRXCleanWindowPrivate;

// A module window without bars: the configuration's size and look, the
// standard actions and a printing thread that calls PrintDraw.
class RXWIDGETS_EXPORT QRXCleanWindow : public QWidget, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXCleanWindow(QWidget* parent = nullptr);
    virtual ~QRXCleanWindow();

    void SetCurrentwindowHelpUrl(const QString& url);
    QString GetCurrentwindowHelpUrl() const;

    virtual void RetranslateMyUi();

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
    void PrintReport(QString errorMessage);
    void PrintFinish(QString errorMessage);

protected:
    QRXCleanWindow(QRXCleanWindowPrivate& dd, QWidget* parent);

    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXCleanWindow)
    Q_DISABLE_COPY(QRXCleanWindow)
};

#endif
