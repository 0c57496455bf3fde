#ifndef SETTINGSSERVICES_H
#define SETTINGSSERVICES_H

class AppSettings;
class CommonSocket;
class DataManager;
class SettingsSession;
struct LoginValues;

// What the settings window and its pages work with, handed over by whoever
// opens it; each lives longer than the window.
struct SettingsServices
{
    AppSettings &settings;
    CommonSocket &socket;
    DataManager &directory;
    const LoginValues &login;
    SettingsSession &session;
};

#endif // SETTINGSSERVICES_H
