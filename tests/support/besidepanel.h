#ifndef BESIDEPANEL_H
#define BESIDEPANEL_H

#include "Chat/groupchatdialog.h"
#include "Text/messageframeproperty.h"
#include "Text/styletextbrowser.h"

#include <QAbstractTextDocumentLayout>
#include <QStringList>
#include <QTextDocument>
#include <QTextFrame>

// The messages of a group page that lie outside the part of its view in
// sight: left of the member panel's line while the panel is open, else the
// whole view. Every frame ends there and an own one right at its edge, with
// the root frame's margin and padding beside it. Empty when all is in sight.
inline QStringList framesOutOfSight(GroupChatDialog *page)
{
    QWidget *viewport = page->view()->viewport();
    const int viewportLeft = viewport->mapTo(page, QPoint(0, 0)).x();
    const int sightRight = page->memberOverlay()->isVisible()
        ? page->memberColumn()->mapTo(page, QPoint(0, 0)).x() - 1 - viewportLeft
        : viewport->width();
    QTextDocument *document = page->view()->document();
    const QList<QTextFrame *> frames = document->rootFrame()->childFrames();
    QStringList problems;
    for (int i = 0; i < frames.size(); ++i) {
        const QRectF rect = document->documentLayout()->frameBoundingRect(frames.at(i));
        const bool own = messageSide(frames.at(i)->frameFormat()) == SideOwn;
        if (rect.left() >= 0 && rect.right() <= sightRight + 1 && (!own || rect.right() >= sightRight - 12))
            continue;
        problems << QStringLiteral("frame %1%2 from %3 to %4, in sight up to %5")
                        .arg(i)
                        .arg(own ? QStringLiteral(" (own)") : QString())
                        .arg(rect.left())
                        .arg(rect.right())
                        .arg(sightRight);
    }
    return problems;
}

#endif // BESIDEPANEL_H
