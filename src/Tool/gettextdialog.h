#ifndef GETTEXTDIALOG_H
#define GETTEXTDIALOG_H

#include "qbasedialog.h"

#include <QStringList>

#include <functional>

class QLineEdit;
class QPushButton;

// The modal one-line name dialog: at most 20 characters, and OK only for a
// name that is not blank and not taken (compared exactly, after runs of
// white space are made single).
class GetTextDialog : public QBaseDialog
{
    Q_OBJECT

public:
    GetTextDialog(QString title, QStringList takenNames, const QString &initialText,
                  QWidget *parent = nullptr);

    // Answers the dialog instead of the user: gets the dialog, may type into
    // it with setText(), returns what exec() should give; open() then
    // finishes the dialog with it at once. Tests set one so no dialog waits
    // for input; an empty handler restores the real exec() and open().
    using AnswerHandler = std::function<int(GetTextDialog *dialog)>;
    static void setAnswerHandler(AnswerHandler handler);

    // Opens a dialog that deletes itself once closed; accepted gets the name
    // on OK while context lives. Returns at once.
    static void ask(const QString &title, const QStringList &takenNames, const QString &initialText,
                    QWidget *parent, const QObject *context, std::function<void(const QString &)> accepted);

    // The entered name, white space simplified.
    QString text() const;
    void setText(const QString &text);
    bool isAcceptable() const;
    QStringList takenNames() const { return m_takenNames; }

public slots:
    int exec() override;
    void open() override;

private:
    void updateOkButton();
    int handlerAnswer();

    QStringList m_takenNames;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_okButton = nullptr;
};

#endif // GETTEXTDIALOG_H
