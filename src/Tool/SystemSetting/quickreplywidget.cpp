/*
 * Shows the quick-reply phrases as a list of one-line text fields and hands them to the settings
 * on Save. One dialog serves all callers: getInstance builds it when there is none and later
 * returns the same one, rows as they were left. A phrase being edited lives only in its row's
 * QLineEdit; the list item's own text stays empty, so the code that reads or tests a phrase goes
 * through the item widget. Hiding the window stores nothing, and only onSave writes to the
 * settings.
 */
#include "quickreplywidget.h"

#include "Data/appsettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// A QPointer turns null by itself when the parent deletes the dialog, so the next getInstance
// builds a new one instead of returning a dead pointer.
QPointer<QuickReplyWidget> QuickReplyWidget::m_dialog;

// Both arguments count only when a dialog is built; while one exists they are ignored.
QuickReplyWidget *QuickReplyWidget::getInstance(QWidget *parent, AppSettings &settings)
{
    if (m_dialog) {
        m_dialog->clearNullItem();
        return m_dialog;
    }
    m_dialog = new QuickReplyWidget(parent, settings);
    return m_dialog;
}

void QuickReplyWidget::destroyInstance()
{
    // Deletion waits for the event loop, but the pointer is cleared at once, so a getInstance
    // right after this builds a new dialog and never returns the dying one.
    if (m_dialog)
        m_dialog->deleteLater();
    m_dialog = nullptr;
}

// The window is frameless and so has no title bar; the close button made here and the mouse
// handlers below stand in for it.
QuickReplyWidget::QuickReplyWidget(QWidget *parent, AppSettings &settings)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_settings(settings)
{
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QStringLiteral("QLineEdit{border:none;background-color:rgba(255,255,255,0);color:#333333}"
                                 "QLineEdit:focus{border:2px solid #00aeff;background-color:rgba(255,255,255,0);}"));
    auto *heading = new QLabel(tr("Quick Reply Settings (Less than 50 characters)"), this);
    heading->setIndent(5);
    m_list = new QListWidget(this);
    m_list->setStyleSheet(QStringLiteral("QListView{background:#ffffff;}"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setMouseTracking(true);

    auto *add = new QPushButton(tr("Add"), this);
    auto *remove = new QPushButton(tr("Delete"), this);
    auto *save = new QPushButton(tr("Save"), this);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : {add, remove}) {
        button->setFixedWidth(55);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    save->setFixedWidth(55);
    buttons->addWidget(save);
    // Return belongs to the phrase being typed: no button is the default.
    for (QPushButton *button : {add, remove, save}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(add, &QPushButton::pressed, this, &QuickReplyWidget::onAdd);
    connect(remove, &QPushButton::pressed, this, &QuickReplyWidget::onDelete);
    connect(save, &QPushButton::pressed, this, &QuickReplyWidget::onSave);

    auto *row = new QHBoxLayout;
    row->addWidget(m_list);
    row->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(row);
    setFixedSize(458, 235);

    auto *close = new QToolButton(this);
    // Needs the fixed size set above: 458 - 19 = 439, so the 13-pixel button ends at 452, 6 pixels
    // from the right edge.
    close->setGeometry(width() - 19, 10, 13, 13);
    close->setStyleSheet(QStringLiteral(
        "QToolButton{border:none;border-radius:0px;background:url(:/images/Tool/btn_close.png)}"));
    // The dialog is only hidden, so unsaved edits are still in the rows when it is shown again.
    connect(close, &QToolButton::released, this, &QWidget::hide);
    initList();
}

// Runs once, from the constructor; a dialog that is reused does not read the settings again.
void QuickReplyWidget::initList()
{
    for (const QString &phrase : qAsConst(m_settings.quickReplies())) {
        if (!phrase.isEmpty())
            addRow(phrase);
    }
}

void QuickReplyWidget::addRow(const QString &text)
{
    auto *item = new QListWidgetItem(m_list);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setSizeHint(QSize(44, 35));
    // A stored phrase over the limit is cut by setMaxLength below: of 60 characters the first 50
    // remain, and the next Save stores those.
    auto *field = new QLineEdit(text, m_list);
    field->setFrame(false);
    field->setMaxLength(MaxChars);
    // Return ends the edit of the phrase, and nothing more.
    connect(field, &QLineEdit::returnPressed, this, [this] { setFocus(Qt::OtherFocusReason); });
    m_list->setItemWidget(item, field);
}

// Gives one entry for each row, an empty one where there is no field, so an index here is also the
// row's number in the list.
QStringList QuickReplyWidget::rowTexts() const
{
    QStringList texts;
    for (int row = 0; row < m_list->count(); ++row) {
        auto *field = qobject_cast<QLineEdit *>(m_list->itemWidget(m_list->item(row)));
        texts << (field ? field->text() : QString());
    }
    return texts;
}

// The new row becomes the current one, so Delete pressed right after Add removes it again.
void QuickReplyWidget::onAdd()
{
    addRow(QString());
    m_list->setCurrentRow(m_list->count() - 1);
}

void QuickReplyWidget::onDelete()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    if (QWidget *field = m_list->itemWidget(item))
        field->deleteLater();
    // Deleting the item also takes it out of the list, so the row is gone at once although its
    // field is deleted later.
    delete item;
}

void QuickReplyWidget::onSave()
{
    QStringList phrases;
    // A row of blanks is as empty as one never typed into.
    for (const QString &text : rowTexts()) {
        // Trimming only decides whether the row counts; the phrase is stored with the spaces the
        // user typed.
        if (!text.trimmed().isEmpty())
            phrases << text;
    }
    m_settings.setQuickReplies(phrases);
    // Closes the dialog without destroying it. Blank rows skipped above stay in the list until the
    // next getInstance clears them.
    accept();
}

void QuickReplyWidget::clearNullItem()
{
    // Goes from the last row up because taking a row shifts those below it: with rows 1 and 2
    // blank, taking 1 first would move 2 into its place and the loop would step over it.
    for (int row = m_list->count() - 1; row >= 0; --row) {
        QListWidgetItem *item = m_list->item(row);
        auto *field = qobject_cast<QLineEdit *>(m_list->itemWidget(item));
        if (field && !field->text().trimmed().isEmpty())
            continue;
        if (field)
            field->deleteLater();
        // takeItem gives up the list's ownership, so the item has to be deleted here.
        delete m_list->takeItem(row);
    }
}

void QuickReplyWidget::mousePressEvent(QMouseEvent *event)
{
    // m_drag sees the press, the moves and the release in turn, each before the base class handles
    // the event.
    m_drag.press(event);
    QDialog::mousePressEvent(event);
}

void QuickReplyWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.follow(this, event);
    QDialog::mouseMoveEvent(event);
}

void QuickReplyWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release();
    QDialog::mouseReleaseEvent(event);
}
