#ifndef LOGGEDWARNINGS_H
#define LOGGEDWARNINGS_H

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

// Collects the warnings logged, from any thread, while it lives, and passes
// every message on to the handler before it (Qt Test's inside a test
// function, so ignoreMessage() still works).
class LoggedWarnings
{
public:
    LoggedWarnings()
    {
        s_current = this;
        s_previous = qInstallMessageHandler(&LoggedWarnings::handle);
    }
    ~LoggedWarnings()
    {
        qInstallMessageHandler(s_previous);
        s_current = nullptr;
    }
    LoggedWarnings(const LoggedWarnings &) = delete;
    LoggedWarnings &operator=(const LoggedWarnings &) = delete;

    // The warnings so far that contain part.
    QStringList containing(const QString &part) const
    {
        QMutexLocker lock(&s_mutex);
        return m_warnings.filter(part);
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtWarningMsg) {
            QMutexLocker lock(&s_mutex);
            if (s_current)
                s_current->m_warnings << text;
        }
        if (s_previous)
            s_previous(type, context, text);
    }

    QStringList m_warnings;
    static inline LoggedWarnings *s_current = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
};

#endif // LOGGEDWARNINGS_H
