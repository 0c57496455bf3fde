#include "gettextdialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

GetTextDialog::AnswerHandler &answerHandler()
{
    static GetTextDialog::AnswerHandler handler;
    return handler;
}

} // namespace

void GetTextDialog::setAnswerHandler(AnswerHandler handler)
{
    answerHandler() = std::move(handler);
}

GetTextDialog::GetTextDialog(QString title, QStringList takenNames, const QString &initialText,
                             QWidget *parent)
    : QBaseDialog(parent)
    , m_takenNames(std::move(takenNames))
{
    setWindowTitle(title);
    setModal(true);

    m_edit = new QLineEdit(this);
    m_edit->setMaxLength(20);
    m_edit->setMinimumWidth(260);
    m_okButton = new QPushButton(tr("OK"), this);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_edit, &QLineEdit::textChanged, this, &GetTextDialog::updateOkButton);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);

    m_edit->setText(initialText);
    updateOkButton();
}

QString GetTextDialog::text() const
{
    return m_edit->text().simplified();
}

void GetTextDialog::setText(const QString &text)
{
    m_edit->setText(text);
}

bool GetTextDialog::isAcceptable() const
{
    const QString name = text();
    return !name.isEmpty() && !m_takenNames.contains(name, Qt::CaseSensitive);
}

void GetTextDialog::updateOkButton()
{
    m_okButton->setEnabled(isAcceptable());
}

int GetTextDialog::handlerAnswer()
{
    const int result = answerHandler()(this);
    // The handler stands for the user, who cannot press a disabled OK.
    return result == QDialog::Accepted && !isAcceptable() ? int(QDialog::Rejected) : result;
}

int GetTextDialog::exec()
{
    if (answerHandler()) {
        setResult(handlerAnswer());
        return result();
    }
    return QBaseDialog::exec();
}

void GetTextDialog::open()
{
    if (answerHandler()) {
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
    connect(dialog, &QDialog::accepted, context, [dialog, accepted = std::move(accepted)] {
        accepted(dialog->text());
    });
    dialog->open();
}
