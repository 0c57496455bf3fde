#ifndef MESSAGEBROWSER_H
#define MESSAGEBROWSER_H

#include "Text/framelocator.h"
#include "Text/giftextbrowser.h"
#include "Text/messagestops.h"

#include <QPointer>
#include <QTextCursor>
#include <QTextFrame>

class FileSocketForChat;
class QMenu;

// What the chat view and the favourites viewer do alike under the mouse: a
// press and a release on the same frame make a click on it, a double click on
// a picture opens it, the status row of a downloaded file card shows the
// whole local path as a tool tip, and a right click opens the view's menu.
// The views answer what differs through the hooks below.
class MessageBrowser : public GIFTextBrowser
{
    Q_OBJECT

public:
    // Where a downloaded file card shows its local path: from the card's
    // left edge, from its top, and the width short of the card's.
    struct StatusRow
    {
        int left = 0;
        int top = 0;
        int widthShort = 0;
    };
    static constexpr int StatusRowHeight = 18;

    // A picture under the mouse: its name in the document and the kind of
    // card it shows (0 for a message's own picture).
    struct PictureHit
    {
        bool found = false;
        QString name;
        int kind = 0;
    };

    MessageBrowser(PictureDecodeService &pictures, QWidget *parent, const MessageViewContext &context,
                   StatusRow statusRow);

    // The still picture under a point of the viewport; animated emoticons
    // are none.
    PictureHit pictureAt(const QPoint &viewportPos) const;

    // The link or picture the keyboard stands on; invalid until Tab
    // reaches one, and once the view loses it.
    MessageStops::Stop focusStop() const;
    // Where a stop is drawn, in viewport coordinates.
    QRect stopRect(const MessageStops::Stop &stop) const;
    // The name a message's sender is shown under in this view.
    virtual QString senderName(const QString &senderId) const;

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Tab and Shift+Tab walk the links and pictures in sight and beyond,
    // then leave the view; Return or Space opens the one stood on.
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    // A message that must be signed, opened.
    struct SignedMessage
    {
        QString msgId;
        QString senderId;
        QString body;
    };
    // Asks for the login password again and reads the stored body of the
    // message in frame, which the store then keeps as signed; false when the
    // password was not given, the frame went meanwhile or nothing is stored.
    bool openSigned(QTextFrame *frame, SignedMessage *message);

    // What a closing view does with its file transfers: each is cancelled,
    // not aborted, and left to end on its own thread.
    void releaseTransfers(QMap<FileSocketForChat *, QPointer<QTextFrame>> &transfers);

    FrameLocator frames() const;
    QTextFrame *frameUnder(const QPoint &viewportPos) const;
    QTextFrame *pressedFrame() const { return m_pressedFrame; }
    void forgetPress() { m_pressedFrame = nullptr; }

    // Whether frame is one of the view's own, still in its document.
    virtual bool isLiveFrame(const QTextFrame *frame) const = 0;
    // The frame a press at viewportPos counts for; null when it counts for
    // none.
    virtual QTextFrame *pressTarget(QTextFrame *frame, const QPoint &viewportPos) const;
    // A press and a release on the same live frame.
    virtual void frameClicked(QTextFrame *frame, const QPoint &viewportPos) = 0;
    // A picture double-clicked; true when that ends the double click.
    virtual bool pictureDoubleClicked(const PictureHit &picture) = 0;
    // A double click that no picture ended; true when the view took it.
    virtual bool otherDoubleClick(const QPoint &viewportPos);
    virtual bool openLocalFile(const QString &localPath) = 0;
    // The menu of a right click; the caller owns it, null shows none.
    virtual QMenu *menuAt(const QPoint &viewportPos, const QPoint &globalPos) = 0;

private:
    void standOn(const MessageStops::Stop &stop);
    void openStop(const MessageStops::Stop &stop);

    StatusRow m_statusRow;
    // The stop's range; follows edits of the document before it.
    QTextCursor m_stop;
    QPointer<QTextFrame> m_pressedFrame;
};

#endif // MESSAGEBROWSER_H
