#ifndef WEBMODULE_H
#define WEBMODULE_H

#include <QtPlugin>

class QWidget;
class WebPageView;

// Embedded web pages, implemented by the module "velweb" that is loaded on
// first use (ModuleLoader).
class WebModule
{
public:
    virtual ~WebModule() = default;

    virtual WebPageView *createPageView(QWidget *parent) = 0;
};

#define VelWebModule_iid "org.velmor.WebModule/1"
Q_DECLARE_INTERFACE(WebModule, VelWebModule_iid)

#endif // WEBMODULE_H
