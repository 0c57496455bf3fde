#ifndef CIPHERCONTEXT_H
#define CIPHERCONTEXT_H

#include <QByteArray>

// The cipher type in force and the message token of the last login. Every
// command packet made or read on any thread uses them; a login replaces the
// pair in one step so no reader ever sees a type with the other login's token.
class CipherContext
{
public:
    struct Values
    {
        int type = 0;
        QByteArray token;
    };

    static void set(int type, const QByteArray &token);
    static Values current();
    static int type();
    static QByteArray token();
};

#endif // CIPHERCONTEXT_H
