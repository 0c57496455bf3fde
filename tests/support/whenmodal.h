#ifndef WHENMODAL_H
#define WHENMODAL_H

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Acts on the next modal dialog of type T once it is up, as a user would;
// polls, so it works whatever the dialog does before it runs its loop.
template <typename T>
void whenModal(std::function<void(T *)> action, int timeoutMsecs = 5000)
{
    auto *poll = new QTimer;
    auto elapsed = std::make_shared<int>(0);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, elapsed, action, timeoutMsecs] {
        *elapsed += 5;
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            action(dialog);
        } else if (*elapsed > timeoutMsecs) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

// The same for the next pop-up (a menu run with exec) of type T.
template <typename T>
void whenPopup(std::function<void(T *)> action, int timeoutMsecs = 5000)
{
    auto *poll = new QTimer;
    auto elapsed = std::make_shared<int>(0);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, elapsed, action, timeoutMsecs] {
        *elapsed += 5;
        if (auto *popup = qobject_cast<T *>(QApplication::activePopupWidget())) {
            poll->stop();
            poll->deleteLater();
            action(popup);
        } else if (*elapsed > timeoutMsecs) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

#endif // WHENMODAL_H
