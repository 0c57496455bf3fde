/*
 * Shows a group's stored files as a scrolling list and starts uploads into it. The constructor
 * asks for the listing, whose reply is gathered in pieces, read by GroupFileListingJob and turned
 * into m_rows. A listed row gets its widget only when it comes near the visible part: scrolling,
 * resizing and changes to the rows start a timer that runs buildRows(). m_rows holds the order and
 * m_boxes the widgets made so far, so both must be kept in step. The storage figures come with the
 * listing, follow finished uploads and removals, and decide whether an upload may begin.
 */
#include "groupfileview.h"

#include "groupfilebox.h"
#include "groupfilerequests.h"
#include "Group/Engine/groupfilelistingjob.h"
#include "Network/boundedreply.h"
#include "Network/loginvalues.h"
#include "Tool/qbasemessagebox.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMovie>
#include <QNetworkReply>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// The open view of a group by its id. Views enter and leave by themselves, so the map owns none of
// them.
QMap<QString, GroupFileView *> GroupFileView::groupShareMap;

namespace {

GroupFileView::FileChooser &fileChooser()
{
    // Empty until one is set, and onUpload() then uses the system's file dialog.
    static GroupFileView::FileChooser chooser;
    return chooser;
}

bool compareTime(const cloudFileInfo &a, const cloudFileInfo &b)
{
    // A strict comparison, as std::sort needs; files with equal times come out in no particular
    // order.
    return a.createTime < b.createTime;
}

} // namespace

void GroupFileView::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

GroupFileView::GroupFileView(const GroupFileServices &services, bool isAdmin, const QString &groupId,
                             const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_isAdmin(isAdmin)
    , m_groupId(groupId)
{
    // Keeps 40 pixels above the layout free for the upload button, the capacity bar and the
    // painted text, which are placed relative to the contents' top.
    setContentsMargins(0, 40, 0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The list then follows the viewport's width, and eventFilter() passes each new width on to
    // the rows.
    m_scrollArea->setWidgetResizable(true);
    // Rows are made from a timer, once a turn, whatever asked for them.
    m_buildTimer = new QTimer(this);
    m_buildTimer->setSingleShot(true);
    // Starting the timer again while it is pending only restarts it, so a burst of scroll steps
    // ends in one buildRows().
    m_buildTimer->setInterval(0);
    connect(m_buildTimer, &QTimer::timeout, this, &GroupFileView::buildRows);
    // The rows are placed by hand, one under the other: a layout would
    // want every row of the list made.
    m_listWidget = new QWidget(m_scrollArea);
    m_listWidget->installEventFilter(this);
    m_scrollArea->setWidget(m_listWidget);
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, m_buildTimer, QOverload<>::of(&QTimer::start));
    layout->addWidget(m_scrollArea);
    m_cutLabel = new QLabel(this);
    m_cutLabel->setObjectName(QStringLiteral("cutLine"));
    m_cutLabel->setTextFormat(Qt::PlainText);
    m_cutLabel->setWordWrap(true);
    m_cutLabel->setContentsMargins(6, 2, 6, 2);
    m_cutLabel->setStyleSheet(QStringLiteral("color:#7F7F7F"));
    m_cutLabel->hide();
    layout->addWidget(m_cutLabel);

    m_loadingLabel = new QLabel(this);
    m_loadingMovie = new QMovie(QStringLiteral(":/images/Chat/img_loading.gif"), QByteArray(), m_loadingLabel);
    m_loadingLabel->setMovie(m_loadingMovie);
    m_loadingLabel->hide();

    m_uploadButton = new QToolButton(this);
    m_uploadButton->setText(tr("Upload"));
    m_uploadButton->setStyleSheet(QStringLiteral(
        "QToolButton{border-radius: 2px;padding:3 2px;background-color: #0089D8;color:white;border:none}"
        "QToolButton:hover{background-color:#0674B4}QToolButton:pressed{background-color:#1064A0}"));
    connect(m_uploadButton, &QToolButton::released, this, &GroupFileView::onUpload);

    m_capacityBar = new QProgressBar(this);
    m_capacityBar->setTextVisible(false);
    m_capacityBar->setRange(0, 1000);
    m_capacityBar->setValue(0);

    // Needs the loading label and its movie, which it shows and starts.
    getFileList();

    setWindowTitle(title);
    // Rows at the narrowest still show their names and times.
    setMinimumSize(qMax(250, GroupFileBox::roomyWidth(font()) + style()->pixelMetric(QStyle::PM_ScrollBarExtent)), 300);
    groupShareMap.insert(m_groupId, this);
}

GroupFileView::~GroupFileView()
{
    // The entry may belong to another view of the same group that was made later; that one must
    // stay.
    if (groupShareMap.value(m_groupId) == this)
        groupShareMap.remove(m_groupId);
}

GroupFileView *GroupFileView::openGroupShare(const GroupFileServices &services, bool isAdmin,
                                             const QString &groupId, const QString &groupName)
{
    if (GroupFileView *open = groupShareMap.value(groupId)) {
        if (open->isAdmin() != isAdmin)
            open->updateRole(isAdmin);
        open->raise();
        open->activateWindow();
        open->show();
        return open;
    }
    auto *view = new GroupFileView(services, isAdmin, groupId, groupName);
    // Closing deletes the view and its destructor clears the map entry, so the next call makes a
    // fresh view with a new listing.
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
    return view;
}

void GroupFileView::updateRole(const QString &groupId, bool isAdmin)
{
    if (GroupFileView *open = groupShareMap.value(groupId))
        open->updateRole(isAdmin);
}

void GroupFileView::updateRole(bool isAdmin)
{
    // Kept for the rows that buildRows() has yet to make; those already made are told below.
    m_isAdmin = isAdmin;
    for (GroupFileBox *box : qAsConst(m_boxes))
        box->updateRole(isAdmin);
}

void GroupFileView::SortBox(QList<cloudFileInfo> &list)
{
    std::sort(list.begin(), list.end(), compareTime);
}

// --- the list ----------------------------------------------------------------

void GroupFileView::getFileList()
{
    // Without a reply no answer will come, so the error is set here. It is painted in the header
    // and also keeps onUpload() from going on.
    QNetworkReply *reply = GroupFileRequests::of(m_services).list(m_groupId);
    if (!reply) {
        m_listError = tr("The file list could not be loaded");
        update();
        return;
    }
    m_loading = true;
    m_listError.clear();
    // Queued, so postFinished() runs from the event loop and not inside the reply's own signal.
    connect(reply, &QNetworkReply::finished, this, &GroupFileView::postFinished, Qt::QueuedConnection);
    // Taken as it comes, within the reply's bound (GroupFileRequests::list):
    // a reply larger than any listing we keep is stopped, announced or not.
    m_listPieces.clear();
    connect(reply, &QIODevice::readyRead, this, [this, reply] {
        // Kept as the pieces read: growing one buffer of tens of megabytes
        // here would move and fault it in, turn after turn. What the reply
        // buffers is bounded, so is this turn's work.
        for (QByteArray piece = BoundedReply::take(reply); !piece.isEmpty(); piece = BoundedReply::take(reply))
            m_listPieces.append(piece);
        // The pieces gathered so far are of no use then, and their memory is given back at once.
        if (BoundedReply::isTooLarge(reply))
            m_listPieces.clear();
    });
    m_loadingLabel->show();
    m_loadingMovie->start();
}

void GroupFileView::postFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    const bool failed = reply->error() != QNetworkReply::NoError;
    // Bytes may be left that no readyRead handler took; without this the end of the listing could
    // be lost.
    for (QByteArray piece = BoundedReply::take(reply); !piece.isEmpty(); piece = BoundedReply::take(reply))
        m_listPieces.append(piece);
    // A reply stopped for its size says nothing.
    QList<QByteArray> pieces = std::exchange(m_listPieces, QList<QByteArray>());
    if (BoundedReply::isTooLarge(reply))
        pieces.clear();
    // The job answers through a callback when the reply may already be gone, so only the failed
    // flag is captured from it.
    GroupFileListingJob::start(std::move(pieces), this, [this, failed](const GroupFileListing &read) {
        // Cleared only after the listing is read: until then onUpload() has no limits to check
        // against and refuses.
        m_loading = false;
        m_loadingMovie->stop();
        m_loadingLabel->hide();
        if (failed || !read.ok) {
            // The body of a failed reply is read as well, so an error text found in it is shown
            // before the general one.
            m_listError = read.error.isEmpty() ? tr("The file list could not be loaded") : read.error;
            update();
            return;
        }
        QList<cloudFileInfo> files = read.files;
        SortBox(files);
        // Newest first, under the uploads begun meanwhile.
        for (auto it = files.crbegin(); it != files.crend(); ++it)
            m_rows.append(Row{*it, nullptr});
        m_listed = read.listed;
        // The files the server has but the listing job left out. With 12000 listed and 10000 kept,
        // m_cut is 2000 and the label speaks of the newest 10000 of 12000.
        m_cut = read.listed - read.files.size();
        if (m_cut > 0) {
            m_cutLabel->setText(cutText());
            m_cutLabel->show();
        }
        m_totalSize = read.totalSize;
        m_usedSize = read.usedSize;
        m_uploadCountLimit = read.uploadCountLimit;
        m_uploadSizeLimit = read.uploadSizeLimit;
        updateCapacity();
        placeRows();
    });
}

int GroupFileView::rowPitch() const
{
    // One pixel more than the row's height is the gap between rows; the boxes are therefore made
    // pitch - 1 high.
    return GroupFileBox::rowHeight(m_listWidget->font()) + 1;
}

QPair<int, int> GroupFileView::wantedRows() const
{
    const int pitch = rowPitch();
    const int top = m_scrollArea->verticalScrollBar()->value();
    const int height = qMax(1, m_scrollArea->viewport()->height());
    // Covers the visible part and one more viewport below it. With a pitch of 51, a scroll
    // position of 510 and a height of 300, first is 10 and last is 1110 / 51 = 21. Without rows
    // last is -1, below first, and the callers' loops do nothing.
    const int first = qMax(0, top / pitch);
    const int last = qMin(m_rows.size() - 1, (top + 2 * height) / pitch);
    return qMakePair(first, last);
}

int GroupFileView::pendingRows() const
{
    const QPair<int, int> wanted = wantedRows();
    int pending = 0;
    for (int i = wanted.first; i <= wanted.second; ++i)
        pending += m_rows.at(i).box ? 0 : 1;
    return pending;
}

void GroupFileView::buildRows()
{
    const QPair<int, int> wanted = wantedRows();
    const int pitch = rowPitch();
    int made = 0;
    // RowsPerTurn limits the widgets made in one turn; rows that already have theirs are passed
    // over without being counted.
    for (int i = wanted.first; i <= wanted.second && made < RowsPerTurn; ++i) {
        Row &row = m_rows[i];
        if (row.box)
            continue;
        row.box = new GroupFileBox(m_services, m_isAdmin, row.info, m_groupId, m_listWidget);
        connect(row.box, &GroupFileBox::sgnRemoved, this, &GroupFileView::onBoxRemoved);
        row.box->setGeometry(0, i * pitch, m_listWidget->width(), pitch - 1);
        // A child added to a parent that is already visible stays hidden until it is shown.
        row.box->show();
        ++made;
    }
    // Nothing was made, so m_boxes still holds, and the timer is left to rest.
    if (made == 0)
        return;
    // Gathered again from m_rows, because a new box may belong between two older ones and m_boxes
    // keeps the order of the rows.
    m_boxes.clear();
    for (const Row &row : qAsConst(m_rows)) {
        if (row.box)
            m_boxes.append(row.box);
    }
    // The rest is left to the next turn, so input and painting get their chance in between.
    if (pendingRows() > 0)
        m_buildTimer->start();
}

void GroupFileView::placeRows()
{
    const int pitch = rowPitch();
    // The scroll range comes from this height, so it must count rows without a widget too: 200
    // rows at a pitch of 51 make 10200 pixels.
    m_listWidget->setMinimumHeight(m_rows.size() * pitch);
    m_boxes.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        if (GroupFileBox *box = m_rows.at(i).box) {
            box->setGeometry(0, i * pitch, m_listWidget->width(), pitch - 1);
            m_boxes.append(box);
        }
    }
    // Rows without a widget may have moved into view.
    m_buildTimer->start();
}

void GroupFileView::insertRow(int index, const cloudFileInfo &info, GroupFileBox *box)
{
    // Every row below the new one moves down by a pitch, so all are placed again.
    m_rows.insert(index, Row{info, box});
    placeRows();
}

bool GroupFileView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_listWidget && event->type() == QEvent::Resize) {
        const int width = m_listWidget->width();
        // Only the width changes here: the positions depend on the pitch and stay as they are.
        for (GroupFileBox *box : qAsConst(m_boxes))
            box->resize(width, box->height());
        m_buildTimer->start();
    }
    // The event is only watched; the base class's answer lets the list widget handle it as well.
    return QWidget::eventFilter(watched, event);
}

QString GroupFileView::cutText() const
{
    return m_cut > 0 ? tr("Only the newest %1 of the %2 files are listed").arg(m_listed - m_cut).arg(m_listed)
                     : QString();
}

int GroupFileView::fileCount() const
{
    // A failed upload is listed, but not stored.
    int failed = 0;
    for (const Row &row : m_rows)
        failed += row.box && row.box->hasFailedUpload() ? 1 : 0;
    // Files cut from the listing still take a place on the server. With 50 rows, one of them a
    // failed upload, and 10 cut, the count is 59. An upload still running is counted.
    return m_rows.size() - failed + m_cut;
}

void GroupFileView::updateCapacity()
{
    m_totalText = LLtoString(m_totalSize);
    m_usedText = LLtoString(m_usedSize);
    // A group without storage figures has nothing to show a share of.
    const quint64 thousandths = m_totalSize == 0 ? 0 : (m_usedSize * 1000 + 500) / m_totalSize;
    // Held at the top of the bar's range, so a group using more than its storage shows a full bar.
    m_capacityBar->setValue(int(qMin<quint64>(1000, thousandths)));
    // The texts are painted by hand in paintEvent(), so changing them needs a repaint.
    update();
}

QString GroupFileView::capacityText() const
{
    return m_totalText.isEmpty() ? QString() : QStringLiteral("%1/%2").arg(m_usedText, m_totalText);
}

// --- uploads -----------------------------------------------------------------

void GroupFileView::tip(const QString &text, int icon)
{
    QBaseMessageBox::tell(this, text, icon);
}

void GroupFileView::onUpload()
{
    if (m_loading) {
        tip(tr("The file list is still loading"), QBaseMessageBox::info);
        return;
    }
    // After a failed listing the limits and the storage figures are unknown, so nothing below
    // could be checked.
    if (!m_listError.isEmpty()) {
        tip(m_listError, QBaseMessageBox::warn);
        return;
    }
    if (quint64(fileCount()) >= m_uploadCountLimit) {
        tip(tr("The maximum number of files is reached"), QBaseMessageBox::info);
        return;
    }
    const QString path = fileChooser()
        ? fileChooser()(this)
        : QFileDialog::getOpenFileName(this, tr("Select File"),
                                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    const QFileInfo file(path);
    // A cancelled dialog gives an empty path; folders and missing files are turned away as well,
    // without a message.
    if (path.isEmpty() || !file.isFile())
        return;
    const quint64 size = quint64(file.size());
    if (size > m_uploadSizeLimit) {
        tip(tr("The file size exceeds the limit"), QBaseMessageBox::info);
        return;
    }
    // A file that fills the storage exactly is still accepted: with 800 of 1000 used, 200 passes
    // and 201 does not.
    if (m_usedSize + size > m_totalSize) {
        tip(tr("Insufficient storage space"), QBaseMessageBox::info);
        return;
    }
    QNetworkReply *reply = GroupFileRequests::of(m_services).upload(m_groupId, path);
    if (!reply) {
        tip(tr("The file can not be opened"), QBaseMessageBox::warn);
        return;
    }
    const LoginValues &login = m_services.login;
    // Describes the file as a listing would, from local knowledge. It has no fileId, since the
    // server has not given one.
    cloudFileInfo info;
    info.fileName = file.fileName();
    info.createUserName = login.displayName;
    info.createUserId = login.userId;
    info.createTime = QDateTime::currentDateTime();
    info.fileSize = size;
    auto *box = new GroupFileBox(m_services, info, reply, m_groupId, path, m_listWidget);
    connect(box, &GroupFileBox::sgnUploadFailed, this, &GroupFileView::onUploadFailed);
    connect(box, &GroupFileBox::sgnUploadFinsihed, this, &GroupFileView::onUploadFinsih);
    connect(box, &GroupFileBox::sgnRemoved, this, &GroupFileView::onBoxRemoved);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The newest file belongs on top; the row carries its box from the start, so buildRows()
    // passes it over.
    insertRow(0, info, box);
    box->show();
}

void GroupFileView::onUploadFinsih()
{
    auto *box = qobject_cast<GroupFileBox *>(sender());
    if (!box)
        return;
    // Both upload signals are let go, so the size below cannot be added twice for the same box.
    // Its sgnRemoved stays connected, as the row can still be removed.
    disconnect(box, &GroupFileBox::sgnUploadFailed, this, &GroupFileView::onUploadFailed);
    disconnect(box, &GroupFileBox::sgnUploadFinsihed, this, &GroupFileView::onUploadFinsih);
    // An upload counts as used only once it has ended well, so a failed one leaves nothing to take
    // back.
    m_usedSize += box->info().fileSize;
    updateCapacity();
}

void GroupFileView::onUploadFailed(QString text)
{
    auto *box = qobject_cast<GroupFileBox *>(sender());
    if (!box)
        return;
    // The user's cancel takes the row away; a failure stays in it, saying why,
    // until the user lets it go.
    if (text.isEmpty()) {
        takeBox(box);
        return;
    }
    tip(text, QBaseMessageBox::warn);
}

void GroupFileView::onBoxRemoved()
{
    auto *box = qobject_cast<GroupFileBox *>(sender());
    if (!box)
        return;
    // The storage the file took is free again.
    if (!box->info().fileId.isEmpty())
        m_usedSize -= qMin(m_usedSize, box->info().fileSize);
    takeBox(box);
    updateCapacity();
}

void GroupFileView::takeBox(GroupFileBox *box)
{
    // Found by its pointer, because a row's index shifts whenever others are added or removed.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).box == box) {
            m_rows.removeAt(i);
            break;
        }
    }
    box->hide();
    // The box may be the sender of the signal being handled, so it must live until that call has
    // returned.
    box->deleteLater();
    // This also rebuilds m_boxes without the box; a pointer left there would dangle once it is
    // deleted.
    placeRows();
}

// --- look --------------------------------------------------------------------

void GroupFileView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QRect r = contentsRect();
    const QSize hint = m_uploadButton->sizeHint();
    // Centred 20 pixels above the contents, the middle of the free band, and 6 pixels from the
    // right edge.
    m_uploadButton->setGeometry(r.right() - 6 - hint.width(), r.top() - 20 - hint.height() / 2, hint.width(),
                                hint.height());
    // Corners given as points are inclusive, so the bar is 6 pixels high. It ends 5 pixels before
    // the button's left edge.
    m_capacityBar->setGeometry(QRect(QPoint(r.left() + 4, r.top() - 18), QPoint(r.right() - 11 - hint.width(), r.top() - 13)));
    const int cx = (r.left() + r.right()) / 2;
    const int cy = (r.top() + r.bottom()) / 2;
    // From 16 before the centre to 15 after it makes a square of 32 pixels.
    m_loadingLabel->setGeometry(QRect(QPoint(cx - 16, cy - 16), QPoint(cx + 15, cy + 15)));
}

void GroupFileView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    const QRect r = contentsRect();
    // The width is chosen so that the text ends at the same pixel as the capacity bar below it.
    const QRect line(r.left() + 4, r.top() - 40, r.right() - r.left() - 14 - m_uploadButton->sizeHint().width(), 21);
    painter.setPen(QColor(51, 51, 51));
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, tr("Used capacity:"));
    painter.setPen(QColor(127, 127, 127));
    // An error takes the place of the figures; before any listing has come both are empty and only
    // the caption is drawn.
    if (!m_listError.isEmpty())
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, m_listError);
    else if (!m_totalText.isEmpty())
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, capacityText());
}
