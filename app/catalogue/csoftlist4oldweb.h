#ifndef CSOFTLIST4OLDWEB_H
#define CSOFTLIST4OLDWEB_H

#include "softitem.h"

#include <QList>
#include <QWidget>

// The software-list page of the old web service.
// (Interface only: the old web service is not served by this build yet.)
class CSoftList4oldweb : public QWidget
{
    Q_OBJECT
public:
    explicit CSoftList4oldweb(QWidget* parent = nullptr);
    ~CSoftList4oldweb() override;

    QString diagSoftLangName() const;

    void loadOldWebPublicList();
    void loadOldWebDiagList();
    void mergeOldWebLists();

    QList<SoftItem> upgradableList;
    QList<SoftItem> downloadList;

signals:
    void loginOffSignals();
    void downloadSignals();
    void statusBarSignals(int count);

public slots:
    void refreshList();
};

#endif
