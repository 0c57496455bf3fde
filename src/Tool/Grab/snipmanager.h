#ifndef SNIPMANAGER_H
#define SNIPMANAGER_H

#include <QEventLoop>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class GrabScreenDialog;
class QWidget;

// Drives one interactive screen capture: a capture panel on every screen
// until the user accepts or cancels on one of them. Only one capture runs at
// a time in the process, and none starts over a modal dialog.
//
//     SnipManager::capture(this, [this](const QImage &picture) { ... });
class SnipManager : public QObject
{
    Q_OBJECT

public:
    explicit SnipManager(QObject *parent = nullptr);
    ~SnipManager() override;

    // Starts the capture and returns at once; finished() follows, with a
    // null picture when the capture was cancelled or could not start. False
    // when it could not start.
    bool start();

    // Runs a capture with a manager of its own and hands the picture (null:
    // nothing captured) to done while context lives.
    static void capture(QObject *context, std::function<void(const QImage &)> done);

    // The same capture, waiting in a local event loop for its end; kept for
    // callers that cannot go on without the picture.
    QImage getPixmap(QWidget *parent);

    static bool isRunning();
    static QString unavailableText();
    // The panels of the running capture, one per screen.
    QList<GrabScreenDialog *> dialogs() const;

public slots:
    void reject();

signals:
    void finished(const QImage &picture);

private:
    void refuse();
    void onFinish();
    void tearDown();

    QEventLoop m_loop;
    QList<QPointer<GrabScreenDialog>> m_dialogs;
};

#endif // SNIPMANAGER_H
