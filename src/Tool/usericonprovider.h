#ifndef USERICONPROVIDER_H
#define USERICONPROVIDER_H

#include "Data/avatarpainter.h"

// The avatar icons of the run: made once by the application and handed to
// the directory's models, the tray and the toasts; the drawing itself is the
// directory's (AvatarPainter).
class UserIconProvider : public AvatarPainter
{
};

#endif // USERICONPROVIDER_H
