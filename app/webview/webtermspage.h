/*
 * Joins QWebView and the TermsPage interface in one object, so the page the module returns is
 * itself the widget placed in the layout.
 */
#ifndef WEBTERMSPAGE_H
#define WEBTERMSPAGE_H

#include "termsviewmodule.h"

#include <QWebView>

// The terms page's view: a plain QWebView.
class WebTermsPage : public QWebView, public TermsPage
{
    Q_OBJECT
public:
    explicit WebTermsPage(QWidget* parent);

    QWidget* widget() override;
    void setUrl(const QUrl& url) override;
    QUrl url() const override;
    QString title() const override;
    QPoint scrollPosition() const override;
    void setScrollPosition(const QPoint& position) override;
};

#endif
