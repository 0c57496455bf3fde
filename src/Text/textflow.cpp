/*
 * Gives text layout the primary screen's logical dots per inch, rounded to a whole number: 96 when
 * the application forces that value, 100 when there is no primary screen.
 */
#include "styledocumentlayout.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>


int myDefaultDpiX()
{
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        return 96;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchX()) : 100;
}

int myDefaultDpiY()
{
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        return 96;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 100;
}

// Callers that take a single value get the vertical one.
int myDefaultDpi()
{
    return myDefaultDpiY();
}

