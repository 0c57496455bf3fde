/*
 * Lets the user choose a picture, shows it in a small preview and uploads it on OK. The
 * constructor builds the widgets first, then fills the preview with the present picture of the
 * user or group. A default button stores a resource path in m_headPath, while a chosen file is
 * decoded, kept in m_custom and handed to the crop widget, whose headChanged signal refreshes the
 * preview. OK picks its source by the page in view and starts m_upload; the outcome arrives later
 * by signal and either accepts the dialog with the server's reference or ends it after a message.
 */
#include "changeheadpicdialog.h"

#include "editpixmapwidget.h"
#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Data/personnode.h"
#include "Data/picturedecoder.h"
#include "Data/groupdata.h"
#include "Data/groupregistry.h"
#include "Tool/qbasemessagebox.h"
#include "Tool/usericonprovider.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

const QString ChangeHeadPicDialog::ManPicture = QStringLiteral(":/images/Tool/man.png");
const QString ChangeHeadPicDialog::WomanPicture = QStringLiteral(":/images/Tool/woman.png");

namespace {

// One chooser serves all dialogs of the process. It starts out empty, and an empty std::function
// tests as false, which selects the normal file dialog.
ChangeHeadPicDialog::FileChooser &fileChooser()
{
    static ChangeHeadPicDialog::FileChooser chooser;
    return chooser;
}

// The %1 takes the hover colour of the border, which differs between the two default buttons.
const char DefaultButtonStyle[] = "QToolButton{border:2px solid #FFFFFF;border-radius:5px;background:#DFE1E2;"
                                  "padding:0px}QToolButton::hover{border-color:%1}";

// Turns a size in logical pixels into device pixels, so that scaled pictures stay sharp on dense
// screens: 85 at a ratio of 1.5 is 127.5 and becomes 128.
QSize scaledToDevice(const QSize &size)
{
    const qreal ratio = qApp->devicePixelRatio();
    return QSize(qRound(size.width() * ratio), qRound(size.height() * ratio));
}

} // namespace

ChangeHeadPicDialog::ChangeHeadPicDialog(bool isPerson, const QString &id, QWidget *parent, bool okEnabled,
                                         const ProfileServices &services)
    : QBaseDialog(parent)
    , m_services(services)
    , m_okEnabled(okEnabled)
{
    buildForm();
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    // Needs the widgets of buildForm(), as it sets icons and measures the preview label.
    initialize(isPerson, id);
    setWindowTitle(tr("Change photo"));
    // The row number is used directly as the page index, so the list entries and the pages must
    // keep the same order.
    connect(m_listWidget, &QListWidget::currentRowChanged, m_stackedWidget, &QStackedWidget::setCurrentIndex);
    connect(m_editPixmap, &EditPixmapWidget::headChanged, this, &ChangeHeadPicDialog::onHeadChange);
    m_okButton->setEnabled(okEnabled);
    setContentsMargins(0, 0, 0, 0);

    // Both pointers are dereferenced here, so the directory must already have its web applications
    // and login values when the dialog is created.
    m_upload = new PictureUpload(*m_services.directory.webApplications(), *m_services.directory.loginValues(), this);
    connect(m_upload, &PictureUpload::finished, this, &ChangeHeadPicDialog::onUploaded);
    connect(m_upload, &PictureUpload::failed, this, &ChangeHeadPicDialog::onUploadFailed);
}

ChangeHeadPicDialog::~ChangeHeadPicDialog() = default;

void ChangeHeadPicDialog::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

QPixmap ChangeHeadPicDialog::preview() const
{
    return m_preview->pixmap(Qt::ReturnByValue);
}

void ChangeHeadPicDialog::buildForm()
{
    setObjectName(QStringLiteral("ChangeHeadPicDialog"));
    resize(611, 436);
    setMaximumSize(611, 618);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setMaximumSize(611, 618);
    frame->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    m_listWidget = new QListWidget(frame);
    m_listWidget->setObjectName(QStringLiteral("listWidget"));
    m_listWidget->addItem(tr("Default Avatar"));
    m_listWidget->addItem(tr("Custom Avatar"));
    m_listWidget->setFixedHeight(30);
    m_listWidget->setMinimumWidth(450);
    m_listWidget->setFlow(QListView::LeftToRight);
    m_listWidget->setFrameShape(QFrame::NoFrame);
    m_listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWidget->setStyleSheet(QStringLiteral("QListView{color:#000000;background-color: #e6e6e6;}\n"
                                               "QListView::item:hover {background-color: #f0f0f0;}\n"
                                               "QListView::item:selected{background-color:#ffffff;color:#000000}"));
    m_listWidget->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The stack does not exist yet and the row signal is connected later, in the constructor;
    // initialize() sets the matching page itself.
    m_listWidget->setCurrentRow(DefaultPage);

    buildPages(frame);

    QFrame *side = buildPreview(frame);

    m_okButton = new QPushButton(tr("OK"), frame);
    m_okButton->setObjectName(QStringLiteral("btn_OK"));
    m_okButton->setMinimumSize(66, 24);
    m_okButton->setAutoDefault(false);
    m_cancelButton = new QPushButton(tr("Cancel"), frame);
    m_cancelButton->setObjectName(QStringLiteral("btn_cancel"));
    m_cancelButton->setMinimumSize(66, 24);
    m_cancelButton->setAutoDefault(false);

    auto *pages = new QHBoxLayout;
    pages->setContentsMargins(0, 0, 0, 0);
    pages->addWidget(m_stackedWidget);
    pages->addWidget(side);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 10, 10);
    buttons->setSpacing(8);
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_listWidget);
    column->addLayout(pages);
    column->addLayout(buttons);

    connect(m_boyButton, &QToolButton::clicked, this, &ChangeHeadPicDialog::on_btn_boyPic_clicked);
    connect(m_girlButton, &QToolButton::clicked, this, &ChangeHeadPicDialog::on_btn_girlPic_clicked);
    connect(m_uploadButton, &QPushButton::clicked, this, &ChangeHeadPicDialog::on_btn_uploadPic_clicked);
    connect(m_okButton, &QPushButton::clicked, this, &ChangeHeadPicDialog::on_btn_OK_clicked);
}

void ChangeHeadPicDialog::buildPages(QWidget *frame)
{
    m_stackedWidget = new QStackedWidget(frame);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    m_stackedWidget->setFixedSize(450, 370);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    auto *page2 = new QWidget;
    page2->setObjectName(QStringLiteral("page_2"));
    // The order of these two calls gives the pages the indexes DefaultPage and CustomPage, on
    // which on_btn_OK_clicked() relies. The stack also becomes the parent of both pages.
    m_stackedWidget->addWidget(page);
    m_stackedWidget->addWidget(page2);

    m_boyButton = new QToolButton(page);
    m_boyButton->setObjectName(QStringLiteral("btn_boyPic"));
    m_boyButton->setGeometry(10, 20, 62, 62);
    m_girlButton = new QToolButton(page);
    m_girlButton->setObjectName(QStringLiteral("btn_girlPic"));
    m_girlButton->setGeometry(90, 20, 62, 62);

    m_uploadButton = new QPushButton(tr("Upload your photo"), page2);
    m_uploadButton->setObjectName(QStringLiteral("btn_uploadPic"));
    // Wider when the text needs it (a larger font, another language).
    m_uploadButton->setGeometry(10, 10, qMax(121, m_uploadButton->sizeHint().width()), 24);
    m_editPixmap = new EditPixmapWidget(page2);
    m_editPixmap->setObjectName(QStringLiteral("widget_pic"));
    m_editPixmap->setGeometry(0, 40, 431, 321);
}

QFrame *ChangeHeadPicDialog::buildPreview(QWidget *frame)
{
    auto *side = new QFrame(frame);
    side->setObjectName(QStringLiteral("frame_2"));
    side->setFixedWidth(161);
    auto *previewTitle = new QLabel(tr("Preview："), side);
    previewTitle->setObjectName(QStringLiteral("label_3"));
    previewTitle->setGeometry(3, 40, 151, 20);
    previewTitle->setAlignment(Qt::AlignCenter);
    m_preview = new QLabel(side);
    m_preview->setObjectName(QStringLiteral("label_headPic"));
    m_preview->setGeometry(40, 80, 85, 85);
    m_preview->setMinimumSize(85, 85);
    // Pixmaps arrive in device pixels and may be larger than the label; this draws them at the
    // label's own size.
    m_preview->setScaledContents(true);
    auto *sizeLabel = new QLabel(QStringLiteral("85*85"), side);
    sizeLabel->setObjectName(QStringLiteral("label_5"));
    sizeLabel->setGeometry(0, 180, 161, 21);
    sizeLabel->setAlignment(Qt::AlignCenter);
    return side;
}

// Fills the preview with the present picture, or with a stock one if there is none. m_headPath is
// left empty, so OK does nothing until the user has chosen something.
void ChangeHeadPicDialog::initialize(bool isPerson, const QString &id)
{
    m_stackedWidget->setCurrentIndex(DefaultPage);
    m_boyButton->setIcon(QIcon(ManPicture));
    m_boyButton->setIconSize(QSize(64, 64));
    m_boyButton->setStyleSheet(QString::fromLatin1(DefaultButtonStyle).arg(QStringLiteral("#EFEFEF")));
    m_girlButton->setIcon(QIcon(WomanPicture));
    m_girlButton->setIconSize(QSize(64, 64));
    m_girlButton->setStyleSheet(QString::fromLatin1(DefaultButtonStyle).arg(QStringLiteral("#ececec")));

    DataManager &directory = m_services.directory;
    const QSize side = scaledToDevice(m_preview->size());
    if (isPerson) {
        const PersonNode *own = directory.ownNode();
        // Without an own node or record the preview simply stays empty.
        if (const PersonData *record = own ? own->personData() : nullptr) {
            if (record->image().isNull()) {
                m_preview->setPixmap(QPixmap(QStringLiteral(":/images/Main/vel.png")));
            } else {
                // The picture at hand is shown at once, so the label is not blank while the
                // request below is pending.
                const QPixmap shown = QPixmap::fromImage(
                    record->getBigImage().scaled(side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
                m_preview->setPixmap(shown);
                // The stored picture once decoded, unless one was chosen by then.
                record->requestBigImage(this, [this, side, key = shown.cacheKey()](const QImage &picture) {
                    // Copies of a pixmap share its cache key and a newly made one has another, so
                    // an equal key means that the label still holds the picture set above.
                    if (m_preview->pixmap(Qt::ReturnByValue).cacheKey() == key)
                        m_preview->setPixmap(QPixmap::fromImage(
                            picture.scaled(side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
                });
            }
        }
    } else {
        const GroupRegistry *groups = directory.groups();
        // The id of a group not created yet finds no record, which leads to the stock group
        // picture.
        const GroupData *group = groups ? groups->groupData(id) : nullptr;
        if (group && !group->image().isNull())
            m_preview->setPixmap(
                QPixmap::fromImage(group->image().scaled(side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        else
            m_preview->setPixmap(QPixmap(QStringLiteral(":/images/Main/img_group.png")));
    }
    // Reacts to the press, so the dialog closes before the button is released.
    connect(m_cancelButton, &QPushButton::pressed, this, &QDialog::reject);
}

// Keeps the resource path, by which on_btn_OK_clicked() recognises a default picture. The rounding
// is for the preview only; the upload starts from the unrounded resource.
void ChangeHeadPicDialog::chooseDefault(const QString &path)
{
    m_headPath = path;
    const QImage picture(path);
    showPreview(UserIconProvider::toRounded(
        picture.scaled(scaledToDevice(m_preview->size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void ChangeHeadPicDialog::showPreview(const QImage &image)
{
    m_preview->setPixmap(QPixmap::fromImage(image));
}

void ChangeHeadPicDialog::on_btn_boyPic_clicked()
{
    chooseDefault(ManPicture);
}

void ChangeHeadPicDialog::on_btn_girlPic_clicked()
{
    chooseDefault(WomanPicture);
}

void ChangeHeadPicDialog::on_btn_uploadPic_clicked()
{
    const QString path = fileChooser()
        ? fileChooser()(this)
        : QFileDialog::getOpenFileName(this, tr("Open"), QString(),
                                       tr("%1(*.png *.bmp *.jpg *.jpeg)").arg(tr("Image Files")));
    // An empty path means the user cancelled; the earlier choice stays in force.
    if (path.isEmpty())
        return;
    QImageReader reader(path);
    // Taken before decoding, so it is the size stated by the file and not that of the bounded
    // result.
    const QSize size = reader.size();
    // The file may claim any size: it is decoded within bounds, or not at all.
    const QImage picture = PictureDecoder::read(reader, QSize(DecodeSide, DecodeSide));
    if (picture.isNull()) {
        warn(tr("Failed to load the image!"));
        return;
    }
    // Both sizes have to reach MinSide, because decoding within DecodeSide may leave fewer pixels
    // than the file states. A format that cannot tell its size yields -1 and is refused here as
    // well.
    if (size.width() < MinSide || size.height() < MinSide || picture.width() < MinSide
        || picture.height() < MinSide) {
        warn(tr("Image is too small!"));
        return;
    }
    // Members change only after all checks, so a refused file leaves the previous choice and the
    // crop widget as they were.
    m_headPath = path;
    m_custom = picture;
    // This emits headChanged, which brings the first crop into the preview through onHeadChange().
    m_editPixmap->setImage(QPixmap::fromImage(picture));
}

// Returns at once, as open() does not wait for the user; the box deletes itself when closed.
void ChangeHeadPicDialog::warn(const QString &text)
{
    auto *box = new QBaseMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTitle(tr("Error"));
    box->setTypeAndText(text, QBaseMessageBox::warn);
    box->open();
}

// The shorter side decides and the surplus is cut equally from both ends: from 400 by 300 a square
// of 300 is copied, starting at x 50 and y 0.
QImage ChangeHeadPicDialog::centreSquare(const QImage &picture)
{
    const int side = qMin(picture.width(), picture.height());
    return picture.copy((picture.width() - side) / 2, (picture.height() - side) / 2, side, side);
}

void ChangeHeadPicDialog::onHeadChange()
{
    m_preview->setPixmap(m_editPixmap->getHeadImage());
}

void ChangeHeadPicDialog::on_btn_OK_clicked()
{
    // Ignores OK while nothing is chosen, and a second click while an upload is under way.
    if (m_headPath.isEmpty() || m_upload->isRunning())
        return;
    QImage picture;
    // The page in view decides, not the last click. If a file was loaded and the user then went
    // back to the default page without picking a default, m_headPath still names the file and its
    // centre square is sent.
    if (m_stackedWidget->currentIndex() == CustomPage)
        picture = m_editPixmap->getResult().toImage();
    else if (m_headPath == ManPicture || m_headPath == WomanPicture)
        picture = QImage(m_headPath);
    else
        picture = centreSquare(m_custom);
    // Reached, for instance, when a default was clicked but the custom page is in view with no
    // file loaded: the crop is null and nothing is sent.
    if (picture.isNull())
        return;
    m_headPixmap = QPixmap::fromImage(PictureUpload::square(picture));
    // OK is blocked only if the upload really started; both result slots restore it to
    // m_okEnabled.
    if (m_upload->start(picture))
        m_okButton->setEnabled(false);
}

void ChangeHeadPicDialog::onUploaded(const QString &reference)
{
    // From here on m_headPath is the server's reference and no longer a local path. It must be set
    // before accept(), since the opener reads it once the dialog has been accepted.
    m_headPath = reference;
    m_headPixmap = QPixmap::fromImage(m_upload->sent());
    m_okButton->setEnabled(m_okEnabled);
    accept();
}

void ChangeHeadPicDialog::onUploadFailed(PictureUpload::Failure failure)
{
    m_okButton->setEnabled(m_okEnabled);
    // The box has no parent, so it is freed by WA_DeleteOnClose and not along with this dialog.
    auto *box = new QBaseMessageBox(nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTitle(tr("Tip"));
    box->setTypeAndText(failure == PictureUpload::TimedOut ? tr("Upload failed: the server did not answer in time.")
                                                           : tr("Upload failed!"),
                        QBaseMessageBox::warn);
    // The dialog ends once the user has read why.
    connect(box, &QDialog::finished, this, &QDialog::reject);
    box->open();
}
