/*
 * Binds references to the directory's services; none of its pointers may be null.
 */
#include "groupfileservices.h"

#include "Data/datamanager.h"

GroupFileServices GroupFileServices::of(DataManager &directory)
{
    return {*directory.webApplications(), *directory.loginValues(), *directory.userDatabase(),
            *directory.appSettings()};
}
