#ifndef TERMSVIEW_H
#define TERMSVIEW_H

#include <QPoint>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QLabel;
class TermsPage;

// The sign-up wizard's web view of the terms. The web engine comes from the
// module libtavrowebview.so, loaded when the view is first shown, so a start
// that never shows the terms loads none of it. Until then the view keeps the
// address it is given. When the module cannot be loaded the view says so in
// plain text and the wizard goes on without it.
class TermsView : public QWidget
{
    Q_OBJECT
public:
    explicit TermsView(QWidget* parent = nullptr);

    void setUrl(const QUrl& url);
    QUrl url() const;
    QString title() const;
    QPoint scrollPosition() const;
    void setScrollPosition(const QPoint& position);

    // The module's web view; null before the first show or when the module
    // did not load.
    QWidget* webView() const;
    // Why the module did not load; empty while it did or was not tried.
    QString errorString() const;

    // Where the module is looked for, in order: beside the program (the
    // build folder), then the program's library folder of an install.
    static QStringList moduleFiles();
    // Tests: look only here (an empty list restores the real places).
    static void setModuleFiles(const QStringList& files);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadModule();

    QUrl m_url;
    TermsPage* m_page = nullptr;
    QLabel* m_error = nullptr;
    QString m_errorString;
    bool m_tried = false;
};

#endif
