/*
 * Builds small message boxes and lets an installed handler answer them in place of the user.
 * tell() and ask() create a box that deletes itself and go through open(), which does not wait for
 * the user, while exec() does. Both open() and exec() first look at the one handler shared by the
 * whole program: if it is set, it gets the box, its return value becomes the answer, and the
 * normal display is skipped.
 */
#include "qbasemessagebox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Made on first use, so it is ready even for a call during static initialisation; empty until
// setAnswerHandler() fills it.
QBaseMessageBox::AnswerHandler &answerHandler()
{
    static QBaseMessageBox::AnswerHandler handler;
    return handler;
}

} // namespace

void QBaseMessageBox::setAnswerHandler(AnswerHandler handler)
{
    answerHandler() = std::move(handler);
}

bool QBaseMessageBox::hasAnswerHandler()
{
    return bool(answerHandler());
}

QBaseMessageBox::QBaseMessageBox(QWidget *parent, int type)
    : QBaseDialog(parent)
    , m_boxType(type)
{
    setStyleSheet(QStringLiteral("QPushButton{background:#07aaff;}"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setFixedSize(32, 32);
    m_textLabel = new QLabel(this);
    m_textLabel->setWordWrap(true);
    // Texts may hold names from outside: never taken for markup.
    m_textLabel->setTextFormat(Qt::PlainText);

    auto *upper = new QHBoxLayout;
    upper->addSpacing(2);
    upper->addWidget(m_iconLabel);
    upper->addSpacing(4);
    upper->addWidget(m_textLabel);
    upper->addSpacing(2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    if (type == TipBox) {
        setWindowTitle(tr("Tip"));
        m_acceptButton = new QPushButton(tr("Accept"), this);
        m_cancelButton = new QPushButton(tr("Cancel"), this);
        // The base does not press a hidden button, so until showCancelBtn() is called Escape
        // closes the box instead.
        m_cancelButton->hide();
        connect(m_acceptButton, &QPushButton::pressed, this, &QDialog::accept);
        connect(m_cancelButton, &QPushButton::pressed, this, &QDialog::reject);
        buttons->addWidget(m_acceptButton);
        buttons->addWidget(m_cancelButton);
        m_acceptButton->setFocus();
        // The base class keeps its own pointers for Return and Escape and does not see this
        // class's members of the same name.
        setAcceptButton(m_acceptButton);
        setCancelButton(m_cancelButton);
    } else if (type == CloseChatBox) {
        setWindowTitle(tr("Close chat Dialog"));
        m_closeAllButton = new QPushButton(tr("Close All"), this);
        m_closeCurrentButton = new QPushButton(tr("Close Current"), this);
        connect(m_closeAllButton, &QPushButton::clicked, this, &QBaseMessageBox::sgn_close_all);
        connect(m_closeCurrentButton, &QPushButton::clicked, this,
                &QBaseMessageBox::sgn_close_current);
        buttons->addWidget(m_closeAllButton);
        buttons->addWidget(m_closeCurrentButton);
    }

    auto *column = new QVBoxLayout(this);
    column->addLayout(upper);
    column->addLayout(buttons);
    setFixedSize(326, 110);
}

void QBaseMessageBox::setTypeAndText(const QString &text, int type)
{
    static const char *const icons[] = {
        ":/images/Tool/msgbox_error.png",
        ":/images/Tool/msgbox_info.png",
        ":/images/Tool/msgbox_question.png",
        ":/images/Tool/msgbox_warn.png",
    };
    m_textLabel->setText(text);
    // The type is also the index into icons, so the table has to keep the order of the values; a
    // type outside the range changes the text but leaves the icon and m_msgType as they were.
    if (type >= error && type <= warn) {
        m_msgType = type;
        m_iconLabel->setPixmap(QPixmap(QLatin1String(icons[type])));
    }
}

void QBaseMessageBox::showCancelBtn()
{
    if (m_cancelButton)
        m_cancelButton->show();
}

QString QBaseMessageBox::text() const
{
    return m_textLabel->text();
}

bool QBaseMessageBox::isCancelShown() const
{
    // Asks isHidden() rather than isVisible(), because a child of a box not yet on screen is never
    // visible; this way Cancel counts as shown right after showCancelBtn().
    return m_cancelButton && !m_cancelButton->isHidden();
}

int QBaseMessageBox::exec()
{
    if (answerHandler()) {
        const int answer = answerHandler()(this);
        // Only stores the result: accepted() and rejected() are not emitted here, unlike with
        // done() in open().
        setResult(answer);
        return answer;
    }
    return QBaseDialog::exec();
}

void QBaseMessageBox::open()
{
    if (answerHandler()) {
        done(answerHandler()(this));
        return;
    }
    QBaseDialog::open();
}

void QBaseMessageBox::tell(QWidget *parent, const QString &text, int type, const QString &title)
{
    auto *box = new QBaseMessageBox(parent, TipBox);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (!title.isEmpty())
        box->setTitle(title);
    box->setTypeAndText(text, type);
    box->open();
}

void QBaseMessageBox::ask(QWidget *parent, const QString &text, int type, const QObject *context,
                          std::function<void()> accepted)
{
    auto *box = new QBaseMessageBox(parent, TipBox);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTypeAndText(text, type);
    box->showCancelBtn();
    // Connected before open(), since a handler answers inside that call. A refusal calls nothing,
    // and neither does an acceptance after context is gone.
    connect(box, &QDialog::accepted, context, std::move(accepted));
    box->open();
}
