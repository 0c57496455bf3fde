/*
 * Makes a Qt WebEngine page view for the given parent widget.
 */
#include "webenginemodule.h"

#include "webenginepageview.h"

WebPageView *WebEngineModule::createPageView(QWidget *parent)
{
    return new WebEnginePageView(parent);
}
