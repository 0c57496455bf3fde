#ifndef GROUPFILESERVICES_H
#define GROUPFILESERVICES_H

class AppSettings;
class DataManager;
class UserDatabase;
class WebApplicationService;
struct LoginValues;

// What a group's shared-files panel and its rows work with: the web
// requests, the user's login, the table that remembers downloads and the
// download folder.
struct GroupFileServices
{
    WebApplicationService &web;
    const LoginValues &login;
    UserDatabase &database;
    AppSettings &settings;

    // The services of the signed-in user's directory.
    static GroupFileServices of(DataManager &directory);
};

#endif // GROUPFILESERVICES_H
