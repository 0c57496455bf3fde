#ifndef WHENMODAL_H
#define WHENMODAL_H

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

// Acts on the next widget of type T that the getter names once it is up,
// as a user would; polls, so it works whatever the widget does before it
// runs its loop.
template <typename T>
void whenActive(QWidget *(*active)(), std::function<void(T *)> action, int timeoutMsecs)
{
    auto *poll = new QTimer;
    auto elapsed = std::make_shared<int>(0);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, elapsed, active, action, timeoutMsecs] {
        *elapsed += 5;
        if (auto *widget = qobject_cast<T *>(active())) {
            poll->stop();
            poll->deleteLater();
            action(widget);
        } else if (*elapsed > timeoutMsecs) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

// The next modal dialog of type T.
template <typename T>
void whenModal(std::function<void(T *)> action, int timeoutMsecs = 5000)
{
    whenActive<T>(&QApplication::activeModalWidget, std::move(action), timeoutMsecs);
}

// The next pop-up (a menu run with exec) of type T.
template <typename T>
void whenPopup(std::function<void(T *)> action, int timeoutMsecs = 5000)
{
    whenActive<T>(&QApplication::activePopupWidget, std::move(action), timeoutMsecs);
}

#endif // WHENMODAL_H
