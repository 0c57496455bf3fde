#ifndef MOUSEEVENTLISTENER_H
#define MOUSEEVENTLISTENER_H

#include <memory>

class QObject;

// Reports user input to the application object while it listens: every mouse
// press, mouse move (drags included) and key press or release calls
// VelApplication::updateMouseFlag() once. For now only input to this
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
    bool isListening() const { return m_localMonitor != nullptr; }

private:
    std::unique_ptr<QObject> m_localMonitor;
};

#endif // MOUSEEVENTLISTENER_H
