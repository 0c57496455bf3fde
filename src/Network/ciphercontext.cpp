/*
 * Guards one process-wide cipher type and token with a read-write lock.
 */
#include "ciphercontext.h"

#include <QReadLocker>
#include <QReadWriteLock>
#include <QWriteLocker>

namespace {
QReadWriteLock g_lock;
CipherContext::Values g_values;
}

void CipherContext::set(int type, const QByteArray &token)
{
    QWriteLocker locker(&g_lock);
    g_values.type = type;
    g_values.token = token;
}

CipherContext::Values CipherContext::current()
{
    QReadLocker locker(&g_lock);
    return g_values;
}

// Separate type() and token() calls can straddle a set(); current() reads both under one lock.
int CipherContext::type()
{
    QReadLocker locker(&g_lock);
    return g_values.type;
}

QByteArray CipherContext::token()
{
    QReadLocker locker(&g_lock);
    return g_values.token;
}
