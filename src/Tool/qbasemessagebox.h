#ifndef QBASEMESSAGEBOX_H
#define QBASEMESSAGEBOX_H

#include "qbasedialog.h"

#include <functional>

class QLabel;
class QPushButton;

// The client's one modal message box. Type 0 is the tip box ("Accept", and
// "Cancel" once showCancelBtn() is called); type 1 asks whether to close the
// current chat page or all of them and answers through its signals only.
// Nothing waits for a tip: QBaseMessageBox::tell(parent, tr("..."), warn).
// Nor for a question, which runs its answer later:
//
//     QBaseMessageBox::ask(parent, tr("..."), QBaseMessageBox::question, context, [...] { ... });
class QBaseMessageBox : public QBaseDialog
{
    Q_OBJECT

public:
    enum BoxType { TipBox = 0, CloseChatBox = 1 };
    enum msgType { error = 0, info = 1, question = 2, warn = 3 };

    // Answers a box instead of the user: gets the filled box, returns the
    // result exec() should give; open() then finishes the box with it at
    // once. Tests and automated runs set one so that no box waits for a
    // click; an empty handler restores the real exec() and open().
    using AnswerHandler = std::function<int(QBaseMessageBox *box)>;
    static void setAnswerHandler(AnswerHandler handler);
    static bool hasAnswerHandler();

    explicit QBaseMessageBox(QWidget *parent = nullptr, int type = TipBox);

    // Opens a tip box that deletes itself once closed; returns at once.
    static void tell(QWidget *parent, const QString &text, int type,
                     const QString &title = QString());
    // Opens a question with "Accept" and "Cancel" that deletes itself once
    // closed; accepted runs on "Accept" while context lives. Returns at once.
    static void ask(QWidget *parent, const QString &text, int type, const QObject *context,
                    std::function<void()> accepted);

    // Types outside 0 to 3 leave the icon as it is.
    void setTypeAndText(const QString &text, int type);
    void showCancelBtn();

    int boxType() const { return m_boxType; }
    int messageType() const { return m_msgType; }
    QString text() const;
    bool isCancelShown() const;

public slots:
    int exec() override;
    void open() override;

signals:
    void sgn_close_current();
    void sgn_close_all();

private:
    QLabel *m_iconLabel = nullptr;
    QLabel *m_textLabel = nullptr;
    QPushButton *m_acceptButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_closeCurrentButton = nullptr;
    QPushButton *m_closeAllButton = nullptr;
    int m_boxType;
    int m_msgType = -1;
};

#endif // QBASEMESSAGEBOX_H
