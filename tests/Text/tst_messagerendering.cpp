// The message view's reader of message bodies: what each element becomes,
// the formats of text and links, the @-alert, and pictures fetched from the
// test server's file endpoint into the cache.
#include "Chat/Engine/chatmanager.h"
#include "Network/chattransferkeeper.h"
#include "Text/linkanchor.h"
#include "Text/messagefiles.h"
#include "Text/movieregistry.h"
#include "Text/styletextbrowser.h"
#include "fileserver.h"
#include "support/chatfileserver.h"
#include "support/messagefileservers.h"
#include "support/messageviewfixture.h"
#include "support/testtime.h"
#include "Data/Store/userdatabase.h"
#include "testviewservices.h"

#include <QBuffer>
#include <QDir>
#include <QLocale>
#include <QMovie>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QRegularExpression>
#include <QTextBlock>

#include <memory>

// Drives a StyleTextBrowser with hand-built message bodies and reads the resulting QTextDocument
// back. Small builders make the XML, render() hands it to the view with a fixed time, and
// describe() turns the document's frames into short strings that a test compares with its expected
// list. Tests that need more look at fragment formats, image resources, running movies or emitted
// signals. Before a test or data row, init() sets up a new cache folder, file server and view over
// services and a message store that live for the whole run. Pictures arrive asynchronously, so
// those tests wait until the view reports nothing pending before they check pixels.
Q_DECLARE_METATYPE(ChatManager::msg_state)

namespace {

// A message of any length goes in as one document change: one layout pass.
constexpr int LongMessagePasses = 1;

const QString Site = QStringLiteral("S10001");
const QString Host = QStringLiteral("127.0.0.1");
const QDateTime Noon(QDate(2026, 3, 4), QTime(12, 0));
const QString Me = QStringLiteral("me");

// The whole picture has one colour, so a test can tell pictures apart by sampling a single pixel,
// such as the one at (1, 1).
QByteArray png(const QColor &color)
{
    return pngBytes(color, QSize(40, 30));
}

// The children go in as raw markup, so callers must pass well-formed XML unless a broken body is
// what they test. They are inserted in a single replacement, so a percent sign inside them is not
// expanded again.
QString vmf(const QString &children)
{
    return QStringLiteral("<VMF><Font name=\"Sans\" size=\"10\" />%1</VMF>").arg(children);
}

// A null id and an empty id give different bodies: QString() leaves just the name as the text,
// while "" gives the name followed by a semicolon. With the name "a" and the id "ID1" the
// element's text is "a;ID1".
QString fileElement(const QString &name, int type, const QString &id, const QString &host = "FileServer_Default")
{
    const QString text = id.isNull() ? name : name + QLatin1Char(';') + id;
    // Passing the strings in one arg() call replaces the markers together, so a name that itself
    // contains "%2" is not filled in with the host. Name and text are escaped because names such
    // as "a&b" would break the XML.
    return QStringLiteral("<File name=\"%1\" size=\"10\" fshost=\"%2\" type=\"%3\">%4</File>")
        .arg(name.toHtmlEscaped(), host, QString::number(type), text.toHtmlEscaped());
}

// The content of a frame: text, "<link>", "[gif code]", "[img]".
QString content(QTextFrame *frame)
{
    // Blocks are joined without a separator, so a frame of several paragraphs reads as one string.
    // Neighbouring characters with the same format come out as one fragment, which means a
    // repeated identical picture may appear once here; count fragment lengths when the number
    // matters.
    QString out;
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        const QTextBlock block = it.currentBlock();
        for (auto f = block.begin(); !f.atEnd(); ++f) {
            const QTextFragment fragment = f.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() == GifObjectType)
                out += QStringLiteral("[gif %1]").arg(format.toImageFormat().name());
            else if (format.isImageFormat())
                out += QStringLiteral("[img]");
            else if (format.isAnchor())
                out += QLatin1Char('<') + fragment.text() + QLatin1Char('>');
            else
                out += fragment.text();
        }
    }
    return out;
}

// Each item of the view: "tip:", "own:", "peer:", or the card kind and name.
QStringList describe(StyleTextBrowser &view)
{
    // Looks only at the direct child frames of the root, in document order. Text that the view
    // puts outside such a frame does not show up in the list, so an empty list means that no item
    // was made, not that the document holds no characters.
    QStringList items;
    for (QTextFrame *frame : view.document()->rootFrame()->childFrames()) {
        const QTextFrameFormat format = frame->frameFormat();
        const int side = format.property(MsgSide).toInt();
        // Whatever is not SideOwn counts as "peer" at this point. Tips are sorted out further
        // down, after the card kinds, so a card is named with own or peer and is not tested for
        // being a tip.
        const QString who = side == SideOwn ? QStringLiteral("own") : QStringLiteral("peer");
        // A card is described by its kind and stored name and then left with continue, so the text
        // inside its frame is not compared. Frames of other kinds break out of the switch and are
        // read by content().
        switch (format.property(MsgKind).toInt()) {
        case KindFile:
            items << QStringLiteral("file(%1):%2").arg(who, format.property(MsgCardName).toString());
            continue;
        case KindFolder:
            items << QStringLiteral("folder(%1):%2").arg(who, format.property(MsgCardName).toString());
            continue;
        case KindVoice:
            items << QStringLiteral("voice(%1)").arg(who);
            continue;
        case KindLink:
            items << QStringLiteral("link:%1").arg(format.property(MsgCardName).toString());
            continue;
        default:
            break;
        }
        if (side >= SideTip)
            items << QStringLiteral("tip:") + content(frame);
        else
            items << who + QLatin1Char(':') + content(frame);
    }
    return items;
}

// Keeps the fragments themselves rather than a summary, for tests that check colours, anchors or
// image names. The fragments refer to the live document, so use them before the view changes it or
// goes away.
QList<QTextFragment> fragments(QTextFrame *frame)
{
    QList<QTextFragment> list;
    for (auto it = frame->begin(); !it.atEnd(); ++it)
        for (auto f = it.currentBlock().begin(); !f.atEnd(); ++f)
            list << f.fragment();
    return list;
}

// Takes state before flags, while the data tables below list flags before state. Both are plain
// integers, so swapping them compiles without complaint.
void render(StyleTextBrowser &view, const QString &msgId, const QString &senderId, const QString &body, int state,
            int flags)
{
    renderMessage(view, msgId, senderId, body, state, flags, Noon);
}

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data supplies the rows for the slot
// without that ending, and init() and cleanup() run around each row, not just around each
// function.
class TestMessageRendering : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first init(), because the store must be open when init() clears its
    // attachment table. Of the codes used in the tests, only /:wx and /:dx are known; /:zz and
    // /:no are left out on purpose as codes that must stay text.
    void initTestCase()
    {
        qRegisterMetaType<ChatManager::msg_state>();
        QVERIFY(openMessageStore());
        m_emoticons.insert(QStringLiteral("/:wx"),
                           qMakePair(QStringLiteral(":/images/Chat/0.png"), QStringLiteral("smile")));
        m_emoticons.insert(QStringLiteral("/:dx"),
                           qMakePair(QStringLiteral(":/images/Chat/1.png"), QStringLiteral("grin")));
    }

    // Gives each row a cache folder with nothing in it, so a picture fetched by one row cannot be
    // found as a ready copy by the next. The folder is set before the view is made, and the server
    // is checked before anything can ask it for a file.
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        MessageFiles::setCacheFolder(m_dir->filePath(QStringLiteral("cache")));
        // The store stays open across tests, unlike the folder. Without this an attachment row
        // inserted by one test would still be there for later ones, pointing to a file in a
        // deleted folder.
        QSqlQuery(UserDatabase::connection()).exec(QStringLiteral("DELETE FROM vel_Msg_Attach"));
        m_server = chatFileServer(Site, &m_services.transfers);
        QVERIFY(m_server);
        m_view = makeView();
    }

    // Takes things down in the reverse order of init(). The view may still have pictures under
    // way, so it goes before the server they come from and the folder they are stored in. This
    // also runs when a check has failed halfway through a test.
    void cleanup()
    {
        m_view.reset();
        m_server.reset();
        m_dir.reset();
    }

    // Each row gives a body with its flags and state and the exact list of items expected from
    // describe(). The pairs of live and history rows matter most: the same element can end the
    // body in one case and let it go on in the other.
    void rendering_data()
    {
        QTest::addColumn<QString>("msgId");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("items");
        const int history = DisplayRead;
        QTest::newRow("text") << "M" << vmf("<Text>hello</Text>") << 0 << 1 << QStringList{"peer:hello"};
        QTest::newRow("own text") << "M" << vmf("<Text>hello</Text>") << int(DisplayOwn) << 1
                                  << QStringList{"own:hello"};
        QTest::newRow("emoticon") << "M" << vmf("<Text>hi/:wx</Text>") << 0 << 1 << QStringList{"peer:hi[gif /:wx]"};
        QTest::newRow("unknown code stays text") << "M" << vmf("<Text>a/:zz b/:dx</Text>") << 0 << 1
                                                 << QStringList{"peer:a/:zz b[gif /:dx]"};
        QTest::newRow("links") << "M" << vmf("<Text>see www.example.com/a?b=1 or https://x.org.</Text>") << 0 << 1
                               << QStringList{"peer:see <www.example.com/a?b=1> or <https://x.org.>"};
        QTest::newRow("mention") << "M" << vmf("<at>u2;Anna</at><Text> hi</Text>") << 0 << 1
                                 << QStringList{"peer:@Anna hi"};
        QTest::newRow("mention without name") << "M" << vmf("<at>u2</at>") << 0 << 1 << QStringList{"peer:@u2"};
        QTest::newRow("font and unknown elements") << "M" << vmf("<Img>x</Img><Text>a</Text>") << 0 << 1
                                                   << QStringList{"peer:a"};
        // The notice becomes an item of its own after the bubble with "a", and the text "b" behind
        // the location element is dropped.
        QTest::newRow("location ends the body") << "M" << vmf("<Text>a</Text><Location/><Text>b</Text>") << 0 << 1
            << QStringList{"peer:a", "peer:[location message], view it on your phone!"};
        // A picture that cannot be found still takes up its place as an image, and the texts
        // before and after it stay in the same bubble.
        QTest::newRow("history picture without copy") << "M" << vmf("<Text>a</Text>" + fileElement("p.png", 2, "ID1")
                                                                    + "<Text>b</Text>")
                                                      << history << 0 << QStringList{"peer:a[img]b"};
        // An element that yields nothing leaves no empty bubble behind, so the expected list has
        // no entries. The history row below has the same body and gets a notice instead.
        QTest::newRow("live video without id") << "M" << vmf(fileElement("v.mp4", 4, QString())) << 0 << 1
                                               << QStringList{};
        QTest::newRow("history video") << "M" << vmf(fileElement("v.mp4", 4, QString())) << history << 0
                                       << QStringList{"peer:[video message], view it on your phone!"};
        // In a live message the text after the file is dropped. The folder row below shows the
        // opposite for history, where the "x" after the card gets a bubble of its own.
        QTest::newRow("live file ends the body") << "M" << vmf(fileElement("r.pdf", 0, "F1") + "<Text>x</Text>") << 0
                                                 << 1 << QStringList{"file(peer):r.pdf"};
        QTest::newRow("history folder, then text") << "M" << vmf(fileElement("docs", 1, "F1") + "<Text>x</Text>")
                                                   << history << 0 << QStringList{"folder(peer):docs", "peer:x"};
        QTest::newRow("own file of this device") << "M" << vmf(fileElement("r.pdf", 0, "F1")) << int(DisplayOwn) << 2
                                                 << QStringList{"file(own):r.pdf"};
        // Without a local copy a voice clip turns into a line of text. From history that line ends
        // the body, while in the own message of the next row the following text still appears, in
        // a second bubble.
        QTest::newRow("history voice without copy ends") << "M" << vmf(fileElement("a.wav", 3, "V1") + "<Text>x</Text>")
                                                         << history << 0
                                                         << QStringList{"peer:Voice failed download a.wav"};
        QTest::newRow("own voice without copy goes on") << "M" << vmf(fileElement("a.wav", 3, "V1") + "<Text>x</Text>")
                                                        << int(DisplayOwn) << 1
                                                        << QStringList{"own:Voice failed download a.wav", "own:x"};
        QTest::newRow("other file type") << "M" << vmf("<Text>a</Text>" + fileElement("x", 9, "Z")) << 0 << 1
                                         << QStringList{"peer:a"};
        QTest::newRow("must sign, unopened") << "M" << vmf("<Text>secret</Text>") << int(DisplayMustSign) << 0
                                             << QStringList{"peer:You have a message need to sign, click to view"};
        // The same body and flag as in the row before, differing only in the state: 5 shows the
        // text, 0 shows the hint in its place.
        QTest::newRow("must sign, signed") << "M" << vmf("<Text>secret</Text>") << int(DisplayMustSign) << 5
                                           << QStringList{"peer:secret"};
        QTest::newRow("application card") << "M" << "<r><title>News</title></r>" << int(DisplayAppCard) << 0
                                          << QStringList{"link:News"};
        QTest::newRow("tip") << "" << "Anna joined the group" << 0 << 0 << QStringList{"tip:Anna joined the group"};
        QTest::newRow("body that does not parse") << "M" << "<VMF><Text>a" << 0 << 1 << QStringList{};
        // What the cut left out, in the bubble after what it kept.
        const QString ls(QChar::LineSeparator);
        QTest::newRow("cut marker")
            << "M" << vmf("<Text>a</Text><Cut chars=\"12\" faces=\"3\" pictures=\"2\" files=\"7\"/>") << 0 << 1
            << QStringList{"peer:a12 more characters were not shown" + ls + "3 more emoticons were not shown" + ls
                           + "2 more pictures were not shown" + ls + "7 more files were offered"};
        QTest::newRow("own cut marker") << "M" << vmf("<Text>a</Text><Cut faces=\"3\"/>") << int(DisplayOwn) << 1
                                        << QStringList{"own:a3 more emoticons were not shown"};
        // A negative number, a word, a number too large for 64 bits and an empty value each count
        // as nothing cut. The bubble must then hold the text alone, without lines about missing
        // parts.
        QTest::newRow("marker counts that are none") << "M"
                                                     << vmf("<Text>a</Text><Cut chars=\"-5\" faces=\"x\" "
                                                            "pictures=\"99999999999999999999\" files=\"\"/>")
                                                     << 0 << 1 << QStringList{"peer:a"};
        QTest::newRow("refused") << "M" << vmf("<Cut refused=\"1\"/>") << 0 << 1
                                 << QStringList{"peer:This message could not be shown."};
        QTest::newRow("own refused") << "M" << vmf("<Cut refused=\"1\"/>") << int(DisplayOwn) << 1
                                     << QStringList{"own:This message could not be shown."};
        // Holds twelve file elements, f0 to f11. The rows below cut pieces from this string, so it
        // must stay a plain run of elements with nothing between them.
        QString offers;
        for (int i = 0; i < 12; ++i)
            offers += fileElement(QStringLiteral("f%1.pdf").arg(i), 0, QStringLiteral("F%1").arg(i));
        // Everything before the element of f6, which leaves the six offers f0 to f5.
        const QString six = offers.left(offers.indexOf(QLatin1String("<File name=\"f6.pdf\"")));
        // A live message gets one card and a count of the rest: six offers give the card of f0 and
        // 6 - 1 = 5 more.
        QTest::newRow("six live offers") << "M" << vmf(six) << 0 << 1
                                         << QStringList{"file(peer):f0.pdf", "peer:5 more files were offered"};
        // Offers that the body still holds and those the marker says were cut are added into one
        // number: 5 without a card plus 4 cut makes 9.
        QTest::newRow("six live offers, four cut")
            << "M" << vmf(six + "<Cut files=\"4\"/>") << 0 << 1
            << QStringList{"file(peer):f0.pdf", "peer:9 more files were offered"};
        // Searching from index 1 skips the element that starts at 0 and finds the second one, so
        // the left part is f0 alone. The folder that follows counts as a further offer just as a
        // file would, hence 1 more.
        QTest::newRow("text, then two live offers")
            << "M" << vmf("<Text>a</Text>" + six.left(six.indexOf("<File", 1)) + fileElement("docs", 1, "D")) << 0 << 1
            << QStringList{"peer:a", "file(peer):f0.pdf", "peer:1 more files were offered"};
        // History shows cards up to the view's limit. The count in the expected line is written
        // out as 2, so twelve offers fit a limit of ten; a change to FileCardsPerMessage needs
        // that number or the length of the list changed too.
        QStringList cards;
        for (int i = 0; i < GIFTextBrowser::FileCardsPerMessage; ++i)
            cards << QStringLiteral("file(peer):f%1.pdf").arg(i);
        QTest::newRow("twelve offers from history")
            << "M" << vmf(offers) << history << 0 << cards + QStringList{"peer:2 more files were offered"};
        // Deep enough to overflow the stack of a recursive reader: shown like a body that does not parse.
        const QString deep = QStringLiteral("<b>").repeated(60000) + QStringLiteral("</b>").repeated(60000);
        QTest::newRow("nested 60,000 levels") << "M" << vmf("<Text>a</Text>" + deep) << 0 << 1 << QStringList{};
        // Unlike a message body that cannot be read, an application card still gets its frame, but
        // with an empty name. The title "News" stands before the deep part and is not used either.
        QTest::newRow("application card nested 60,000 levels") << "M" << "<r><title>News</title>" + deep + "</r>"
                                                               << int(DisplayAppCard) << 0 << QStringList{"link:"};
    }

    void rendering()
    {
        QFETCH(QString, msgId);
        QFETCH(QString, body);
        QFETCH(int, flags);
        QFETCH(int, state);
        QFETCH(QStringList, items);
        render(*m_view, msgId, QStringLiteral("u2"), body, state, flags);
        QCOMPARE(describe(*m_view), items);
        // An unopened must-sign message needs more than the right hint text: its frame carries the
        // state 1, although the row passes 0, and is marked so that the hint cannot be selected.
        if (flags & DisplayMustSign && state != 5) {
            QTextFrame *frame = m_view->document()->rootFrame()->childFrames().value(0);
            QCOMPARE(frame->frameFormat().property(MsgState).toInt(), 1);
            QVERIFY(frame->frameFormat().hasProperty(MsgNoSelection));
        }
    }

    // A withdrawn message takes the line bubble after its card along.
    void withdrawnWithItsCutLines()
    {
        // Six live offers make two frames for message M, the card and the line counting the other
        // five. Withdrawal must replace both by a single tip in the same place and leave the
        // bubble of N, which follows them, alone.
        QString six;
        for (int i = 0; i < 6; ++i)
            six += fileElement(QStringLiteral("f%1.pdf").arg(i), 0, QStringLiteral("F%1").arg(i));
        render(*m_view, QStringLiteral("M"), QStringLiteral("u2"), vmf(six), 1, 0);
        render(*m_view, QStringLiteral("N"), QStringLiteral("u2"), vmf("<Text>after</Text>"), 1, 0);
        QCOMPARE(describe(*m_view), (QStringList{"file(peer):f0.pdf", "peer:5 more files were offered", "peer:after"}));
        m_view->setMsgWithdraw(QStringLiteral("M"), QStringLiteral("Anna withdrew a message."));
        QCOMPARE(describe(*m_view), (QStringList{"tip:Anna withdrew a message.", "peer:after"}));
    }

    void textAndLinkFormats_data()
    {
        QTest::addColumn<bool>("own");
        QTest::newRow("own") << true;
        QTest::newRow("received") << false;
    }

    // The sentence splits into three fragments: text, link, text. The last one matters because it
    // shows that the link's anchor does not run on into what follows. For the own message, white
    // is expected after the link but not before it.
    void textAndLinkFormats()
    {
        QFETCH(bool, own);
        render(*m_view, QStringLiteral("M"), QStringLiteral("u2"), vmf("<Text>go to http://a.example/x now</Text>"),
               0, own ? int(DisplayOwn) : 0);
        const QList<QTextFragment> parts = fragments(m_view->document()->rootFrame()->childFrames().value(0));
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts.at(0).text(), QStringLiteral("go to "));
        QVERIFY(parts.at(0).charFormat().foreground().color() != QColor(Qt::white));
        const QTextCharFormat link = parts.at(1).charFormat();
        QVERIFY(link.isAnchor());
        QCOMPARE(link.anchorHref(), QStringLiteral("http://a.example/x"));
        QCOMPARE(link.underlineStyle(), QTextCharFormat::SingleUnderline);
        QCOMPARE(link.foreground().color(), QColor(53, 110, 254));
        const QTextCharFormat after = parts.at(2).charFormat();
        QVERIFY(!after.isAnchor());
        if (own) {
            QCOMPARE(after.foreground().color(), QColor(Qt::white));
            QCOMPARE(after.fontWeight(), 50);
        } else {
            QVERIFY(after.foreground().color() != QColor(Qt::white));
        }
    }

    // The first row has all the conditions for an alert: unread, no flags, and naming the view's
    // own user. Each later row changes one of them and must stay silent.
    void mentionAlert_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("mentioned");
        QTest::addColumn<bool>("alert");
        QTest::newRow("unread, names me") << 1 << 0 << Me << true;
        QTest::newRow("read") << 0 << 0 << Me << false;
        QTest::newRow("from history") << 1 << int(DisplayRead) << Me << false;
        QTest::newRow("names someone else") << 1 << 0 << "u9" << false;
        QTest::newRow("own message") << 1 << int(DisplayOwn) << Me << false;
    }

    void mentionAlert()
    {
        QFETCH(int, state);
        QFETCH(int, flags);
        QFETCH(QString, mentioned);
        QFETCH(bool, alert);
        // Set up before rendering, because the signal is emitted while the message is being
        // rendered and the count is checked directly afterwards.
        QSignalSpy spy(m_view.get(), &StyleTextBrowser::sgnAtFlag);
        // Each piece of the body tests one part of the summary: " ok" follows the link, the
        // mention adds "@Me", the known code /:wx becomes "[expression]" and the unknown /:no
        // stays as typed.
        const QString body = vmf(QStringLiteral("<Text>hi www.x.org ok</Text><at>%1;Me</at><Text>/:wx/:no</Text>")
                                     .arg(mentioned));
        render(*m_view, QStringLiteral("A1"), QStringLiteral("u2"), body, state, flags);
        QCOMPARE(spy.count(), alert ? 1 : 0);
        if (alert) {
            QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("A1"));
            QCOMPARE(spy.at(0).at(1).toDateTime(), Noon);
            // Text before a link is not summed up; the text after it is.
            QCOMPARE(spy.at(0).at(2).toString(), QStringLiteral(" ok@Me[expression]/:no"));
        }
    }

    // Crosses two lengths with known and unknown codes, own and received messages, and the two
    // insertMessage overloads. The objects column holds how many emoticons should be drawn: the
    // bound per message for /:wx, none for /:zz.
    void longMessagesStayLinear_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("opened"); // an opened must-sign message's bubble
        QTest::addColumn<int>("codes");
        QTest::addColumn<int>("objects");
        // Past the message's bound the codes stay text: no picture to place;
        // past its characters the text is not shown.
        const int drawn = GIFTextBrowser::EmoticonsPerMessage;
        for (int codes : {4000, 100000}) {
            QTest::addRow("%d emoticons", codes) << "/:wx" << 0 << false << codes << drawn;
            QTest::addRow("%d own emoticons", codes) << "/:wx" << int(DisplayOwn) << false << codes << drawn;
            QTest::addRow("%d codes that are none", codes) << "/:zz" << 0 << false << codes << 0;
            QTest::addRow("%d emoticons, opened", codes) << "/:wx" << 0 << true << codes << drawn;
            QTest::addRow("%d codes that are none, opened", codes) << "/:zz" << 0 << true << codes << 0;
        }
    }

    // Such a message once held the window for a minute at every start.
    void longMessagesStayLinear()
    {
        QFETCH(QString, code);
        QFETCH(int, flags);
        QFETCH(bool, opened);
        QFETCH(int, codes);
        QFETCH(int, objects);
        // This message is rendered first and owns the only movie at that moment, so firstKey() is
        // surely its emoticon. The long message then goes in front of it, which moves its
        // position; the checks at the end show that the tracking followed.
        render(*m_view, QStringLiteral("LATER"), QStringLiteral("u2"), vmf("<Text>b/:dx</Text>"), 0, DisplayRead);
        QMovie *later = m_view->moviePositions().firstKey();
        // In front of the history, as an older page goes.
        QTextCursor cursor(m_view->document());
        QDateTime last = Noon;
        // Starts with two characters, then the repeated code, then ten characters with the link.
        // The length formula further down depends on exactly this shape.
        const QString body = vmf("<Text>a " + code.repeated(codes) + " www.x.org</Text>");
        // However many pieces, the message is laid out in a few passes.
        QSignalSpy changes(m_view->document(), &QTextDocument::contentsChange);
        // An opened must-sign message goes through the overload without time, sender name and
        // flags, so both ways of inserting have to keep to the same limits.
        if (opened)
            m_view->insertMessage(cursor, QStringLiteral("M"), QStringLiteral("u2"), body, ChatManager::Signed);
        else
            m_view->insertMessage(cursor, last, QStringLiteral("M"), QStringLiteral("u2"), Noon,
                                  QStringLiteral("Anna"), body, ChatManager::Unread, flags);
        // The spy was connected after the LATER message was in, so it counts the changes made by
        // the long message alone. One change per emoticon would bring back a layout pass for each
        // of them.
        QVERIFY2(changes.count() <= LongMessagePasses, qPrintable(QString::number(changes.count())));

        // Adds up fragment lengths instead of counting fragments, since neighbouring emoticons
        // with equal formats come out as one fragment covering several characters. The extra one
        // expected below is the emoticon of the LATER message.
        int shown = 0;
        for (QTextBlock block = m_view->document()->begin(); block.isValid(); block = block.next())
            for (auto f = block.begin(); !f.atEnd(); ++f)
                if (f.fragment().charFormat().objectType() == GifObjectType)
                    shown += f.fragment().length();
        QCOMPARE(shown, objects + 1);
        const QString text = m_view->document()->toPlainText();
        const int length = 2 + code.size() * codes + 10;
        // The cut falls before the code it would split.
        const int kept = 2 + (GIFTextBrowser::CharsPerMessage - 2) / code.size() * code.size();
        // The message is cut when its full length passes the bound, and the number reported is
        // everything after the last whole code that was kept, including the link at the end.
        const int cut = length <= GIFTextBrowser::CharsPerMessage ? 0 : length - kept;
        if (cut <= 0) {
            QVERIFY(text.contains("www.x.org"));
            // A drawn emoticon is an object in the document and not its code, so the plain text
            // holds just the codes that were left as text: those past the emoticon bound, or all
            // of them when the code is unknown.
            QCOMPARE(text.count(code), codes - objects);
        } else {
            QVERIFY(!text.contains("www.x.org"));
            QCOMPARE(text.count(code), (GIFTextBrowser::CharsPerMessage - 2) / code.size() - objects);
            // The number is formatted by the locale, which may group its digits, so the expected
            // text has to be built the same way and not with a plain number.
            QVERIFY2(text.contains(QStringLiteral("%1 more characters were not shown").arg(QLocale().toString(cut))),
                     qPrintable(text.right(80)));
        }
        // A bounded number animate, each tracked at its own character.
        QCOMPARE(m_view->moviePositions().size(), qMin(objects, int(GIFTextBrowser::AnimatedEmoticonsPerInsert)) + 1);
        for (auto it = m_view->moviePositions().begin(); it != m_view->moviePositions().end(); ++it) {
            QTextCursor at(m_view->document());
            // A cursor reports the format of the character before it, so it must stand one past
            // the stored position to read the emoticon itself. The movie found through that format
            // has to be the one tracked there.
            at.setPosition(it.value() + 1);
            QCOMPARE(MovieRegistry::liveMovie(at.charFormat().property(QTextFormat::UserProperty)), it.key());
            QCOMPARE(it.key()->state(), QMovie::Running);
        }
        QVERIFY(m_view->moviePositions().contains(later));
    }

    void foundFileIds()
    {
        // Ids are added to what the list already holds. An element without an id and one with an
        // empty id add nothing, and a body that does not parse leaves the list as it was.
        QStringList ids{QStringLiteral("keep")};
        StyleTextBrowser::foundFileInMessage(
            ids, vmf(fileElement("a", 0, "ID1") + fileElement("b", 2, QString()) + fileElement("c", 3, "")));
        QCOMPARE(ids, (QStringList{QStringLiteral("keep"), QStringLiteral("ID1")}));
        StyleTextBrowser::foundFileInMessage(ids, QStringLiteral("<VMF"));
        QCOMPARE(ids.size(), 2);
    }

    // The other readers of a body take one nested too deep like one that
    // does not parse, instead of overflowing the stack.
    void deepBodiesReadAsBroken()
    {
        const QString deep = QStringLiteral("<b>").repeated(60000) + QStringLiteral("</b>").repeated(60000);
        QStringList ids;
        // The file element stands before the deep part, yet its id must not be reported: a body
        // nested too deep gives nothing at all, not the part that was readable.
        StyleTextBrowser::foundFileInMessage(ids, vmf(fileElement("d", 0, "ID2") + deep));
        QVERIFY(ids.isEmpty());
        // The opened must-sign message reads its body again.
        QTextCursor cursor(m_view->document());
        m_view->insertMessage(cursor, QStringLiteral("S"), QStringLiteral("u2"), vmf("<Text>a</Text>" + deep),
                              ChatManager::Signed);
        QVERIFY(m_view->document()->toPlainText().trimmed().isEmpty());
    }

    // The comparison ignores case but takes the whole suffix: "EXE" is refused like "exe", while
    // "exe1" and a file without a suffix may be cached.
    void cacheableSuffixes()
    {
        for (const char *suffix : {"exe", "EXE", "Lnk", "ico"})
            QVERIFY2(!StyleTextBrowser::isCacheable(QLatin1String(suffix)), suffix);
        for (const char *suffix : {"", "pdf", "exe1"})
            QVERIFY2(StyleTextBrowser::isCacheable(QLatin1String(suffix)), suffix);
    }

    // Names and ids come from messages: whatever they hold, the cached file
    // lies directly in the cache folder under the id.
    void cachePaths_data()
    {
        QTest::addColumn<QString>("fileId");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("expected");
        // The name of the cached file is the id plus the lower-case suffix of the original name,
        // so "photo.PNG" under ABC-12_x becomes "ABC-12_x.png". A suffix with odd characters is
        // dropped, and an id that could change the folder is replaced altogether.
        QTest::newRow("plain") << "ABC-12_x" << "photo.PNG" << "ABC-12_x.png";
        QTest::newRow("no suffix") << "ABC" << "README" << "ABC";
        QTest::newRow("name climbs") << "ABC" << "../../.bashrc" << "ABC.bashrc";
        QTest::newRow("odd suffix") << "ABC" << "a.<b>" << "ABC";
        QTest::newRow("id climbs") << "../../x" << "a.png" << "";
        QTest::newRow("id with slash") << "a/b" << "a.png" << "";
    }

    void cachePaths()
    {
        QFETCH(QString, fileId);
        QFETCH(QString, fileName);
        QFETCH(QString, expected);
        const QString path = MessageFiles::cachePath(nullptr, fileId, fileName);
        // Compares the parent folder of the result with the cache folder, which fails for a path
        // that climbs out as well as for one that lands in a subfolder.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(MessageFiles::cacheFolder(nullptr)).absoluteFilePath());
        // Rows with no expected name are those whose id cannot be used in a file name. For them
        // the name must be 64 hexadecimal digits in place of the id, with the suffix kept.
        if (!expected.isEmpty())
            QCOMPARE(QFileInfo(path).fileName(), expected);
        else
            QVERIFY(QFileInfo(path).fileName().contains(QRegularExpression(QStringLiteral("^[0-9a-f]{64}\\.png$"))));
    }

    // A live picture is fetched from the login's file server whatever host the
    // message names; two pictures of one name keep apart; the next rendering
    // finds the copy without fetching.
    void livePicturesAreFetched()
    {
        // Two files with one name get separate ids from the server. Their colours differ so that
        // the pixel checks below would notice if the two were swapped or shared one cache entry.
        const QString red = m_server->addFile(QStringLiteral("photo.png"), png(Qt::red));
        const QString blue = m_server->addFile(QStringLiteral("photo.png"), png(Qt::blue));
        const QString body = vmf("<Text>two</Text>" + fileElement("photo.png", 2, red, "evil.example:1")
                                 + fileElement("photo.png", 2, blue, "10.0.0.1:6667"));
        render(*m_view, QStringLiteral("P1"), QStringLiteral("u2"), body, 1, 0);
        const QString redPath = MessageFiles::cachePath(nullptr, red, QStringLiteral("photo.png"));
        const QString bluePath = MessageFiles::cachePath(nullptr, blue, QStringLiteral("photo.png"));
        QVERIFY(redPath != bluePath);
        // A movie under the cache path is the loading animation, so finding one right after
        // rendering shows that the picture was not there yet and a fetch is under way.
        QVERIFY(m_view->getMovieByUrl(redPath));
        QVERIFY(m_view->getMovieByUrl(bluePath));
        auto picture = [this](const QString &name) {
            return m_view->document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
        };
        // The file can be readable from the cache before the view has taken
        // its spinner down: wait for both.
        QTRY_VERIFY_WITH_TIMEOUT(!picture(redPath).isNull() && !picture(bluePath).isNull()
                                     && !m_view->getMovieByUrl(redPath) && !m_view->getMovieByUrl(bluePath)
                                     && m_view->pendingPictures() == 0,
                                 scaledMsecs(20000));
        QCOMPARE(picture(redPath).pixelColor(1, 1), QColor(Qt::red));
        QCOMPARE(picture(bluePath).pixelColor(1, 1), QColor(Qt::blue));
        QCOMPARE(describe(*m_view), QStringList{"peer:two[img][img]"});

        // A second view over the same services and cache folder stands for the next rendering. No
        // loading animation directly after it means that the stored copy was used.
        auto again = makeView();
        render(*again, QStringLiteral("P1"), QStringLiteral("u2"), body, 1, 0);
        QVERIFY(!again->getMovieByUrl(redPath));
        QCOMPARE(describe(*again), QStringList{"peer:two[img][img]"});
    }

    // A message's fshost is followed only to a file server the login
    // announced; any other host gets no connection, and the picture, clip
    // or file comes from the login's own.
    void messageNamesItsFileServer_data() { MessageFileServers::addRows(); }

    void messageNamesItsFileServer()
    {
        QFETCH(QString, fshost);
        QFETCH(int, source);
        MessageFileServers servers(Site, m_services.login, m_server.get());
        QVERIFY(servers.ready());
        // Both servers hold a file under the same id but with different content, so the colour
        // that arrives tells which of them answered: red for the login's own, blue for the
        // announced one.
        const QString id = servers.addOnBoth(QStringLiteral("p.png"), png(Qt::red), png(Qt::blue));
        const QString file = servers.addOnBoth(QStringLiteral("r.pdf"), "own", "announced");
        const QString host = servers.fshost(fshost);
        render(*m_view, QStringLiteral("P"), QStringLiteral("u2"), vmf(fileElement("p.png", 2, id, host)), 1, 0);
        render(*m_view, QStringLiteral("F"), QStringLiteral("u2"), vmf(fileElement("r.pdf", 0, file, host)), 0,
               DisplayRead);
        const QString path = MessageFiles::cachePath(nullptr, id, QStringLiteral("p.png"));
        auto picture = [&] {
            return m_view->document()->resource(QTextDocument::ImageResource, QUrl(path)).value<QImage>();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!picture().isNull() && !m_view->getMovieByUrl(path) && m_view->pendingPictures() == 0,
                                 scaledMsecs(20000));
        QCOMPARE(picture().pixelColor(1, 1), QColor(source == MessageFileServers::Own ? Qt::red : Qt::blue));
        // The file card's download goes to the same server.
        FileLinkData link;
        // Walks through the whole document for the download link of the file card, since other
        // fragments may carry other links or none. If there is no such link, the default-made
        // value stays and the id check below fails.
        for (QTextBlock block = m_view->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                LinkAnchor anchor;
                if (LinkAnchor::parse(QUrl(it.fragment().charFormat().anchorHref()), &anchor)
                    && anchor.action == LinkDownload)
                    link = anchor.fileLink();
            }
        }
        QCOMPARE(link.guid, file);
        QCOMPARE(link.ip, QStringLiteral("127.0.0.1"));
        QCOMPARE(link.port, int(source == MessageFileServers::Own ? m_server->port() : servers.announced.port()));
        QVERIFY(!servers.stranger.hasPendingConnections());
    }

    // The server was given no file with this id, so the fetch has to fail. The loading animation
    // must come up first and then go, or the view would seem to load for ever.
    void failedFetchShowsTheFallback()
    {
        render(*m_view, QStringLiteral("P2"), QStringLiteral("u2"), vmf(fileElement("x.png", 2, "MISSING")), 1, 0);
        const QString path = MessageFiles::cachePath(nullptr, QStringLiteral("MISSING"), QStringLiteral("x.png"));
        QVERIFY(m_view->getMovieByUrl(path));
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->getMovieByUrl(path), scaledMsecs(20000));
        // The fallback is decoded on the worker too, so it may land a turn
        // after the loading animation has gone.
        const auto shown = [&] {
            // Sizes are enough here: a resource that is not there yet gives a null image of size 0
            // x 0, so the wait goes on until the fallback picture is in place.
            return m_view->document()->resource(QTextDocument::ImageResource, QUrl(path)).value<QImage>().size();
        };
        QTRY_COMPARE_WITH_TIMEOUT(shown(), QImage(QStringLiteral(":/images/Tool/delete.png")).size(),
                                  scaledMsecs(20000));
        // A failed fetch must leave no file under the cache path, since a later rendering would
        // take it for a finished copy.
        QVERIFY(!QFileInfo::exists(path));
    }

    // A stored picture is the message's own attachment; one of the same name
    // belonging to another message is not taken for it.
    void storedPicturesBelongToTheirMessage()
    {
        // The file lies beside the cache folder, not in it, so it can be found through its
        // attachment row but not by a cache lookup for the id X1.
        const QString mine = m_dir->filePath(QStringLiteral("mine.png"));
        QFile file(mine);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png(Qt::green));
        file.close();
        QSqlQuery insert(UserDatabase::connection());
        // No columns are named, so the values depend on the order and number of columns in the
        // table and must be changed together with it.
        insert.prepare(QStringLiteral("INSERT INTO vel_Msg_Attach VALUES (?, 1, ?, ?, 0)"));
        // Stored in capitals while the message says "pic.png", so the lookup has to match names
        // without regard to case.
        insert.addBindValue(QStringLiteral("PIC.PNG"));
        insert.addBindValue(QStringLiteral("OWN"));
        insert.addBindValue(mine);
        QVERIFY(insert.exec());
        // Both messages name the same picture, but the attachment row carries the id OWN. The
        // second one must therefore not get the green picture, even though its name matches.
        render(*m_view, QStringLiteral("OWN"), Me, vmf(fileElement("pic.png", 2, "X1")), 0, DisplayOwn);
        render(*m_view, QStringLiteral("OTHER"), QStringLiteral("u2"), vmf(fileElement("pic.png", 2, "X2")), 0,
               DisplayRead);
        // Decoded on a worker.
        QTRY_COMPARE(m_view->pendingPictures(), 0);
        // A stored picture is registered under its own file path, not under a cache path, which is
        // why the resource is asked for by "mine".
        const QImage shown = m_view->document()->resource(QTextDocument::ImageResource, QUrl(mine)).value<QImage>();
        QCOMPARE(shown.pixelColor(1, 1), QColor(Qt::green));
        QCOMPARE(describe(*m_view), (QStringList{"own:[img]", "peer:[img]"}));
        // The other message shows the fallback: nothing of "mine" was reused.
        const QList<QTextFragment> other = fragments(m_view->document()->rootFrame()->childFrames().at(1));
        QVERIFY(other.at(0).charFormat().toImageFormat().name() != mine);
    }

private:
    // Used for the view of each test and for the second view in livePicturesAreFetched(), so both
    // share services and emoticons. The user id set here is what the mention tests rely on to
    // recognise "me".
    std::unique_ptr<StyleTextBrowser> makeView()
    {
        std::unique_ptr<StyleTextBrowser> view(new StyleTextBrowser(m_services.pictures, nullptr, false, m_services.context()));
        view->resize(500, 400);
        view->setOwnUserId(Me);
        view->setEmoticonMap(&m_emoticons);
        return view;
    }

    // Members are destroyed in reverse order of declaration, so the emoticon map and the services,
    // which are handed to the view, outlast it. Keep them above m_view.
    EmoticonMap m_emoticons;
    TestViewServices m_services;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FileServer> m_server;
    std::unique_ptr<StyleTextBrowser> m_view;
};

// Makes the application object that widgets need and runs the slots. The class is defined in this
// source file, so its generated meta-object code has to be included below it.
QTEST_MAIN(TestMessageRendering)
#include "tst_messagerendering.moc"
