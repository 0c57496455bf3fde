#ifndef QBASEMESSAGEBOX_H
#define QBASEMESSAGEBOX_H

#include "qbasedialog.h"

#include <functional>

class QLabel;
class QPushButton;

// The client's one modal message box. Type 0 is the tip box ("Accept", and
// "Cancel" once showCancelBtn() is called); type 1 asks whether to close the
// current chat page or all of them and answers through its signals only.
//
//     QBaseMessageBox box(parent, QBaseMessageBox::TipBox);
//     box.setTypeAndText(tr("..."), QBaseMessageBox::warn);
//     box.showCancelBtn();
//     if (box.exec() == QDialog::Accepted) ...
class QBaseMessageBox : public QBaseDialog
{
    Q_OBJECT

public:
    enum BoxType { TipBox = 0, CloseChatBox = 1 };
    enum msgType { error = 0, info = 1, question = 2, warn = 3 };

    // Answers a box instead of the user: gets the filled box, returns the
    // result exec() should give. Tests and automated runs set one so that no
    // box waits for a click; an empty handler restores the real exec().
    using AnswerHandler = std::function<int(QBaseMessageBox *box)>;
    static void setAnswerHandler(AnswerHandler handler);
    static bool hasAnswerHandler();

    explicit QBaseMessageBox(QWidget *parent = nullptr, int type = TipBox);

    // Types outside 0 to 3 leave the icon as it is.
    void setTypeAndText(const QString &text, int type);
    void showCancelBtn();

    int boxType() const { return m_boxType; }
    int messageType() const { return m_msgType; }
    QString text() const;
    bool isCancelShown() const;

public slots:
    int exec() override;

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
