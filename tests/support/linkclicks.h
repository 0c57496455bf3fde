#ifndef LINKCLICKS_H
#define LINKCLICKS_H

#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QtTest>

// What a click on a message's link opens, the same in every message view:
// the rows both views' tests run, and a click on the link as a user makes it.
namespace LinkClicks {

// Columns "text" (the message text), "link" (the part of it clicked) and
// "opened" (what the desktop is asked to open; empty: nothing).
inline void addRows()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("opened");
    QTest::newRow("web") << "see https://example.com/x now" << "https://example.com/x" << "https://example.com/x";
    QTest::newRow("www") << "at www.example.com/a?b=1 ok" << "www.example.com/a?b=1"
                         << "http://www.example.com/a?b=1";
    QTest::newRow("ftp") << "get ftp://files.example.com/pub/a.zip here" << "ftp://files.example.com/pub/a.zip"
                         << "ftp://files.example.com/pub/a.zip";
    QTest::newRow("ftp in capitals") << "FTP://FILES.EXAMPLE.COM/A" << "FTP://FILES.EXAMPLE.COM/A"
                                     << "ftp://files.example.com/A";
    QTest::newRow("plain words") << "no link here" << "link" << "";
}

// Clicks the middle of the first place the view shows text; false when
// it shows no such text.
inline bool clickText(QTextBrowser *view, const QString &text)
{
    const QTextCursor found = view->document()->find(text);
    if (found.isNull())
        return false;
    QTextCursor middle(view->document());
    middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    const QPoint at = view->cursorRect(middle).center() + QPoint(1, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

} // namespace LinkClicks

#endif // LINKCLICKS_H
