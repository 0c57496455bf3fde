#ifndef MOUSEEVENTLISTENER_H
#define MOUSEEVENTLISTENER_H

#include <functional>
#include <memory>

class QObject;
class X11ActivityMonitor;

// Reports user input to its owner while it listens: every mouse press, mouse
// move (drags included) and key press or release calls onInput once. On X11 the whole desktop is
// watched (this application included); elsewhere only input to this
// application is seen.
class MouseEventListener
{
public:
    explicit MouseEventListener(std::function<void()> onInput = {});
    ~MouseEventListener();

    MouseEventListener(const MouseEventListener &) = delete;
    MouseEventListener &operator=(const MouseEventListener &) = delete;

    void startListen();
    void stopListen();
    bool isListening() const { return m_localMonitor || m_globalMonitor; }

private:
    std::function<void()> m_onInput;
    std::unique_ptr<QObject> m_localMonitor;
    std::unique_ptr<X11ActivityMonitor> m_globalMonitor;
};

#endif // MOUSEEVENTLISTENER_H
