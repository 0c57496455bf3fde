#ifndef STOREDTIME_H
#define STOREDTIME_H

#include <QDateTime>
#include <QString>

// Times in the message and conversation tables: local time as
// "yyyy-MM-dd hh:mm:ss.zzz". Every stored or listed message passes through
// here, so the usual shape is written and read directly; anything else goes
// through QDateTime's own format handling with the same result.
namespace StoredTime {

QString text(const QDateTime &time);
QDateTime parse(const QString &text);

inline QString format() { return QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"); }

} // namespace StoredTime

#endif // STOREDTIME_H
