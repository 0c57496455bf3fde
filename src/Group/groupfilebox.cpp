/*
 * Shows one file of a group as a list row and runs its transfers: upload, download, opening and
 * removal. A row starts either from a listed file or around an upload already under way. Its
 * single reply pointer serves both directions, and a live download object marks the transfer as a
 * download. Clicks lead to a request, whose signals move the progress bar and end in a success or
 * failure handler that puts the row back into its resting look. Painting reads the stored texts,
 * the failure text and the bar's visibility, so handlers change those and then ask for a repaint.
 */
#include "groupfilebox.h"

#include "groupfilerequests.h"
#include "Data/appsettings.h"
#include "Network/boundedreply.h"
#include "Network/fieldbounds.h"
#include "Network/loginvalues.h"
#include "Data/Store/groupsharestore.h"
#include "Network/privatefiles.h"
#include "Network/transferpaths.h"
#include "Tool/qbasemessagebox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>

#include <limits>

namespace {

// Holds the replaceable file chooser for all rows. While it is empty, the save handlers fall back
// to QFileDialog.
GroupFileBox::SaveChooser &saveChooser()
{
    static GroupFileBox::SaveChooser chooser;
    return chooser;
}

// Works like saveChooser(): one holder for all rows, and while it is empty open() goes to
// QDesktopServices.
GroupFileBox::Opener &opener()
{
    static GroupFileBox::Opener instance;
    return instance;
}

// The system's icon for the kind of file, one per suffix.
// Texts sit in boxes at least this high, more for a larger font.
constexpr int LineHeight = 20;
// Room kept for a name, in average characters, and between uploader and time.
constexpr int OrdinaryNameChars = 24;
constexpr int UploaderChars = 12;
constexpr int Gap = 8;

// A font 15 pixels high still gets a 20 pixel line, one of 24 gets 26. Row height and text layout
// both build on this value, so they stay in step.
int lineHeight(const QFontMetrics &metrics)
{
    return qMax(LineHeight, metrics.height() + 2);
}

// Looks the icon up by lower-case suffix, so "A.PDF" and "b.pdf" share one entry. The provider is
// asked about a made-up name such as "file.pdf", so the listed file need not exist on this
// computer.
QPixmap filePixmap(const QString &fileName)
{
    static QHash<QString, QPixmap> cache;
    // Suffixes come from the listing: a share of many odd ones must not keep
    // a picture for each.
    constexpr int MostSuffixes = 64;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    auto it = cache.find(suffix);
    if (it == cache.end()) {
        // When a new suffix meets 64 stored ones the whole cache is emptied. That invalidates
        // iterators, but "it" is assigned anew by the insert below before it is used.
        if (cache.size() >= MostSuffixes)
            cache.clear();
        QIcon icon = QFileIconProvider().icon(QFileInfo(QStringLiteral("file.") + suffix));
        // Without a desktop icon theme the style's own file icon stands in.
        if (icon.pixmap(32, 32).isNull())
            icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
        it = cache.insert(suffix, icon.pixmap(32, 32));
    }
    return it.value();
}

// Shortens the time by its distance from today: "14:05" for today, "03-09" for an earlier day of
// this year, "23-03-09" for another year. The constructors store the result, so a row that stays
// open keeps its text past midnight.
QString listedTimeText(const QDateTime &time)
{
    const QDate today = QDate::currentDate();
    if (time.date() == today)
        return time.toString(QStringLiteral("hh:mm"));
    if (time.date().year() == today.year())
        return time.toString(QStringLiteral("MM-dd"));
    return time.toString(QStringLiteral("yy-MM-dd"));
}

// popupMode 1 is QToolButton::MenuButtonPopup. Its 16 pixels of right padding equal the width of
// the menu part, so the text does not run under the arrow.
const char *const ButtonStyle =
    "QToolButton{border:1px solid #B7B7B7;border-radius:2px;padding:3px 2px;background-color:#EEF7FD;}"
    "QToolButton[popupMode=\"1\"]{padding-right:16px;}"
    "QToolButton:hover{background-color:#DADADA;}"
    "QToolButton:pressed{background-color:#C2C2C2;}"
    "QToolButton::menu-button{border:1px solid #B7B7B7;border-top-right-radius:3px;"
    "border-bottom-right-radius:3px;width:16px;}"
    "QToolButton::menu-arrow{image:url(:/images/Tool/array_down.png);}";

const char *const CancelStyle =
    "QToolButton{border:none;background:transparent;image:url(:/images/Tool/delete.png);}"
    "QToolButton:hover{image:url(:/images/Tool/delete_hover.png);}"
    "QToolButton:pressed{image:url(:/images/Tool/delete_pressed.png);}";

} // namespace

// Takes effect for all rows at once, since the holder is static. Setting an empty chooser brings
// the ordinary file dialog back.
void GroupFileBox::setSaveChooser(SaveChooser chooser)
{
    saveChooser() = std::move(chooser);
}

void GroupFileBox::setOpener(Opener instance)
{
    opener() = std::move(instance);
}

// Makes the row for a file from the listing. build() has to run before the settings below it,
// because it creates the button and the menu actions they change.
GroupFileBox::GroupFileBox(const GroupFileServices &services, bool isAdmin, const cloudFileInfo &info,
                           const QString &groupId, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_groupId(groupId)
    , m_info(info)
{
    // The lookup fills m_localPath when this group's file has a recorded local copy. The result
    // decides between "Open" and "Download" and which menu entries are shown.
    m_recorded = GroupShareStore(m_services.database).localPath(m_info.fileId, m_groupId, &m_localPath);
    build();
    m_actionButton->setText(m_recorded ? tr("Open") : tr("Download"));
    m_saveAsAction->setVisible(!m_recorded);
    m_openFolderAction->setVisible(m_recorded);
    m_downloadAgainAction->setVisible(m_recorded);
    setRemoveEnabled(isAdmin);
    m_timeText = listedTimeText(m_info.createTime);
}

// Makes the row for an upload already started. localPath is the file being sent, so the row can
// open it without a download. The row takes charge of the reply and aborts and deletes it if it is
// destroyed first.
GroupFileBox::GroupFileBox(const GroupFileServices &services, const cloudFileInfo &info, QNetworkReply *reply,
                           const QString &groupId, const QString &localPath, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_groupId(groupId)
    , m_localPath(localPath)
    , m_info(info)
    , m_reply(reply)
{
    build();
    m_actionButton->setText(tr("Open"));
    m_saveAsAction->setVisible(false);
    m_removeAction->setEnabled(true);
    m_actionButton->hide();
    m_progressBar->show();
    m_cancelButton->show();
    m_timeText = listedTimeText(m_info.createTime);
    if (m_reply) {
        connect(m_reply, &QNetworkReply::uploadProgress, this, &GroupFileBox::onFileProgress);
        connect(m_reply, &QNetworkReply::errorOccurred, this, &GroupFileBox::onError);
        // Queued, so the answer is handled from the event loop and not inside the reply's own
        // signal. The error signal is direct, so onError has already let go of a failed reply by
        // then.
        connect(m_reply, &QNetworkReply::finished, this, &GroupFileBox::onUpdateFinished, Qt::QueuedConnection);
    }
}

GroupFileBox::~GroupFileBox()
{
    // A download stops, removes its temporary file and takes its reply along.
    if (m_download) {
        // The reply goes with the download. Clearing the pointer keeps the block below from
        // aborting and deleting it a second time.
        m_reply = nullptr;
        m_download.reset();
    }
    if (m_reply) {
        // abort() emits its signals at once. Without the disconnect they would reach slots of a
        // row that is being destroyed.
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

// Makes the child widgets, menu and cached texts for both constructors. It reads m_info, which
// must be set by then, and leaves the row in its resting look with the bar and the cancel button
// hidden.
void GroupFileBox::build()
{
    m_progressBar = new QProgressBar(this);
    m_progressBar->setTextVisible(false);
    // The bar counts in thousandths. onFileProgress scales the bytes to this range, so sizes
    // beyond an int still fit.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setValue(0);
    m_progressBar->hide();

    m_cancelButton = new QToolButton(this);
    m_cancelButton->setAutoRaise(true);
    m_cancelButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_cancelButton->setIconSize(QSize(20, 20));
    m_cancelButton->setToolTip(tr("Cancel"));
    m_cancelButton->setStyleSheet(QLatin1String(CancelStyle));
    connect(m_cancelButton, &QToolButton::released, this, &GroupFileBox::onDownloadCancel);
    m_cancelButton->hide();

    m_actionButton = new QToolButton(this);
    auto *menu = new QMenu(m_actionButton);
    m_saveAsAction = menu->addAction(tr("Save As"), this, &GroupFileBox::onSaveAs);
    m_openFolderAction = menu->addAction(tr("Open Folder"), this, &GroupFileBox::onOpenFolder);
    m_downloadAgainAction = menu->addAction(tr("Download again"), this, &GroupFileBox::onReDown);
    m_removeAction = menu->addAction(tr("Remove"), this, &GroupFileBox::onRemove);
    m_actionButton->setMenu(menu);
    // In this mode the arrow part opens the menu, while the rest of the button acts directly
    // through onDownload.
    m_actionButton->setPopupMode(QToolButton::MenuButtonPopup);
    m_actionButton->setStyleSheet(QLatin1String(ButtonStyle));
    connect(m_actionButton, &QToolButton::released, this, &GroupFileBox::onDownload);

    m_fileIcon = filePixmap(m_info.fileName).scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_sizeText = LLtoString(m_info.fileSize);
    setMinimumSize(200, sizeHint().height());
}

QSize GroupFileBox::sizeHint() const
{
    return QSize(100, rowHeight(font()));
}

// Two text lines plus 10 pixels, of which textLayout uses 4 above and 4 below. Lines of 20 give
// exactly the minimum of 50, lines of 26 give 62.
int GroupFileBox::rowHeight(const QFont &font)
{
    return qMax(50, 2 * lineHeight(QFontMetrics(font)) + 10);
}

// Works out the width at which an ordinary name with its size, or an uploader with the time, fits
// uncut beside the button. The 40 for the icon and the 15 before the button repeat the numbers in
// textLayout, so change them together.
int GroupFileBox::roomyWidth(const QFont &font)
{
    const QFontMetrics metrics(font);
    const int name = metrics.averageCharWidth() * OrdinaryNameChars + metrics.horizontalAdvance(QStringLiteral("(999.99K)"));
    const int second = metrics.averageCharWidth() * UploaderChars + Gap
        + metrics.horizontalAdvance(QStringLiteral("00-00 00:00"));
    // The action button at its wider text.
    QToolButton probe;
    // The button's width depends on its font, menu, popup mode and style sheet, so the probe gets
    // the same ones as the real button. It is measured and never shown.
    probe.setFont(font);
    probe.setMenu(new QMenu(&probe));
    probe.setPopupMode(QToolButton::MenuButtonPopup);
    probe.setStyleSheet(QLatin1String(ButtonStyle));
    probe.setText(tr("Download"));
    return 40 + qMax(name, second) + 15 + probe.sizeHint().width();
}

// Computes the cut texts and their boxes for paintEvent. The progress bar's visibility picks
// between the resting and the transfer layout. Room is held at zero or above, so a very narrow row
// gives empty texts and not negative widths.
GroupFileBox::TextLayout GroupFileBox::textLayout() const
{
    const QRect r = contentsRect();
    const QFontMetrics metrics = fontMetrics();
    const int line = lineHeight(metrics);
    const int left = r.left() + 40;
    const int secondTop = r.bottom() - 4 - line;
    TextLayout layout;
    if (!m_progressBar->isVisible()) {
        // The texts end where the action button's margin begins.
        const int room = qMax(0, r.right() - m_actionButton->width() - 15 - left + 1);
        // The size is measured first and never cut; only the name gives way. With 200 pixels of
        // room and a size 60 wide, the name gets 140.
        const QString suffix = QStringLiteral("(%1)").arg(m_sizeText);
        layout.firstText = metrics.elidedText(m_info.fileName, Qt::ElideRight,
                                              qMax(0, room - metrics.horizontalAdvance(suffix)), Qt::TextShowMnemonic)
            + suffix;
        layout.first = QRect(left, r.top() + 4, room, line);
        // Returning here leaves layout.time empty, which tells paintEvent to draw no time.
        if (!m_failure.isEmpty()) {
            // The failure takes the whole second line.
            layout.secondText = metrics.elidedText(m_failure, Qt::ElideRight, room, Qt::TextShowMnemonic);
            layout.second = QRect(left, secondTop, room, line);
            return layout;
        }
        // The time is placed first, at the right edge, and the uploader gets what is left. With
        // 200 pixels of room and a time 40 wide, the uploader has 152 after the gap of 8.
        const int timeWidth = qMin(room, metrics.horizontalAdvance(m_timeText));
        layout.time = QRect(left + room - timeWidth, secondTop, timeWidth, line);
        const int userRoom = qMax(0, room - timeWidth - Gap);
        layout.secondText = metrics.elidedText(m_info.createUserName, Qt::ElideRight, userRoom, Qt::TextShowMnemonic);
        layout.second = QRect(left, secondTop, userRoom, line);
    } else {
        // Beside the progress bar.
        const int room = qMax(0, m_progressBar->x() - Gap - left);
        layout.firstText = metrics.elidedText(m_info.fileName, Qt::ElideRight, room, Qt::TextShowMnemonic);
        layout.first = QRect(left, r.top() + 4, room, line);
        layout.secondText = m_sizeText;
        // The size is not shortened here. Its box grows to the text's width when the room beside
        // the bar is smaller.
        layout.second = QRect(left, secondTop, qMax(room, metrics.horizontalAdvance(m_sizeText)), line);
    }
    return layout;
}

// Removal is open to the uploader and to administrators, and this sets the entry for both cases.
void GroupFileBox::setRemoveEnabled(bool isAdmin)
{
    m_removeAction->setEnabled(m_info.createUserId == m_services.login.userId || isAdmin);
}

// Called when the user's role changes. Own files are skipped because their uploader may remove
// them in any role.
void GroupFileBox::updateRole(bool isAdmin)
{
    if (m_info.createUserId != m_services.login.userId)
        m_removeAction->setEnabled(isAdmin);
}

void GroupFileBox::warn(const QString &text, const QString &title)
{
    QBaseMessageBox::tell(this, text, QBaseMessageBox::warn, title);
}

// Stores the reason that textLayout shows in place of uploader and time. An empty text clears the
// failure, the tool tip and the accessible description together.
void GroupFileBox::setFailure(const QString &text)
{
    m_failure = text;
    // The line may be cut in a narrow row; the whole of it shows on hover.
    setToolTip(text);
    setAccessibleDescription(text);
    update();
}

// Puts the row into its final failed state. Callers have already let go of the reply. From here on
// m_uploadFailed gives the cancel button another meaning: onDownloadCancel then asks for the row's
// removal without a question.
void GroupFileBox::failUpload(const QString &why)
{
    m_uploadFailed = true;
    setFailure(why);
    m_progressBar->hide();
    // Nothing of it is on the server: no Open, only letting the row go.
    m_actionButton->hide();
    m_cancelButton->setToolTip(tr("Remove from the list"));
    m_cancelButton->show();
    update();
    emit sgnUploadFailed(why);
}

void GroupFileBox::open(const QString &path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
}

// --- opening -----------------------------------------------------------------

void GroupFileBox::onDownload()
{
    // A known local copy is opened and nothing is fetched, so the same button serves as "Open" and
    // "Download".
    if (!m_localPath.isEmpty()) {
        open(m_localPath);
        return;
    }
    if (m_info.url.isEmpty() || m_download)
        return;
    // The name comes from the listing and may leave nothing usable. The file id is tried next,
    // then a fixed word, so the target always has a file name.
    QString name = TransferPaths::safeFileName(m_info.fileName);
    if (name.isEmpty())
        name = TransferPaths::safeFileName(m_info.fileId);
    if (name.isEmpty())
        name = QStringLiteral("download");
    const QString folder = m_services.settings.downloadPath();
    startDownload(TransferPaths::freePath(folder, name), false);
}

void GroupFileBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_localPath.isEmpty())
        open(m_localPath);
    QWidget::mouseDoubleClickEvent(event);
}

void GroupFileBox::onOpenFolder()
{
    if (!m_localPath.isEmpty())
        open(QFileInfo(m_localPath).absolutePath());
}

// --- downloads ---------------------------------------------------------------

void GroupFileBox::onSaveAs()
{
    if (m_info.url.isEmpty() || m_download)
        return;
    const QString caption = tr("Save File");
    const QString proposed = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QLatin1Char('/')
        + TransferPaths::safeFileName(m_info.fileName);
    const QString target = saveChooser()
        ? saveChooser()(this, caption, proposed)
        : QFileDialog::getSaveFileName(this, caption, proposed, QString(), nullptr, QFileDialog::ShowDirsOnly);
    // An empty path means the user closed the dialog without choosing.
    if (target.isEmpty())
        return;
    startDownload(target, false);
}

void GroupFileBox::onReDown()
{
    if (m_info.url.isEmpty() || m_download)
        return;
    // The known copy is the target, so no question is asked. The dialog appears only when the row
    // has no local path.
    QString target = m_localPath;
    if (target.isEmpty()) {
        const QString caption = tr("Save File");
        const QString proposed = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
            + QLatin1Char('/') + TransferPaths::safeFileName(m_info.fileName);
        target = saveChooser()
            ? saveChooser()(this, caption, proposed)
            : QFileDialog::getSaveFileName(this, caption, proposed, QString(), nullptr, QFileDialog::ShowDirsOnly);
        if (target.isEmpty())
            return;
    }
    startDownload(target, true);
}

// Checks the target, makes the temporary file, then sends the request, and only then changes the
// row. Each early return therefore leaves the path, the failure text and the look as they were.
// warnOnFailure covers only the temporary file; the other two refusals are told in either case.
void GroupFileBox::startDownload(const QString &target, bool warnOnFailure)
{
    // An existing file is only replaced once the new one is complete; its
    // folder must let us do that.
    const QFileInfo existing(target);
    if (existing.exists() && (existing.isDir() || !QFileInfo(existing.absolutePath()).isWritable())) {
        warn(tr("The original file can not be overwritten"));
        return;
    }
    auto file = std::make_unique<QFile>();
    QString error;
    if (!TransferPaths::createTemporary(target, QStringLiteral(".tmp"), file.get(), &error)) {
        if (warnOnFailure)
            warn(tr("Failed to save the file"));
        return;
    }
    QNetworkReply *reply = GroupFileRequests::of(m_services).download(m_info.url, m_info.fileSize);
    if (!reply) {
        // No download has taken over the temporary file yet, so it has to be removed here.
        file->remove();
        warn(tr("Download failed(%1)").arg(int(QNetworkReply::ProtocolInvalidOperationError)));
        return;
    }
    // Kept so a failed download can restore it. A recorded copy stays openable after a failed
    // "Download again"; for a first download this is empty, so the button downloads again.
    m_previousLocalPath = m_recorded ? m_localPath : QString();
    m_localPath = target;
    setFailure(QString());
    if (m_reply)
        m_reply->deleteLater();
    m_reply = reply;
    // The listed size is unsigned. Capping it at the largest qint64 keeps a huge value from
    // turning negative in the conversion.
    const qint64 listed = qint64(qMin<quint64>(m_info.fileSize, std::numeric_limits<qint64>::max()));
    // The download takes over the file and the reply. m_reply stays set beside it so that the
    // cancel button can abort the transfer.
    m_download = std::make_unique<GroupFileDownload>(reply, std::move(file), listed, this);
    connect(m_download.get(), &GroupFileDownload::progress, this, &GroupFileBox::onFileProgress);
    connect(m_download.get(), &GroupFileDownload::finished, this, &GroupFileBox::onDownloadFinished);
    connect(m_download.get(), &GroupFileDownload::failed, this, &GroupFileBox::onDownloadFailed);
    m_progressBar->setValue(0);
    showTransfer();
}

// Serves uploads and downloads alike. 3,000,000 of 4,000,000 bytes sets the bar to 750. A total of
// zero or less, meaning unknown, leaves the bar where it is.
void GroupFileBox::onFileProgress(qlonglong done, qlonglong total)
{
    // Only an upload counts here. The highest figure is kept, so a later, smaller report cannot
    // lower it before onUpdateFinished compares it with the body's length.
    if (m_reply && !m_download && sender() == m_reply)
        m_uploadSent = qMax<qint64>(m_uploadSent, done);
    // The download's bytes are written by the download itself, off this thread.
    if (total > 0)
        m_progressBar->setValue(int(qMin<qint64>(1000, done * 1000 / total)));
}

void GroupFileBox::endDownload()
{
    // The reply belongs to the download and goes with it. With both pointers cleared the row can
    // start another transfer.
    m_reply = nullptr;
    // Called from the download's own signal: it goes once that returns.
    m_download.release()->deleteLater();
}

void GroupFileBox::onDownloadFinished()
{
    // Ignores a signal from a download that the row has already let go.
    if (!m_download || sender() != m_download.get())
        return;
    // The path must be read before endDownload(), which leaves m_download null.
    const QString temporary = m_download->temporaryPath();
    endDownload();
    // Only now is the target touched. If it cannot be replaced, the temporary file is removed and
    // the row returns to the path it had before.
    if (!TransferPaths::replaceFile(temporary, m_localPath)) {
        QFile::remove(temporary);
        m_localPath = m_previousLocalPath;
        showIdle();
        setFailure(tr("The original file can not be overwritten"));
        warn(m_failure);
        return;
    }
    // Saved for the user: his own umask, not the program's owner-only one.
    PrivateFiles::giveToUser(m_localPath);
    recordLocalPath();
    m_actionButton->setText(tr("Open"));
    m_saveAsAction->setVisible(false);
    m_openFolderAction->setVisible(true);
    m_downloadAgainAction->setVisible(true);
    showIdle();
}

// networkError depends on the kind of failure: an HTTP status for Status, a Qt network error code
// for Network. The texts below use it accordingly.
void GroupFileBox::onDownloadFailed(GroupFileDownload::Failure failure, int networkError)
{
    if (!m_download || sender() != m_download.get())
        return;
    // The download has removed its temporary file; an earlier copy stays.
    endDownload();
    m_localPath = m_previousLocalPath;
    showIdle();
    QString why;
    switch (failure) {
    // A cancel leaves the reason empty, so no message appears and the row shows uploader and time
    // again.
    case GroupFileDownload::Failure::Cancelled:
        break;
    case GroupFileDownload::Failure::TooLarge:
        why = tr("Download failed: the server sent more than the file's listed size (%1)").arg(m_sizeText);
        break;
    case GroupFileDownload::Failure::Short:
        why = tr("Download failed: the server sent less than the file's listed size (%1)").arg(m_sizeText);
        break;
    case GroupFileDownload::Failure::Status:
        why = tr("Download failed: the server answered with status %1 instead of the file").arg(networkError);
        break;
    case GroupFileDownload::Failure::Disk:
        why = tr("Failed to save the file");
        break;
    case GroupFileDownload::Failure::Network:
        why = tr("Download failed(%1)").arg(networkError);
        break;
    }
    // Said in the row, where it stays, and at once.
    setFailure(why);
    if (!why.isEmpty())
        warn(why);
}

// m_recorded tells the store whether a record was already known. Setting it afterwards makes this
// path the one a later failed download falls back to.
void GroupFileBox::recordLocalPath()
{
    GroupShareStore(m_services.database).setLocalPath(m_info.fileId, m_groupId, m_localPath, m_recorded);
    m_recorded = true;
}

void GroupFileBox::onDownloadCancel()
{
    if (m_uploadFailed) {
        emit sgnRemoved();
        return;
    }
    // The button only acts on a transfer that is visibly running and still has its reply.
    if (!m_progressBar->isVisible() || !m_reply)
        return;
    // The answer comes later, when the transfer may have ended, so the callback checks the reply
    // again. The abort then arrives as an ordinary error: in onError for an upload, in
    // onDownloadFailed for a download.
    QBaseMessageBox::ask(this, tr("Are you sure you want to cancel?"), QBaseMessageBox::info, this, [this] {
        if (m_reply && m_reply->isRunning())
            m_reply->abort();
    });
}

void GroupFileBox::onError(QNetworkReply::NetworkError code)
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    // A download reports through its own failure.
    if (!reply || reply != m_reply || m_download)
        return;
    // The reply emits finished after its error. Disconnecting and clearing m_reply keep
    // onUpdateFinished from handling the same failure again.
    disconnect(reply, nullptr, this, nullptr);
    m_reply = nullptr;
    reply->deleteLater();
    // Nothing arrived on the server, so the row no longer offers the source file for opening. The
    // reply can still be read below, since deleteLater() waits for the event loop.
    m_localPath.clear();
    // A bound stops a reply as the user's cancel does; only the cancel is silent.
    if (BoundedReply::isTooLarge(reply)) {
        failUpload(tr("Upload failed: the server's answer was too long"));
        return;
    }
    if (BoundedReply::isTimedOut(reply)) {
        failUpload(tr("Upload failed: the server did not answer in time"));
        return;
    }
    switch (code) {
    case QNetworkReply::OperationCanceledError:
        // The user's own cancel leaves no failure text, and the empty reason in the signal tells
        // listeners so.
        showIdle();
        emit sgnUploadFailed(QString());
        return;
    // The body is never sent twice, so a closed connection ends the upload;
    // a reset while the body is still going out is an unknown error to Qt.
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::UnknownNetworkError:
        failUpload(tr("Upload failed: the connection closed before the server answered"));
        return;
    default:
        failUpload(tr("Upload failed(%1)").arg(int(code)));
        return;
    }
}

// --- upload reply --------------------------------------------------------------

void GroupFileBox::onUpdateFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    // A reply that onError has dealt with no longer matches m_reply and stops here.
    if (!reply || reply != m_reply)
        return;
    m_reply = nullptr;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return; // onError has reported it
    // An answer that came before the whole body left tells nothing of the file.
    if (m_uploadSent < reply->request().header(QNetworkRequest::ContentLengthHeader).toLongLong()) {
        failUpload(tr("Upload failed: the server answered before the whole file was sent"));
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(FieldBounds::readReply(reply, FieldBounds::WebAnswerBytes));
    // An accepted upload needs a JSON object with err_code 0. Anything else ends in failUpload
    // with the server's message when it gave one.
    if (!document.isObject()) {
        failUpload(tr("The server's answer to the upload could not be read"));
        return;
    }
    const QJsonObject object = document.object();
    const int code = object.value(QStringLiteral("err_code")).toInt();
    if (code != 0) {
        const QString message = FieldBounds::line(object.value(QStringLiteral("err_msg")).toString(), FieldBounds::Subject);
        failUpload(message.isEmpty() ? tr("Upload failed: the server refused it") : tr("Upload failed: %1").arg(message));
        return;
    }
    // The answer replaces the whole record. The uploader's id is carried over because updateRole
    // compares it with the user's own to keep "Remove" available.
    const QString ownId = m_info.createUserId;
    m_info = cloudFileInfo::fromJson(object.value(QStringLiteral("data")).toObject(), cloudFileInfo::Reply::Upload);
    m_info.createUserId = ownId;
    const bool thisYear = m_info.createTime.date().year() == QDate::currentDate().year();
    // Unlike listedTimeText, a fresh upload shows date and hour together, such as "03-09 14:05",
    // with the year in front when it is not the current one.
    m_timeText = m_info.createTime.toString(thisYear ? QStringLiteral("MM-dd hh:mm") : QStringLiteral("yy-MM-dd hh:mm"));
    m_sizeText = LLtoString(m_info.fileSize);
    m_fileIcon = filePixmap(m_info.fileName).scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_openFolderAction->setVisible(true);
    m_downloadAgainAction->setVisible(true);
    showIdle();
    emit sgnUploadFinsihed();
    // The file id has just come from the server, so the store has no record under it. This must
    // precede recordLocalPath(), which passes the flag on and then sets it.
    m_recorded = false;
    recordLocalPath();
}

// --- remove --------------------------------------------------------------------

void GroupFileBox::onRemove()
{
    // The row stays until the server confirms. When no request could be made there is no reply to
    // wait for and nothing changes.
    if (QNetworkReply *reply = GroupFileRequests::of(m_services).remove(m_info.fileId))
        connect(reply, &QNetworkReply::finished, this, &GroupFileBox::onDeleteFinished);
}

void GroupFileBox::onDeleteFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    // The body is read before the network error is looked at, because an error answer can still
    // carry the server's own reason as JSON. The network error is told only when no object could
    // be read.
    const QJsonDocument document = QJsonDocument::fromJson(FieldBounds::readReply(reply, FieldBounds::WebAnswerBytes));
    if (!document.isObject()) {
        if (reply->error() != QNetworkReply::NoError)
            warn(tr("Remove file failed(%1)")
                     .arg(BoundedReply::isTimedOut(reply) ? BoundedReply::timedOutText() : reply->errorString()),
                 tr("Error"));
        return;
    }
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("err_code")).toInt() != 0) {
        warn(tr("Remove file failed(%1)")
                 .arg(FieldBounds::line(object.value(QStringLiteral("err_msg")).toString(), FieldBounds::Subject)),
             tr("Error"));
        return;
    }
    // The row only announces the removal; it does not delete itself here.
    emit sgnRemoved();
}

// --- look ------------------------------------------------------------------------

void GroupFileBox::showIdle()
{
    m_actionButton->show();
    // Hiding the bar does more than tidy up: textLayout, paintEvent and onDownloadCancel all take
    // its visibility as the sign of a running transfer.
    m_progressBar->hide();
    m_cancelButton->hide();
    update();
}

void GroupFileBox::showTransfer()
{
    m_actionButton->hide();
    m_cancelButton->show();
    m_progressBar->show();
    update();
}

void GroupFileBox::enterEvent(QEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void GroupFileBox::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

// Places the children from the right edge. With r.right() at 299 and a button 70 wide, the button
// starts at 223, the bar at 201 and the cancel button at 277. The bar takes the button's width but
// sits further left, which leaves room for the cancel button beside it.
void GroupFileBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QRect r = contentsRect();
    const QSize hint = m_actionButton->sizeHint();
    const int w = hint.width();
    const int h = hint.height();
    m_actionButton->setGeometry(r.right() - w - 6, (r.top() + r.bottom() - h) / 2, w, h);
    m_progressBar->setGeometry(r.right() - w - 28, (r.top() + r.bottom() - 12) / 2, w, 12);
    m_cancelButton->setGeometry(r.right() - 22, (r.top() + r.bottom() - 20) / 2, 20, 20);
}

void GroupFileBox::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    const QRect r = contentsRect();
    if (m_hovered)
        painter.fillRect(r, QColor(203, 237, 254));
    else {
        painter.setPen(QColor(230, 230, 230));
        painter.drawLine(r.left() + 3, r.top(), r.right() - 3, r.top());
    }
    // The icon is 32 pixels square, so 16 above the middle centres it. With 4 pixels on each side
    // it fills the 40 that textLayout leaves free on the left.
    painter.drawPixmap(QRect(r.left() + 4, (r.top() + r.bottom()) / 2 - 16, 32, 32), m_fileIcon);

    const int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextShowMnemonic;
    const TextLayout texts = textLayout();
    painter.setPen(QColor(51, 51, 51));
    painter.drawText(texts.first, flags, texts.firstText);
    // Red belongs to a failure that is actually shown. During a transfer the second line holds the
    // size, so it stays grey.
    painter.setPen(m_failure.isEmpty() || m_progressBar->isVisible() ? QColor(127, 127, 127) : QColor(204, 0, 0));
    painter.drawText(texts.second, flags, texts.secondText);
    // The box is empty during a transfer and beside a failure, where the time has no place.
    if (!texts.time.isEmpty())
        painter.drawText(texts.time, flags, m_timeText);
}
