#ifndef X11ACTIVITYMONITOR_H
#define X11ACTIVITYMONITOR_H

#include <QAbstractNativeEventFilter>
#include <QObject>

// Input activity anywhere on the X11 desktop, this application included,
// through XInput2 raw events on the root window: one activity() per left or
// right button press, pointer motion (drags included), and key press or
// release of a key that is not a modifier. Button releases, other buttons,
// the wheel and modifier keys are not activity. Raw events were chosen over
// polling the screen-saver idle time because they report each event once.
// The server sends no raw event for XTest's synthetic pointer motion, so that
// motion is counted from the root window, where it is seen while the pointer
// is over no other program's window.
class X11ActivityMonitor : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit X11ActivityMonitor(QObject *parent = nullptr);
    ~X11ActivityMonitor() override;

    // An X11 display whose server speaks XInput 2.
    static bool isAvailable();

    // False when the desktop cannot be watched (no X11, no XInput 2); the
    // caller then falls back to the events of its own windows.
    bool start();
    void stop();
    bool isListening() const { return m_listening; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

signals:
    void activity();

private:
    bool m_listening = false;
};

#endif // X11ACTIVITYMONITOR_H
