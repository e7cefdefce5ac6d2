#ifndef CSOFTLIST_H
#define CSOFTLIST_H

#include "softitem.h"

#include <QList>
#include <QWidget>

// The software-list page of the web-service path.
// (Interface only so far: the list page's content arrives with the catalogue.)
class CSoftList : public QWidget
{
    Q_OBJECT
public:
    explicit CSoftList(QWidget* parent = nullptr);
    ~CSoftList() override;

    // English name of the page's service language, shown in the window title.
    QString diagSoftLangName() const;

    // Refresh steps, run in this order by the refresh worker.
    void queryPublic();
    void queryDiag();
    void mergeLists();

    // Read by the main window when it opens the download dialog.
    char serialNo[260];
    char token[260];
    char cc[260];
    QList<SoftItem> upgradableList;
    QList<SoftItem> downloadList;

signals:
    void loginOffSignals();
    void downloadSignals();
    void statusBarSignals(int count);

public slots:
    void refreshDiag();
};

#endif
