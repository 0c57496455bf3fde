#ifndef GETTEXTDIALOG_H
#define GETTEXTDIALOG_H

#include "qbasedialog.h"

#include <QStringList>

#include <functional>

class QLineEdit;
class QPushButton;

// The modal one-line name dialog: at most 20 characters, and a name is taken
// (OK, Return or Enter) only when it is not blank and not among the taken
// names, compared exactly after runs of white space are made single. OK
// starts disabled, so an offered name is confirmed by a change or by Return.
class GetTextDialog : public QBaseDialog
{
    Q_OBJECT

public:
    GetTextDialog(const QString &title, const QStringList &takenNames, const QString &initialText,
                  QWidget *parent = nullptr);
    ~GetTextDialog() override;

    // Answers the dialog instead of the user: gets the dialog, may type into
    // it with setText(), returns what exec() should give; open() then
    // finishes the dialog with it at once. Tests set one so no dialog waits
    // for input; an empty handler restores the real exec() and open().
    using AnswerHandler = std::function<int(GetTextDialog *dialog)>;
    static void setAnswerHandler(AnswerHandler handler);

    // Opens a dialog that deletes itself once closed; accepted gets the name,
    // white space simplified, on OK while context lives. Returns at once.
    static void ask(const QString &title, const QStringList &takenNames, const QString &initialText,
                    QWidget *parent, const QObject *context, std::function<void(const QString &)> accepted);

    // The field's text as typed.
    QString text() const;
    void setText(const QString &text);
    // Whether the field's text may be taken.
    bool isAcceptable() const;
    QStringList takenNames() const { return m_takenNames; }
    QLineEdit *nameEdit() const { return m_edit; }
    QPushButton *okButton() const { return m_okButton; }

public slots:
    int exec() override;
    void open() override;

private slots:
    void on_nameLineEdit_textChanged(const QString &text);
    void on_okButton_clicked();
    void on_cancelButton_clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool isAcceptable(const QString &text) const;
    int handlerAnswer();

    const QStringList m_takenNames;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_okButton = nullptr;
};

#endif // GETTEXTDIALOG_H
