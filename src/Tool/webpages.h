#ifndef WEBPAGES_H
#define WEBPAGES_H

class QWidget;
class WebPageView;

// A page view of the web module; without the module a stand-in that says the
// page cannot be shown.
WebPageView *createWebPageView(QWidget *parent);

#endif // WEBPAGES_H
