/*
 * Holds the terms page and loads the web view module into it on the first show. loadModule tries
 * each candidate file in order, and the first file that gives a TermsViewModule creates the page.
 * The page gets any address stored earlier. If every file fails, the reasons are shown as
 * selectable plain text instead. Until the page exists, the accessors answer from the stored
 * address or with empty values.
 */
#include "termsview.h"

#include "tavrotr.h"
#include "termsviewmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPluginLoader>
#include <QVBoxLayout>

#ifndef TAVRO_WEBVIEW_MODULE
// The build can define another file name; this one is used otherwise.
#define TAVRO_WEBVIEW_MODULE "libtavrowebview.so"
#endif
#ifndef TAVRO_MODULES_FROM_BIN
// Resolved relative to the program's folder.
#define TAVRO_MODULES_FROM_BIN "../lib/TavroDiag"
#endif

namespace {

// Shared by every view; when it is empty, moduleFiles builds the default places.
QStringList g_moduleFiles;

} // namespace

TermsView::TermsView(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

QStringList TermsView::moduleFiles()
{
    if (!g_moduleFiles.isEmpty())
        return g_moduleFiles;
    const QString program = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral(TAVRO_WEBVIEW_MODULE);
    // For a program in /opt/t/bin this gives /opt/t/bin/libtavrowebview.so and then
    // /opt/t/lib/TavroDiag/libtavrowebview.so.
    return { program + QLatin1Char('/') + name,
             QDir::cleanPath(program + QStringLiteral("/" TAVRO_MODULES_FROM_BIN "/") + name) };
}

void TermsView::setModuleFiles(const QStringList& files)
{
    g_moduleFiles = files;
}

void TermsView::setUrl(const QUrl& url)
{
    // Stored so that loadModule can apply the address to a page created later.
    m_url = url;
    if (m_page)
        m_page->setUrl(url);
}

QUrl TermsView::url() const
{
    return m_page ? m_page->url() : m_url;
}

QString TermsView::title() const
{
    return m_page ? m_page->title() : QString();
}

QPoint TermsView::scrollPosition() const
{
    return m_page ? m_page->scrollPosition() : QPoint();
}

void TermsView::setScrollPosition(const QPoint& position)
{
    if (m_page)
        m_page->setScrollPosition(position);
}

QWidget* TermsView::webView() const
{
    return m_page ? m_page->widget() : nullptr;
}

QString TermsView::errorString() const
{
    return m_errorString;
}

void TermsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // m_tried is set even when loading fails, so later shows never try again.
    if (!m_tried)
        loadModule();
}

void TermsView::loadModule()
{
    m_tried = true;
    QStringList failures;
    // The first file that yields a module wins; each failed file adds one line to the reasons.
    for (const QString& file : moduleFiles()) {
        if (!QFileInfo::exists(file)) {
            failures << file + QStringLiteral(": not found");
            continue;
        }
        QPluginLoader loader(file);
        auto* module = qobject_cast<TermsViewModule*>(loader.instance());
        if (!module) {
            failures << (loader.isLoaded() ? file + QStringLiteral(": not a terms view module")
                                           : loader.errorString());
            // A file that loaded but does not carry the interface is unloaded before the next file
            // is tried.
            if (loader.isLoaded())
                loader.unload();
            continue;
        }
        m_page = module->createPage(this);
        layout()->addWidget(m_page->widget());
        if (!m_url.isEmpty())
            m_page->setUrl(m_url);
        return;
    }
    m_errorString = failures.join(QLatin1Char('\n'));
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("label_termsError"));
    // Plain text keeps paths and loader messages from being read as markup; making the text
    // selectable lets it be copied.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setMargin(20);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setText(tavroupdate::tr("服务条款无法显示：网页组件未能加载。") + QStringLiteral("\n\n") + m_errorString);
    layout()->addWidget(m_error);
}
