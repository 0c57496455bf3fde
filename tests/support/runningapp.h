#ifndef RUNNINGAPP_H
#define RUNNINGAPP_H

#include "Chat/Engine/chatmanager.h"
#include "velapplication.h"

// The client's application object a test runs in, and its chat engine.
inline VelApplication *runningApp()
{
    return qobject_cast<VelApplication *>(QCoreApplication::instance());
}

inline VelApplication *app()
{
    return runningApp();
}

inline ChatManager *chat()
{
    return app()->chatManager();
}

#endif // RUNNINGAPP_H
