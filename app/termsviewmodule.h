#ifndef TERMSVIEWMODULE_H
#define TERMSVIEWMODULE_H

#include <QPoint>
#include <QString>
#include <QUrl>
#include <QtPlugin>

class QWidget;

// What the sign-up wizard asks of the web view on its terms page.
class TermsPage
{
public:
    virtual ~TermsPage() = default;
    virtual QWidget* widget() = 0;
    virtual void setUrl(const QUrl& url) = 0;
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
    virtual QPoint scrollPosition() const = 0;
    virtual void setScrollPosition(const QPoint& position) = 0;
};

// The web engine is big (three dozen shared libraries, some 14 MB resident)
// and only the terms page needs it, so it lives in a module of its own that
// the page loads when it is first shown.
class TermsViewModule
{
public:
    virtual ~TermsViewModule() = default;
    // A web view, child of `parent` and deleted with it.
    virtual TermsPage* createPage(QWidget* parent) = 0;
};

#define TermsViewModule_iid "org.tavrodiag.TermsViewModule/1.0"
Q_DECLARE_INTERFACE(TermsViewModule, TermsViewModule_iid)

#endif
