#ifndef WHEELATTOP_H
#define WHEELATTOP_H

#include "Chat/basechatwidget.h"
#include "Text/styletextbrowser.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

// Shows the chat page and turns the wheel up once with its view scrolled to
// the top, where older history loads; false when the page never showed.
inline bool wheelUpAtTop(BaseChatWidget *page)
{
    page->resize(600, 500);
    page->show();
    if (!QTest::qWaitForWindowExposed(page))
        return false;
    page->view()->verticalScrollBar()->setValue(0);
    QWidget *viewport = page->view()->viewport();
    QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    return true;
}

#endif // WHEELATTOP_H
