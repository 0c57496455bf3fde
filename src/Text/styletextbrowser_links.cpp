// The view's anchors and link cards: web addresses, local files, and the
// view's own actions (download, cancel, resend, web page).
#include "styletextbrowser.h"

#include "Data/appsettings.h"
#include "Data/boundedxml.h"
#include "Network/filesocketforchat.h"
#include "Network/chattransferkeeper.h"
#include "Text/linkanchor.h"
#include "Text/linkcard.h"
#include "Text/styledocumentlayout.h"
#include "View/viewlog.h"

#include <QDesktopServices>
#include <QDomDocument>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QStandardPaths>

namespace {

// The drawn picture and the image format in addLinkMessage() both use this size, so the card is
// shown unscaled.
const QSize cardSize(270, 104);
const QRect cardIcon(0, 34, 60, 60);

QString (*saveFileChooser)(QWidget *, const QString &, bool) = FileOpening::chooseSaveFile;

} // namespace

void StyleTextBrowser::setSaveFileChooser(QString (*choose)(QWidget *, const QString &, bool))
{
    saveFileChooser = choose ? choose : FileOpening::chooseSaveFile;
}

// Sorts a clicked address: local files first, then the view's own actions as LinkAnchor::parse()
// recognises them. What is left goes to the desktop if openableLink() returns something for it.
void StyleTextBrowser::onOpenLink(const QUrl &url)
{
    if (!url.isValid())
        return;
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        // Warns when the file is missing, or when opening fails for a file that is not risky. For
        // a risky one the false result can simply mean that the user said no, so no warning
        // follows.
        if (!QFileInfo::exists(path) || (!openLocalFile(path) && !isRiskyToOpen(path))) {
            if (m_context.windows.warn)
                m_context.windows.warn(nullptr, tr("File is not exsit!"));
        }
        return;
    }
    LinkAnchor anchor;
    if (!LinkAnchor::parse(url, &anchor)) {
        const QUrl link = LinkCard::openableLink(url);
        if (!link.isEmpty())
            QDesktopServices::openUrl(link);
        return;
    }
    switch (anchor.action) {
    case LinkDownload:
        downloadLinked(anchor);
        return;
    case LinkCancel:
        cancelLinked(anchor);
        return;
    case LinkResend:
        resendLinked(anchor);
        return;
    case LinkWebPage: {
        const WebLinkData link = anchor.webLink();
        // The sizes can come from the message itself, so a negative width such as -5 is raised to
        // 0 before it reaches the window.
        if (m_context.windows.openWebPage)
            m_context.windows.openWebPage(link.title, QUrl(link.url), qMax(0, link.width), qMax(0, link.height));
        return;
    }
    default:
        return;
    }
}

// Both download links of a card end here, and the marker in link.path tells them apart. An empty
// target leaves the card and its links untouched.
void StyleTextBrowser::downloadLinked(const LinkAnchor &anchor)
{
    const FileLinkData link = anchor.fileLink();
    AppSettings *settings = m_context.settings;
    const QString folder = settings ? settings->downloadPath()
                                    : QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const bool askWhere = link.path == FileLinkData::AskWhereToSave;
    const QString target = FileOpening::downloadTarget(this, link.file, link.folder, askWhere, folder, saveFileChooser);
    if (target.isEmpty())
        return;
    // The save dialog asked before a file of that name is replaced.
    beginDownload(link.downInfo(), target, askWhere ? ReplaceExisting : KeepExisting);
}

// A card with MsgProgress only has its transfer flagged to stop; the finish methods change the
// card later. Without it, as after a failed upload, a tip replaces the card at once and its id is
// forgotten.
void StyleTextBrowser::cancelLinked(const LinkAnchor &anchor)
{
    QTextFrame *frame = frameOf(anchor.data);
    if (!frame)
        return;
    if (frame->frameFormat().hasProperty(MsgProgress)) {
        for (auto it = m_transfers.constBegin(); it != m_transfers.constEnd(); ++it) {
            if (it.key()->transferId == anchor.data) {
                it.key()->cancelRequested = true;
                break;
            }
        }
        return;
    }
    replaceByTip(frame, tr("File transfer canceled"));
    m_msgFrames.remove(anchor.data);
}

// Runs a failed upload again in the same card, with the id and path that finishUpload() wrote into
// the link.
void StyleTextBrowser::resendLinked(const LinkAnchor &anchor)
{
    if (anchor.msgId.isEmpty() || anchor.path.isEmpty())
        return;
    QTextFrame *card = frameOf(anchor.msgId);
    if (!card)
        return;
    QTextFrameFormat format = card->frameFormat();
    const int kind = format.property(MsgKind).toInt();
    // Only an own file card sends again, and only while it is not sending.
    if (messageSide(format) != SideOwn || (kind != KindFile && kind != KindFolder)
        || format.hasProperty(MsgProgress))
        return;
    format.setProperty(MsgState, int(MessageState::ReadElsewhere));
    // Puts the local path back where the error text stood, so that another failure can offer
    // Resend once more.
    format.setProperty(MsgStatusText, anchor.path);
    format.setProperty(MsgProgress, 0);
    card->setFrameFormat(format);
    clearFrameText(card);
    QTextCursor cursor(card);
    writeLink(cursor, linkFormat(false), tr("Cancel"), LinkAnchor::cancelHref(anchor.msgId));
    FileSocketForChat *transfer = createChatTransfer(m_context.transfers, anchor.msgId, this);
    m_transfers.insert(transfer, card);
    connect(transfer, &QThread::finished, this, &StyleTextBrowser::onThreadFinished);
    transfer->upload(anchor.path, format.property(MsgCardName).toString(), newMessageFileId(), false);
    startCheckTimer();
}

// The title runs across the top, the icon sits at the lower left and the description starts at x
// 66, which leaves it 270 - 66 = 204 pixels of width.
QImage StyleTextBrowser::drawLinkCard(const QImage &icon, const QString &title, const QString &desc, int lineWidth)
{
    LinkCard::CardLook look;
    look.size = cardSize;
    look.icon = cardIcon;
    look.titleSevenths = 2;
    look.title = QRect(0, 0, 263, 32);
    look.description = QRect(66, 30, cardSize.width() - 66, 73);
    look.lineWidth = lineWidth;
    return LinkCard::drawCard(look, icon, title, desc, QPainter::Antialiasing);
}

// The card's content is a single drawn image that is itself the anchor, so a click anywhere on the
// picture opens the page. The frame is returned so that the caller can have the icon replaced
// later.
QTextFrame *StyleTextBrowser::addLinkMessage(QTextCursor &cursor, QDateTime &lastTime, const QImage &icon,
                                             const QString &title, const QString &desc, const QString &target,
                                             const QString &ext, const QString &msgId, const QString &senderId,
                                             const QDateTime &time, bool side)
{
    checkTime(cursor, time, lastTime);
    QTextFrameFormat format =
        messageCardFormat(KindLink, m_isGroup ? 20 : 2, msgId, senderId, time, side, title, target);
    // On a link card this property holds the description, not a file id.
    format.setProperty(MsgFileId, desc);
    QTextFrame *frame = cursor.insertFrame(format);
    if (!msgId.isEmpty() && !m_msgFrames.contains(msgId))
        m_msgFrames.insert(msgId, frame);

    const QImage picture = drawLinkCard(icon, title, desc, 196);
    WebLinkData link;
    link.url = target;
    link.title = title;
    link.width = 900;
    link.height = 640;
    // Text that is not a JSON object gives an empty one, and 900 by 640 stays. With {"win_width":
    // 500} the page becomes 500 by 640; a value that is not a number gives 0.
    const QJsonObject sizes = QJsonDocument::fromJson(ext.toUtf8()).object();
    if (sizes.contains(QStringLiteral("win_width")))
        link.width = sizes.value(QStringLiteral("win_width")).toInt();
    if (sizes.contains(QStringLiteral("win_height")))
        link.height = sizes.value(QStringLiteral("win_height")).toInt();
    // Stored under the same name that the image format gets below; the document finds the picture
    // by that name.
    document()->addResource(QTextDocument::ImageResource, QUrl(msgId), picture);
    QTextImageFormat image;
    image.setName(msgId);
    image.setWidth(cardSize.width());
    image.setHeight(cardSize.height());
    // Lets pictureNames() leave the card out when the user steps through the pictures of the chat.
    image.setProperty(MsgKind, KindLink);
    image.setAnchor(true);
    image.setAnchorHref(LinkAnchor::webPageHref(link));
    cursor.insertImage(image);
    cursor.movePosition(QTextCursor::Down);
    return frame;
}

// Reads the card's fields from the XML body and adds it as a peer's card. It shows the built-in
// plugin image first, and m_linkIcons, which has to be set by then, fetches the icon named in the
// message.
void StyleTextBrowser::appendLinkMessage(QTextCursor &cursor, QDateTime &lastTime, const QString &msgId,
                                         const QString &senderId, const QDateTime &time, const QString &,
                                         const QString &body, MessageState::State, int)
{
    QDomDocument doc;
    BoundedXml::setContent(doc, body, lcView());
    const LinkCard::Fields app = LinkCard::readFields(doc.documentElement(), QLatin1String("target"));
    QTextFrame *card = addLinkMessage(cursor, lastTime, QImage(QStringLiteral(":/images/Main/plugin.png")),
                                      app.title, app.desc, app.address, app.ext, msgId, senderId, time, false);
    m_linkIcons->fetch(app.icon, card);
}

// The icon fetcher is given its manager when it is built, so a new manager needs a new fetcher,
// and the assignment destroys the old one.
void StyleTextBrowser::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_context.network = manager;
    m_linkIcons = std::make_unique<LinkCardIcons>(*this, manager, m_context.companyOrigin,
                                                  [](const QImage &icon, const QString &title, const QString &desc) {
                                                      return drawLinkCard(icon, title, desc, 199);
                                                  },
                                                  pictureDecoder(), cardIcon.size());
}
