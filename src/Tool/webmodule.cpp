/*
 * Asks the velweb module for a page view and returns a MissingWebPageView when there is no module
 * or it gives none.
 */
#include "webmodule.h"

#include "Platform/moduleloader.h"
#include "missingwebpageview.h"

#include <QString>

WebPageView *WebModule::createView(QWidget *parent)
{
    if (auto *module = qobject_cast<WebModule *>(ModuleLoader::instance(QStringLiteral("velweb")))) {
        if (WebPageView *view = module->createPageView(parent))
            return view;
    }
    return new MissingWebPageView(parent);
}
