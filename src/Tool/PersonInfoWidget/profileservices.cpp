/*
 * Fills the profile services from the running application object, taking the directory from its
 * data manager and the chat access from its chat manager.
 */
#include "profileservices.h"

#include "velapplication.h"
#include "Chat/chatmanager.h"
#include "Data/datamanager.h"

Q_LOGGING_CATEGORY(lcProfile, "velmor.profile", QtInfoMsg)

ProfileServices ProfileServices::fromApplication()
{
    ProfileServices services;
    if (VelApplication *app = VelApplication::instance()) {
        services.directory = app->dataManager();
        services.chat = app->chatManager();
    }
    return services;
}
