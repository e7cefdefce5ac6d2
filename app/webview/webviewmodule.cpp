/*
 * Each call makes a new web view, owned by the given parent.
 */
#include "webviewmodule.h"

#include "webtermspage.h"

TermsPage* WebViewModule::createPage(QWidget* parent)
{
    return new WebTermsPage(parent);
}
