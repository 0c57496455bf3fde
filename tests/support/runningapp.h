#ifndef RUNNINGAPP_H
#define RUNNINGAPP_H

#include "Chat/chatmanager.h"
#include "velapplication.h"

// The client's application object a test runs in, and its chat engine.
inline VelApplication *app()
{
    return VelApplication::instance();
}

inline ChatManager *chat()
{
    return app()->chatManager();
}

#endif // RUNNINGAPP_H
