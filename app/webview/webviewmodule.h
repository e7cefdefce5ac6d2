/*
 * Plugin class that QPluginLoader instantiates; its metadata carries the interface id that
 * qobject_cast checks before createPage is called.
 */
#ifndef WEBVIEWMODULE_H
#define WEBVIEWMODULE_H

#include "termsviewmodule.h"

#include <QObject>

// The module's entry: QPluginLoader's instance of libtavrowebview.so.
class WebViewModule : public QObject, public TermsViewModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TermsViewModule_iid)
    Q_INTERFACES(TermsViewModule)
public:
    TermsPage* createPage(QWidget* parent) override;
};

#endif
