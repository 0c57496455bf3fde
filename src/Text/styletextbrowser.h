#ifndef STYLETEXTBROWSER_H
#define STYLETEXTBROWSER_H

#include "Chat/chatmanager.h"
#include "Text/chatfileinfo.h"
#include "Text/giftextbrowser.h"
#include "Text/messageframeproperty.h"

#include <QDateTime>
#include <QFileIconProvider>
#include <QMap>
#include <QPointer>
#include <QTextCursor>
#include <QTextFrame>

class FileSocketForChat;
class StyleDocumentLayout;

// The message list of the chat windows and the received bulk window: every
// message, card, tip and divider is one frame of the document's root frame,
// laid out and painted as a bubble by StyleDocumentLayout.
class StyleTextBrowser : public GIFTextBrowser
{
    Q_OBJECT

public:
    enum Tip_State { TipInfo = ::TipInfo, TipOk = ::TipOk, TipNo = ::TipNo };

    StyleTextBrowser(QWidget *parent, bool group);
    ~StyleTextBrowser() override;

    void setNameMap(QMap<QString, QString> *map);

    void beginInsertFrame(QTextCursor &cursor, QDateTime &lastTime, const QString &msgId, const QDateTime &time,
                          const QString &senderId, bool received, ChatManager::msg_state state, int flags);
    void endInsertFrame(QTextCursor &cursor);
    void checkTime(QTextCursor &cursor, const QDateTime &time, QDateTime &lastTime);
    void insertTip(QTextCursor &cursor, const QString &text);
    void appendTipMessage(StyleTextBrowser::Tip_State state, const QString &text);
    void insertLogFlag();

    void setMsgSended(const QString &msgId, const QDateTime &time, bool isGroup);
    void setMsgReaded(const QString &msgId);
    void setSendFiled(const QString &msgId);
    void setMsgWithdraw(const QString &msgId, const QString &text);

    int getPosByMsgid(const QString &msgId);
    void startCheckTimer();

    // File cards and their transfers.
    static QPixmap getFilePixmap(const QString &fileName);
    void addCancelDownload(QTextCursor &cursor, QDateTime &lastTime, const struct_DownInfo &info,
                           const QString &localPath, bool done, bool useMessageTime, bool own);
    void beginDownload(const struct_DownInfo &info, const QString &savePath);
    void addBeginUpload(QTextCursor &cursor, QDateTime &lastTime, const QString &msgId, const QString &senderId,
                        const QString &localPath, const QDateTime &time);
    void addFinishUpload(QTextCursor &cursor, QDateTime &lastTime, const QString &msgId, const QString &senderId,
                         const QString &fileName, const QString &localPath, quint64 size, const QDateTime &time,
                         ChatManager::msg_state state, bool isFolder);

    // Where "Download" saves a file into a folder: a clean base name, and the
    // first free "name(n).ext" when that is taken.
    static QString downloadTarget(const QString &folder, const QString &fileName);
    // Whether opening the file could run something (a program, script or
    // desktop entry), so the user is asked first.
    static bool isRiskyToOpen(const QString &localPath);
    // Answers the question before a risky file is opened; tests replace it.
    static void setOpenConfirmation(bool (*confirm)(QWidget *parent, const QString &localPath));
    // Opens a file or folder with the desktop; false when the user declined.
    bool openLocalFile(const QString &localPath);

    QMovie *spinnerOf(const QString &msgId) const;

    bool m_chatActions;

signals:
    void sgnForward(QByteArray data);
    void viewSignMessage(QTextFrame *frame);
    void sgnAtFlag(QString msgId, QDateTime time, QString summary);
    void sgnResend(QString msgId);
    void sgnWithdraw(QString msgId);
    void sgnAddToMyCollection(QString msgId);
    void headClick(QPoint globalPos, QString senderId);
    void headDoubleClick(QString senderId);
    void sgnFileUploaded(const QString &msgId, const struct_UpInfo &info);
    void sgnAddFaceFile(QString msgId);
    void sgnClearChat();

public slots:
    void onOpenLink(const QUrl &url);
    void scrollToBottom();
    void onThreadFinished();
    void onViewSignMessage(QTextFrame *frame);
    void onMovieUpdated2(const QRect &rect);
    void onFontSettingChange(const QString &family, int size);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QTextFrame *frameOf(const QString &msgId) const;
    bool isLiveFrame(const QTextFrame *frame) const;
    void dropSpinner(QTextFrame *frame);
    QMovie *createSpinner();
    void startSpinner(QMovie *movie, QTextFrame *frame);
    void onDocumentContentsChange();
    void forgetGoneFrames();
    QTextCharFormat linkFormat(bool wholeFont) const;
    void writeLink(QTextCursor &cursor, const QTextCharFormat &format, const QString &text, const QString &href);
    void writeOpenLinks(QTextCursor &cursor, const QString &localPath);
    void writeDownloadLinks(QTextCursor &cursor, QVariantMap data, bool wholeFont);
    void clearFrameText(QTextFrame *frame);
    QTextFrame *replaceByTip(QTextFrame *frame, const QString &text);
    void finishUpload(FileSocketForChat *transfer, QTextFrame *card);
    void finishDownload(FileSocketForChat *transfer);

    QTextCursor m_endCursor;
    QDateTime m_lastTime;
    bool m_isGroup;
    QTextFrame *m_pressedFrame;
    int m_checkTimerId;
    // Frames are held guarded: "Clear Screen" and withdrawals delete them.
    QMap<QString, QPointer<QTextFrame>> m_msgFrames;
    QMap<FileSocketForChat *, QPointer<QTextFrame>> m_transfers;
    QMap<QMovie *, QPointer<QTextFrame>> m_spinners;
    StyleDocumentLayout *m_layout;
    QPointer<QTextFrame> m_rootFrame;

    static QFileIconProvider &iconProvider();
};

#endif // STYLETEXTBROWSER_H
