#ifndef MOUSEEVENTLISTENER_H
#define MOUSEEVENTLISTENER_H

#include <memory>

class QObject;
class X11ActivityMonitor;

// Reports user input to the application object while it listens: every mouse
// press, mouse move (drags included) and key press or release calls
// VelApplication::updateMouseFlag() once. On X11 the whole desktop is
// watched (this application included); elsewhere only input to this
// application is seen.
class MouseEventListener
{
public:
    MouseEventListener();
    ~MouseEventListener();

    MouseEventListener(const MouseEventListener &) = delete;
    MouseEventListener &operator=(const MouseEventListener &) = delete;

    void startListen();
    void stopListen();
    bool isListening() const { return m_localMonitor || m_globalMonitor; }

private:
    std::unique_ptr<QObject> m_localMonitor;
    std::unique_ptr<X11ActivityMonitor> m_globalMonitor;
};

#endif // MOUSEEVENTLISTENER_H
