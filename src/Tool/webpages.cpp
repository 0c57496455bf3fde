/*
 * Takes a page view from the velweb module; a failed load, another module type or a null view all
 * lead to a MissingWebPageView.
 */
#include "webpages.h"

#include "missingwebpageview.h"
#include "Platform/moduleloader.h"
#include "Platform/webmodule.h"

#include <QString>

WebPageView *createWebPageView(QWidget *parent)
{
    if (auto *module = qobject_cast<WebModule *>(ModuleLoader::instance(QStringLiteral("velweb")))) {
        if (WebPageView *view = module->createPageView(parent))
            return view;
    }
    return new MissingWebPageView(parent);
}
