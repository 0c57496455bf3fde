#ifndef USERICONPROVIDER_H
#define USERICONPROVIDER_H

#include "Data/avatarpainter.h"

// The avatar icons of the run: made once at the start and dropped at the
// end; the drawing itself is the directory's (AvatarPainter).
class UserIconProvider : public AvatarPainter
{
public:
    static UserIconProvider *m_defaultIconProvider;
    static void init();
    static void destroy();

private:
    UserIconProvider() = default;
};

#endif // USERICONPROVIDER_H
