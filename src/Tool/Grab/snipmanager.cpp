/*
 * Runs a capture from the screen pictures to the accepted image. start() pictures the screens,
 * puts a panel on each and connects the panels to onFinish(), which reads the result, has
 * tearDown() remove the panels and then emits finished(). tearDown() is where the process-wide
 * flag is lowered, and the destructor goes through it too, so a manager destroyed in mid-capture
 * does not block later ones. capture() and getPixmap() wrap this for callback and waiting callers.
 */
#include "snipmanager.h"

#include "Platform/x11capture.h"
#include "Tool/qbasemessagebox.h"
#include "grabscreendialog.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTimer>

namespace {

// One capture at a time in the whole process: a second shortcut press while
// the panels are up must not stack another set on them.
bool captureRunning = false;

} // namespace

SnipManager::SnipManager(QObject *parent)
    : QObject(parent)
{
}

SnipManager::~SnipManager()
{
    tearDown();
}

bool SnipManager::isRunning()
{
    return captureRunning;
}

QString SnipManager::unavailableText()
{
    return tr("Screen capture is not available on this desktop.");
}

QList<GrabScreenDialog *> SnipManager::dialogs() const
{
    QList<GrabScreenDialog *> dialogs;
    for (const QPointer<GrabScreenDialog> &dialog : m_dialogs) {
        if (dialog)
            dialogs.append(dialog);
    }
    return dialogs;
}

// Emits from the event loop, so that a caller of start() hears of the refusal only after start()
// has returned.
void SnipManager::refuse()
{
    QTimer::singleShot(0, this, [this] { emit finished(QImage()); });
}

bool SnipManager::start()
{
    if (captureRunning || !m_dialogs.isEmpty() || QApplication::activeModalWidget()) {
        refuse();
        return false;
    }
    if (!X11Capture::isAvailable()) {
        QBaseMessageBox::tell(nullptr, unavailableText(), QBaseMessageBox::info);
        refuse();
        return false;
    }
    const QList<QRect> frames = X11Capture::windowFrames();
    QList<QScreen *> screens;
    // Every screen is pictured before any panel covers one.
    for (QScreen *screen : QGuiApplication::screens()) {
        const QPixmap picture = X11Capture::screenPicture(screen);
        // A screen without a picture gets no panel. The screens list therefore grows only along
        // with m_dialogs, and one index fits both below.
        if (picture.isNull())
            continue;
        const QRect geometry = screen->geometry();
        QList<QRect> near;
        for (const QRect &frame : frames) {
            if (frame.intersects(geometry))
                near.append(frame);
        }
        auto *dialog = new GrabScreenDialog(picture, geometry, near);
        connect(dialog, &GrabScreenDialog::finish, this, &SnipManager::onFinish);
        m_dialogs.append(dialog);
        screens.append(screen);
    }
    if (m_dialogs.isEmpty()) {
        QBaseMessageBox::tell(nullptr, unavailableText(), QBaseMessageBox::info);
        refuse();
        return false;
    }
    captureRunning = true;
    // Null when the pointer is on no known screen; the first panel then keeps the focus.
    QScreen *pointerScreen = QGuiApplication::screenAt(QCursor::pos());
    GrabScreenDialog *focused = m_dialogs.first();
    for (int i = 0; i < m_dialogs.size(); ++i) {
        X11Capture::showPanel(m_dialogs.at(i), screens.at(i));
        if (screens.at(i) == pointerScreen)
            focused = m_dialogs.at(i);
    }
    // A mouse grab would keep the pointer off the other screens' panels.
    X11Capture::grabInput(focused, m_dialogs.size() == 1);
    return true;
}

void SnipManager::onFinish()
{
    QImage result;
    // Read before tearDown(), which empties the list and gives up the panels.
    for (const QPointer<GrabScreenDialog> &dialog : qAsConst(m_dialogs)) {
        if (dialog && dialog->isAccepted())
            result = dialog->image();
    }
    // An empty list means the capture has already ended, so finished() is not emitted twice.
    if (m_dialogs.isEmpty())
        return;
    tearDown();
    emit finished(result);
}

void SnipManager::tearDown()
{
    // Works on a copy with the member already cleared, so a nested call finds nothing to do, while
    // the copy keeps the panel count that decided on the mouse grab.
    const QList<QPointer<GrabScreenDialog>> dialogs = m_dialogs;
    m_dialogs.clear();
    if (dialogs.isEmpty())
        return;
    for (const QPointer<GrabScreenDialog> &dialog : dialogs) {
        if (!dialog)
            continue;
        dialog->disconnect(this);
        // Only a lone panel took the mouse.
        X11Capture::releaseInput(dialog, dialogs.size() == 1);
        dialog->hide();
        // Its own signal may be on the stack.
        dialog->deleteLater();
    }
    captureRunning = false;
}

void SnipManager::reject()
{
    if (!m_dialogs.isEmpty()) {
        tearDown();
        emit finished(QImage());
    }
    m_loop.quit();
}

// The manager deletes itself on finished(), which refuse() emits as well, so a failed start frees
// it too.
void SnipManager::capture(QObject *context, std::function<void(const QImage &)> done)
{
    auto *manager = new SnipManager;
    QPointer<QObject> guard(context);
    connect(manager, &SnipManager::finished, manager, [manager, guard, done](const QImage &picture) {
        manager->deleteLater();
        if (guard)
            done(picture);
    });
    manager->start();
}

QImage SnipManager::getPixmap(QWidget *parent)
{
    Q_UNUSED(parent)
    if (!start())
        return QImage();
    QImage result;
    // Connecting after start() misses nothing, since the panels finish through later events.
    const QMetaObject::Connection connection =
        connect(this, &SnipManager::finished, &m_loop, [this, &result](const QImage &picture) {
            result = picture;
            m_loop.quit();
        });
    m_loop.exec();
    // The lambda holds a reference to the local result and must not outlive it.
    disconnect(connection);
    return result;
}
