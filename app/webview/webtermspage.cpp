/*
 * Forwards each TermsPage call to QWebView's own members, or to its main frame for the scroll
 * position.
 */
#include "webtermspage.h"

#include <QWebFrame>

WebTermsPage::WebTermsPage(QWidget* parent)
    : QWebView(parent)
{
    // QWebView takes drops by default; the wizard's view never did.
    setAcceptDrops(false);
}

QWidget* WebTermsPage::widget()
{
    // The view is itself the widget the terms view adds to its layout.
    return this;
}

void WebTermsPage::setUrl(const QUrl& url)
{
    QWebView::setUrl(url);
}

QUrl WebTermsPage::url() const
{
    return QWebView::url();
}

QString WebTermsPage::title() const
{
    return QWebView::title();
}

QPoint WebTermsPage::scrollPosition() const
{
    // The scroll position comes from the main frame, not from the view widget.
    return page()->mainFrame()->scrollPosition();
}

void WebTermsPage::setScrollPosition(const QPoint& position)
{
    page()->mainFrame()->setScrollPosition(position);
}
