#ifndef VIEWINPUT_H
#define VIEWINPUT_H

#include "fuzzsupport.h"

#include "Data/picturedecodeservice.h"
#include "Network/workerdispatcher.h"
#include "Network/chattransferkeeper.h"
#include "Network/loginvalues.h"
#include "Text/messageviewcontext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace Fuzz {

// A view of message bodies, offscreen.
inline void ensureViewApplication()
{
    ensureApplication(true);
}

// What the views are handed: transfers a body asks for go to a port where
// nothing listens.
inline MessageViewContext viewContext()
{
    static ChatTransferKeeper *keeper = [] {
        static const LoginValues login;
        auto *transfers = new ChatTransferKeeper(login, QCoreApplication::instance());
        transfers->setEndpoint(QStringLiteral("127.0.0.1"), 1, QStringLiteral("fuzz"));
        return transfers;
    }();
    MessageViewContext context;
    context.transfers = keeper;
    return context;
}

// Where the views decode their pictures: one service for the run, as the
// program has.
inline PictureDecodeService &viewPictures()
{
    static PictureDecodeService *pictures = new PictureDecodeService(QCoreApplication::instance());
    return *pictures;
}

// When the input's message was sent: a day after the last input's, so a view
// kept for the run shows the day's divider for each, as a fresh one would.
inline QDateTime inputTime()
{
    static qint64 day = 0;
    return QDateTime::fromSecsSinceEpoch(1700000000 + 86400 * (day++ % 3650), Qt::UTC);
}

// Paints the view as the screen would; one picture for every input, since a
// fresh one costs more than the render.
inline void paint(QWidget &view)
{
    static QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    view.render(&painter);
}

// Fetches the body started end before the next input, and their objects,
// deleted later, go with them.
inline void endViewInput()
{
    WorkerDispatcher::waitForRunning(WorkerDispatcher::ExitWaitMsecs);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace Fuzz

#endif // VIEWINPUT_H
