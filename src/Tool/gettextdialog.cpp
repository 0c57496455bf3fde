/*
 * Asks for a name and lets it through only if isAcceptable() agrees; the OK button, the Return key
 * and the answer handler all use that one check. exec() and open() first look for the shared
 * handler and, if one is set, take its answer without showing the dialog. ask() builds on open()
 * and on the accepted signal, so its callback runs the same way for a user's answer and for a
 * handler's.
 */
#include "gettextdialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int MaxNameLength = 20;

// One handler serves every dialog; as a local static it is built on first use, whatever the order
// of static initialisation.
GetTextDialog::AnswerHandler &answerHandler()
{
    static GetTextDialog::AnswerHandler handler;
    return handler;
}

QPushButton *formButton(const QString &text, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    button->setMinimumSize(75, 23);
    // Return goes to the dialog's own rule, never to a button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

void GetTextDialog::setAnswerHandler(AnswerHandler handler)
{
    answerHandler() = std::move(handler);
}

GetTextDialog::GetTextDialog(const QString &title, const QStringList &takenNames, const QString &initialText,
                             QWidget *parent)
    : QBaseDialog(parent)
    , m_takenNames(takenNames)
{
    setObjectName(QStringLiteral("GetTextDialog"));
    resize(242, 57);
    setModal(true);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("nameLineEdit"));
    m_okButton = formButton(tr("OK"), "okButton", this);
    auto *cancel = formButton(tr("Cancel"), "cancelButton", this);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);
    setTabOrder(m_edit, m_okButton);
    setTabOrder(m_okButton, cancel);

    connect(m_edit, &QLineEdit::textChanged, this, &GetTextDialog::on_nameLineEdit_textChanged);
    connect(m_okButton, &QPushButton::clicked, this, &GetTextDialog::on_okButton_clicked);
    connect(cancel, &QPushButton::clicked, this, &GetTextDialog::on_cancelButton_clicked);

    setTitle(title);
    // Set before the text, so an initial text over the limit is cut to 20 characters.
    m_edit->setMaxLength(MaxNameLength);
    // textChanged is already connected, so this may enable OK; the disabling at the end has to
    // come after it.
    m_edit->setText(initialText);
    m_edit->setSelection(0, m_edit->text().size());
    m_edit->setFocus();
    // An offered name is confirmed by a change (or by Return), not by OK.
    m_okButton->setEnabled(false);
}

GetTextDialog::~GetTextDialog() = default;

QString GetTextDialog::text() const
{
    return m_edit->text();
}

void GetTextDialog::setText(const QString &text)
{
    m_edit->setText(text);
}

bool GetTextDialog::isAcceptable(const QString &text) const
{
    // Compares the form that ask() hands out: "  a   b " is tested as "a b", and a field of blanks
    // becomes empty and is refused.
    const QString name = text.simplified();
    return !name.isEmpty() && !m_takenNames.contains(name, Qt::CaseSensitive);
}

bool GetTextDialog::isAcceptable() const
{
    return isAcceptable(m_edit->text());
}

void GetTextDialog::on_nameLineEdit_textChanged(const QString &text)
{
    m_okButton->setEnabled(isAcceptable(text));
}

void GetTextDialog::on_okButton_clicked()
{
    accept();
}

void GetTextDialog::on_cancelButton_clicked()
{
    reject();
}

void GetTextDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The same rule as OK's, or Return would take a name already in use.
        if (isAcceptable())
            accept();
        // Accepted even when the name is refused, so the key stops here and the dialog stays open.
        event->accept();
        return;
    }
    // Escape rejects, as in any dialog.
    QDialog::keyPressEvent(event);
}

int GetTextDialog::handlerAnswer()
{
    // Acceptability is tested after this call, since the handler may change the field through
    // setText().
    const int result = answerHandler()(this);
    // The handler stands for the user, who cannot confirm a name not to take.
    return result == QDialog::Accepted && !isAcceptable() ? int(QDialog::Rejected) : result;
}

int GetTextDialog::exec()
{
    if (answerHandler()) {
        // Only the result is stored; unlike done() in open(), this emits neither accepted nor
        // rejected.
        setResult(handlerAnswer());
        return result();
    }
    return QBaseDialog::exec();
}

void GetTextDialog::open()
{
    if (answerHandler()) {
        // done() emits the accepted signal that ask() waits for.
        done(handlerAnswer());
        return;
    }
    QBaseDialog::open();
}

void GetTextDialog::ask(const QString &title, const QStringList &takenNames, const QString &initialText,
                        QWidget *parent, const QObject *context, std::function<void(const QString &)> accepted)
{
    auto *dialog = new GetTextDialog(title, takenNames, initialText, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Connected before open(), which finishes the dialog before it returns when a handler is set.
    // Once context is destroyed the connection is gone and the callback no longer runs.
    connect(dialog, &QDialog::accepted, context, [dialog, accepted = std::move(accepted)] {
        accepted(dialog->text().simplified());
    });
    dialog->open();
}
