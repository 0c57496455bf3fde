#include "mouseeventlistener.h"

#include "Platform/x11activitymonitor.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// Every input event reaches a top-level window first and is then passed on to
// widgets; looking at windows only counts each event once.
class LocalMonitor : public QObject
{
public:
    explicit LocalMonitor(std::function<void()> onInput)
        : m_onInput(std::move(onInput))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (watched->isWindowType() && m_onInput)
                m_onInput();
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<void()> m_onInput;
};

} // namespace

MouseEventListener::MouseEventListener(std::function<void()> onInput)
    : m_onInput(std::move(onInput))
{
}

MouseEventListener::~MouseEventListener()
{
    stopListen();
}

void MouseEventListener::startListen()
{
    if (isListening() || !QCoreApplication::instance() || !m_onInput)
        return;
    // The desktop-wide monitor sees this application's input too; both at
    // once would count each event twice.
    auto global = std::make_unique<X11ActivityMonitor>();
    if (global->start()) {
        QObject::connect(global.get(), &X11ActivityMonitor::activity, global.get(), m_onInput);
        m_globalMonitor = std::move(global);
        return;
    }
    m_localMonitor = std::make_unique<LocalMonitor>(m_onInput);
    QCoreApplication::instance()->installEventFilter(m_localMonitor.get());
}

void MouseEventListener::stopListen()
{
    m_globalMonitor.reset();
    if (!m_localMonitor)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(m_localMonitor.get());
    m_localMonitor.reset();
}
