// The favourites viewer: construction, clearing, and one favourite's body as
// nested boxes.
#include "logtextbrowser.h"

#include "Data/appsettings.h"
#include "Data/boundedxml.h"
#include "Data/picturedecoder.h"
#include "Network/fieldbounds.h"
#include "Network/filesocketforchat.h"
#include "Network/filesocketthreadfordownload.h"
#include "Network/transferpaths.h"
#include "Platform/mediamodule.h"
#include "Text/videocardpictures.h"
#include "Platform/videoframeloader.h"
#include "Network/chattransferkeeper.h"
#include "Text/durationprobequeue.h"
#include "Text/messagefiles.h"
#include "Text/styledocumentlayout.h"
#include "Text/styletextbrowser.h"
#include "Text/vmfbody.h"
#include "View/viewlog.h"

#include <QDomDocument>
#include <QFileInfo>
#include <QFileIconProvider>
#include <QImageReader>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextBlock>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

QFileIconProvider *LogTextBrowser::m_iconProvider = nullptr;

namespace {

const QColor linkColour(53, 110, 254);
const QString deletePicture = QStringLiteral(":/images/Tool/delete.png");
const QString emoticonStart = QStringLiteral("/:");

// A body far longer than a favourite shows is first cut to what can be: its
// text to one character past the bound (so the cut is marked as before), its
// pieces to one past theirs, every element closed. The tree built of it then
// stays small however long the stored body is. Empty where the whole body
// would not be read either: not well formed, a declaration, nested too deep.
QString shownPart(const QString &body, int maxChars, int maxPieces, int maxRead)
{
    // The reader goes through a run of text whole before it hands it over:
    // it is given no more than the shown part can span, and the tag that
    // hands over the text it ends in.
    const bool cut = body.size() > maxRead;
    int end = maxRead;
    if (cut) {
        // Not inside a reference, which would spoil the text before it.
        const int reference = body.lastIndexOf(QLatin1Char('&'), end - 1);
        if (reference >= 0 && body.indexOf(QLatin1Char(';'), reference) >= end)
            end = reference;
    }
    QXmlStreamReader reader(cut ? body.left(end) + QLatin1Char('<') : body);
    QString part;
    QXmlStreamWriter writer(&part);
    int depth = 0;
    int pieces = 0;
    int charsLeft = maxChars + 1;
    bool full = false;
    while (!full && !reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return QString();
        case QXmlStreamReader::StartElement:
            if (++depth > BoundedXml::MaxDepth)
                return QString();
            if (depth == 2 && ++pieces > maxPieces + 1) {
                full = true;
                break;
            }
            writer.writeStartElement(reader.name().toString());
            writer.writeAttributes(reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters: {
            const QStringRef text = reader.text();
            int keep = qMin(text.size(), charsLeft);
            if (keep < text.size() && keep > 0 && text.at(keep - 1).isHighSurrogate())
                --keep;
            writer.writeCharacters(text.left(keep).toString());
            charsLeft -= keep;
            full = keep < text.size();
            break;
        }
        default:
            break;
        }
    }
    if (!full && !cut && reader.hasError())
        return QString();
    writer.writeEndDocument();
    return part;
}

// The text as far as charsLeft allows, never half a surrogate pair; false
// once cut there.
bool cutToChars(QString *text, int *charsLeft)
{
    if (text->size() <= *charsLeft) {
        *charsLeft -= text->size();
        return true;
    }
    int keep = *charsLeft;
    if (keep > 0 && text->at(keep - 1).isHighSurrogate())
        --keep;
    text->truncate(keep);
    *charsLeft = 0;
    return false;
}

} // namespace

const QRegularExpression &LogTextBrowser::webAddress()
{
    static const QRegularExpression pattern(
        QStringLiteral("((http|https|ftp)://|(www)\\.)(\\w+)(\\.?[\\.a-z0-9/:?%&=\\-_+#;]*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

LogTextBrowser::LogTextBrowser(PictureDecodeService &pictures, QWidget *parent, const MessageViewContext &context)
    : MessageBrowser(pictures, parent, context, StatusRow{50, 29, 54})
    , m_cursor(textCursor())
    , m_nameMap(nullptr)
    , m_layout(nullptr)
    , m_durationProbes(nullptr)
{
    if (!m_iconProvider)
        m_iconProvider = new QFileIconProvider;
    setWordWrapMode(QTextOption::WrapAnywhere);
    connect(this, &LogTextBrowser::viewSignMessage, this, &LogTextBrowser::onViewSignMessage, Qt::QueuedConnection);
    m_lastTime = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
    m_layout = new LogDocumentLayout(document());
    document()->setDocumentLayout(m_layout);
    setupTextObject();
    connect(this, &QTextBrowser::anchorClicked, this, &LogTextBrowser::onOpenLink);
    // Links are ours to follow: the browser must neither load them as pages
    // nor hand them to the desktop itself.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // Clips are measured a few at a time through the media module, loaded
    // by the first clip shown.
    m_durationProbes = new DurationProbeQueue(
        [this](QObject *owner) -> MediaPlayer * {
            MediaModule *module = mediaModule();
            return module ? module->createPlayer(owner) : nullptr;
        },
        this);
    connect(m_durationProbes, &DurationProbeQueue::measured, this, &LogTextBrowser::onAudioDurationChanged);
    m_videoPictures = new VideoCardPictures(this);
    connect(m_videoPictures, &VideoCardPictures::loaded, this, &LogTextBrowser::showVideoPicture);

    m_cursor.movePosition(QTextCursor::Start);
    QTextFrameFormat root = document()->rootFrame()->frameFormat();
    root.setPadding(5);
    document()->rootFrame()->setFrameFormat(root);
    QTextBlockFormat first = m_cursor.blockFormat();
    first.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
    m_cursor.setBlockFormat(first);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setNetworkAccessManager(m_context.network);
}

void LogTextBrowser::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_context.network = manager;
    m_linkIcons = std::make_unique<LinkCardIcons>(*this, manager, m_context.companyOrigin,
                                                  [](const QImage &icon, const QString &title, const QString &desc) {
                                                      return drawLinkCard(icon, title, desc, true);
                                                  },
                                                  pictureDecoder(), LinkIconSize);
}

LogTextBrowser::~LogTextBrowser()
{
    document()->disconnect(this);
    // A file that still completes is recorded.
    releaseTransfers(m_transfers);
    // So are clip and picture downloads; they delete themselves once their
    // run is over.
    for (auto it = m_clipDownloads.constBegin(); it != m_clipDownloads.constEnd(); ++it) {
        it.key()->disconnect(this);
        releaseViewDownload(m_context.transfers, it.key());
    }
    for (FileSocketThreadForDownload *thread : qAsConst(m_pictureDownloads)) {
        thread->disconnect(this);
        releaseViewDownload(m_context.transfers, thread);
    }
}

void LogTextBrowser::clean()
{
    // Removed through a cursor first, so the animated objects go with their
    // characters; clear() then drops the pictures kept for them.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.removeSelectedText();
    document()->clear();
    m_cursor = QTextCursor(document());
    m_frameById.clear();
    m_shownFavourite.clear();
    for (auto it = m_playingPlayers.constBegin(); it != m_playingPlayers.constEnd(); ++it) {
        it.key()->disconnect(this);
        it.key()->stop();
        it.key()->deleteLater();
    }
    m_playingPlayers.clear();
    forgetPress();
}

void LogTextBrowser::setNameMap(QMap<QString, QString> *map)
{
    m_nameMap = map;
}

void LogTextBrowser::scrollToBottom()
{
    QScrollBar *bar = verticalScrollBar();
    if (bar->maximum() != bar->minimum())
        bar->setValue(bar->maximum());
}

QString LogTextBrowser::downloadFolder() const
{
    if (!m_downloadFolder.isEmpty())
        return m_downloadFolder;
    if (m_context.settings)
        return m_context.settings->downloadPath();
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

void LogTextBrowser::recordFrame(const QString &id, QTextFrame *frame)
{
    if (!id.isEmpty() && !frameOf(id))
        m_frameById.insert(id, frame);
}

bool LogTextBrowser::isLiveFrame(const QTextFrame *frame) const
{
    return frame && frame->document() == document() && frame != document()->rootFrame();
}

QTextCharFormat LogTextBrowser::noticeFormat() const
{
    QTextCharFormat format;
    format.setFontWeight(50);
    format.setFontFamily(font().family());
    format.setForeground(QBrush(Qt::black, Qt::SolidPattern));
    return format;
}

void LogTextBrowser::beginInsertCollectionFrame(const QString &id)
{
    QTextFrameFormat format = messageFrameFormat(3);
    format.setTopMargin(1);
    format.setBottomMargin(2);
    format.setRightMargin(24);
    format.setLeftMargin(0);
    QTextFrame *frame = m_cursor.insertFrame(format);
    recordFrame(id, frame);
}

bool LogTextBrowser::cutToEmoticons(QString *text, int *emoticonsLeft) const
{
    for (int from = text->indexOf(emoticonStart); from >= 0; from = text->indexOf(emoticonStart, from)) {
        const auto code = emoticonAt(*text, from);
        if (code == emoticonMap()->constEnd()) {
            from += emoticonStart.size();
            continue;
        }
        if (*emoticonsLeft == 0) {
            text->truncate(from);
            return false;
        }
        --*emoticonsLeft;
        from += code.key().size();
    }
    return true;
}

void LogTextBrowser::appendCollectionMessage(const QString &favouriteId, const QString &body)
{
    m_cursor.movePosition(QTextCursor::Start);
    m_shownFavourite = favouriteId;
    QDomDocument dom;
    const bool huge = body.size() > CutAboveChars;
    if (!BoundedXml::setContent(dom, huge ? shownPart(body, MaxCollectionChars, MaxCollectionPieces, 2 * CutAboveChars) : body,
                                lcView()))
        return;
    // One layout for the whole favourite: each later piece nests inside the
    // card before it, so laying out per piece would lay out every card
    // around it again, in time growing with the square of the pieces.
    m_cursor.beginEditBlock();
    const auto endEdit = qScopeGuard([this] { m_cursor.endEditBlock(); });
    const CutNotice cut = CutNotice::of(dom.documentElement());
    if (cut.refused) {
        beginInsertCollectionFrame(favouriteId);
        m_cursor.insertText(CutNotice::refusedLine(), noticeFormat());
        return;
    }
    int pieces = 0;
    // The favourite's own bound cuts its text before this one is reached.
    EmoticonCount emoticons;
    emoticons.most = MaxCollectionEmoticons;
    int charsLeft = MaxCollectionChars;
    int emoticonsLeft = MaxCollectionEmoticons;
    auto withinBound = [&charsLeft](QString *text) { return cutToChars(text, &charsLeft); };
    auto withinEmoticons = [this, &emoticonsLeft](QString *text) { return cutToEmoticons(text, &emoticonsLeft); };
    auto reportCut = [this, &favouriteId] {
        m_cursor.insertText(QString(QChar(0x2026)));
        qCWarning(lcView) << "favourite" << favouriteId << "shown up to its first" << MaxCollectionChars
                          << "characters or" << MaxCollectionEmoticons << "emoticons";
    };
    for (QDomNode node = dom.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull())
            continue;
        if (++pieces > MaxCollectionPieces) {
            qCWarning(lcView) << "favourite" << favouriteId << "shown up to its first" << MaxCollectionPieces
                              << "pieces";
            return;
        }
        const QString tag = element.tagName();
        if (tag == QLatin1String("at")) {
            beginInsertCollectionFrame(favouriteId);
            const QString text = element.text();
            // Without "id;name" the whole text is the name.
            QString name = text.contains(QLatin1Char(';')) ? text.section(QLatin1Char(';'), 1, 1) : text;
            const bool whole = withinBound(&name);
            const QTextCharFormat before = m_cursor.charFormat();
            QTextCharFormat blue;
            blue.setForeground(QBrush(QColor(0, 0, 255), Qt::SolidPattern));
            m_cursor.insertText(QStringLiteral("@") + name, blue);
            m_cursor.setCharFormat(before);
            if (!whole) {
                reportCut();
                return;
            }
        } else if (tag == QLatin1String("Text")) {
            beginInsertCollectionFrame(favouriteId);
            QString text = element.text();
            bool whole = withinBound(&text);
            whole = withinEmoticons(&text) && whole;
            renderLinkedText(m_cursor, text, &emoticons);
            if (!whole) {
                reportCut();
                return;
            }
        } else if (tag == QLatin1String("File")) {
            bool stop = false;
            renderCollectionFile(favouriteId, element, &stop);
            if (stop)
                return;
        }
    }
    const QStringList lines = cut.lines();
    if (!lines.isEmpty()) {
        beginInsertCollectionFrame(favouriteId);
        m_cursor.insertText(lines.join(QChar::LineSeparator), noticeFormat());
    }
}

void LogTextBrowser::insertLinks(QTextCursor &cursor, const QString &segment)
{
    int from = 0;
    while (from < segment.size()) {
        const QRegularExpressionMatch match = webAddress().match(segment, from);
        if (!match.hasMatch()) {
            cursor.insertText(segment.mid(from));
            return;
        }
        if (match.capturedStart() > from)
            cursor.insertText(segment.mid(from, match.capturedStart() - from));
        const QTextCharFormat before = cursor.charFormat();
        // The target is set as data, never parsed as markup.
        QTextCharFormat link;
        link.setAnchorHref(match.captured());
        link.setAnchor(true);
        link.setFontUnderline(true);
        link.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        link.setForeground(QBrush(linkColour, Qt::SolidPattern));
        cursor.insertText(match.captured(), link);
        cursor.setCharFormat(before);
        from = match.capturedEnd();
        if (match.capturedLength() == 0)
            ++from;
    }
}

void LogTextBrowser::renderLinkedText(QTextCursor &cursor, const QString &text, EmoticonCount *count)
{
    // One layout for the whole text: every link and code is a piece of the
    // same paragraph, which a layout per piece would break into lines again.
    cursor.beginEditBlock();
    const auto endEdit = qScopeGuard([&cursor] { cursor.endEditBlock(); });
    int from = 0;
    while (from < text.size()) {
        // Once the emoticons are drawn, the rest is one run of text.
        const int marker = count->shown < count->most ? text.indexOf(emoticonStart, from) : -1;
        insertLinks(cursor, text.mid(from, marker < 0 ? -1 : marker - from));
        if (marker < 0)
            return;
        const auto code = emoticonAt(text, marker);
        if (code != emoticonMap()->constEnd()) {
            insertEmoticon(cursor, code.key(), code.value().first, count);
            from = marker + code.key().size();
        } else {
            cursor.insertText(emoticonStart);
            from = marker + emoticonStart.size();
        }
    }
}

void LogTextBrowser::readFileElement(const QDomElement &element, QString *host, quint16 *port, QString *fileId)
{
    m_fileName = FieldBounds::middleCut(element.attribute(QStringLiteral("name")), FieldBounds::FileName);
    m_fileSize = element.attribute(QStringLiteral("size"));
    m_voiceSeconds = element.attribute(QStringLiteral("wavesec"));
    m_fileType = element.attribute(QStringLiteral("type")).toInt();
    const QString text = element.text();
    *fileId = text.contains(QLatin1Char(';')) ? text.section(QLatin1Char(';'), 1, 1) : QString();
    const MessageFileServer server = fileServerFor(element.attribute(QStringLiteral("fshost")));
    *host = server.host;
    *port = server.port;
}

void LogTextBrowser::insertPictureFile(QTextCursor &cursor, const QString &path, const QString &name,
                                       bool fallbackAtOwnSize)
{
    if (fallbackAtOwnSize && !QImageReader(path).canRead()) {
        const QImage image(deletePicture);
        insertScaledImage(cursor, image, image.width(), image.height(), name);
        return;
    }
    // Decoded on a worker; a placeholder of its size stands there until then.
    GIFTextBrowser::insertPictureFile(cursor, path, name, PictureWidth, PictureHeight);
}

void LogTextBrowser::renderCollectionFile(const QString &favouriteId, const QDomElement &element, bool *stop)
{
    QString host;
    quint16 port = 0;
    QString fileId;
    readFileElement(element, &host, &port, &fileId);
    switch (m_fileType) {
    case VmfBody::File:
    case VmfBody::Folder: {
        struct_DownInfo info;
        info.ip = host;
        info.port = port;
        info.fileId = fileId;
        info.msgId = favouriteId;
        info.fileName = m_fileName;
        info.size = m_fileSize.toULongLong();
        info.isFolder = m_fileType == VmfBody::Folder;
        const QString localPath = MessageFiles::pathByMessage(m_context.store, favouriteId);
        addCancelDownload(info, localPath, !localPath.isEmpty(), false);
        return;
    }
    case VmfBody::Picture: {
        beginInsertCollectionFrame(favouriteId);
        const QString name = m_fileName;
        // The copy the favourites window saved; else the base name, inside the download folder.
        const QString saved = m_context.store ? m_context.store->favouritePath(favouriteId) : QString();
        const QString base = TransferPaths::safeFileName(name);
        if (!saved.isEmpty() && QFileInfo(saved).size() > 0)
            m_fileName = saved;
        else
            m_fileName = base.isEmpty() ? QString() : downloadFolder() + QLatin1Char('/') + base;
        insertPictureFile(m_cursor, m_fileName, name, false);
        return;
    }
    case VmfBody::Voice: {
        const QString saved = m_context.store ? m_context.store->favouritePath(favouriteId) : QString();
        const QString base = TransferPaths::safeFileName(m_fileName);
        if (!saved.isEmpty()) {
            addCollectionVoice(favouriteId, saved);
        } else if (fileId.isEmpty() || base.isEmpty()) {
            // Nothing to ask the file server for: it fails as a failed download does.
            beginInsertCollectionFrame(favouriteId);
            insertClipFailure(KindVoice, base.isEmpty() ? m_fileName : downloadTarget(downloadFolder(), base));
        } else {
            downloadVoice(host, port, fileId, favouriteId, m_fileName, KindVoice);
        }
        *stop = true;
        return;
    }
    case VmfBody::Video:
        beginInsertCollectionFrame(favouriteId);
        m_cursor.insertText(tr("Received a video message, view it on your phone"), noticeFormat());
        m_cursor.movePosition(QTextCursor::End);
        return;
    default:
        return;
    }
}
