#ifndef MYEXPRESSIONWIDGET_H
#define MYEXPRESSIONWIDGET_H

#include <QWidget>

#include <functional>

class ChatManager;
class CustomExpressionWidget;
class CustomFaceAdder;
class ExpressionWidget;
class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The emoticon popup of a chat page: the built-in faces and the user's
// custom faces, with adding and managing custom faces behind the gear.
class MyExpressionWidget : public QWidget
{
    Q_OBJECT

public:
    // The engine shows the built-in faces' pictures and uploads the user's own.
    explicit MyExpressionWidget(ChatManager &engine, QWidget *parent = nullptr);
    ~MyExpressionWidget() override;

    // The chat page places the popup by this.
    QSize sizeHint() const override { return QSize(308, 240); }

    // Sets the manage bar in one call.
    void showManageBtn(bool on);
    // Adds the picture file as a custom face; a picture already among the
    // faces raises sgnfaceExist() instead.
    void addExpressionFile(const QString &path);

    // Seam for tests: what stands in for the open-file dialog (an empty path
    // is a cancelled dialog). Null restores the dialog.
    static void setFileChooser(std::function<QString(QWidget *)> chooser);

    bool isDialogOpen() const { return m_dialogOpen; }
    ExpressionWidget *systemPage() const { return m_page; }
    CustomExpressionWidget *customPage() const { return m_page2; }
    QListWidget *strip() const { return m_listWidget; }
    QStackedWidget *pages() const { return m_stackedWidget; }
    QToolButton *gearButton() const { return m_btnSet; }
    QPushButton *selectAllButton() const { return m_btnSelectAll; }
    QPushButton *deleteButton() const { return m_btnDel; }
    QPushButton *quitButton() const { return m_btnQuit; }
    QLabel *titleLabel() const { return m_label; }

signals:
    void expressionSelected(QString code, QString picturePath);
    void customExpressionSelected(QString picturePath);
    // The first text is always empty.
    void deleteFace(QString unused, QString faceGuid);
    void sgnHide();
    void sgnfaceExist();
    // A face is on its way to the file server; the page hears its outcome
    // even when the popup is gone by then.
    void sgnfaceAdding(CustomFaceAdder *adder);

public slots:
    void on_btn_set_released();
    void onAddExpressionSlot();
    void onManageExpressionSlot();
    void on_btn_SelectAll_released();
    void onCustomItemClicked();
    void on_btn_del_pressed();
    void on_btn_quit_released();
    void on_listWidget_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void onFaceAdded(bool ok, const QString &shownGuid, const QString &faceGuid);

    ChatManager *m_engine;
    QLabel *m_label = nullptr;
    QPushButton *m_btnSelectAll = nullptr;
    QPushButton *m_btnDel = nullptr;
    QPushButton *m_btnQuit = nullptr;
    QStackedWidget *m_stackedWidget = nullptr;
    ExpressionWidget *m_page = nullptr;
    CustomExpressionWidget *m_page2 = nullptr;
    QFrame *m_frame = nullptr;
    QListWidget *m_listWidget = nullptr;
    QToolButton *m_btnSet = nullptr;
    // Set while the add dialog runs, whose activation must not hide the popup.
    bool m_dialogOpen = false;
};

#endif // MYEXPRESSIONWIDGET_H
