#ifndef WEBENGINEMODULE_H
#define WEBENGINEMODULE_H

#include "Platform/webmodule.h"

#include <QObject>

// The web module: pages on Qt WebEngine.
class WebEngineModule : public QObject, public WebModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VelWebModule_iid)
    Q_INTERFACES(WebModule)

public:
    WebPageView *createPageView(QWidget *parent) override;
};

#endif // WEBENGINEMODULE_H
