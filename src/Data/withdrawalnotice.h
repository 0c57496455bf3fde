#ifndef WITHDRAWALNOTICE_H
#define WITHDRAWALNOTICE_H

#include <QString>

// The line a withdrawn message leaves is written by the client and stored in
// the language it spoke then; it is shown in the one it speaks now. Any
// other text comes back as it is.
namespace WithdrawalNotice {

QString shown(const QString &stored);

} // namespace WithdrawalNotice

#endif // WITHDRAWALNOTICE_H
