// Message bodies the engine writes around text, names and ids that come from
// peers and servers: whatever they hold, the body parses, says what it was
// given, and the subject cut keeps whole characters within its byte limit.
#include "fuzzsupport.h"

#include "Text/vmfbody.h"
#include "Data/boundedxml.h"
#include "Text/styletextbrowser.h"

#include <QDomDocument>
#include <QLoggingCategory>
#include <QRegularExpression>

namespace {

Q_LOGGING_CATEGORY(lcFuzz, "vel.fuzz")

QDomElement parsed(const QString &body, QDomDocument &document)
{
    FUZZ_CHECK(BoundedXml::setContent(document, body, lcFuzz()));
    FUZZ_CHECK(document.documentElement().tagName() == QLatin1String("VMF"));
    return document.documentElement();
}

// The reader turns line ends into "\n"; everything else it gives back as written.
QString lineEnds(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApplication();
    const QList<QByteArray> parts = Fuzz::bytes(data, size).split('\x01');
    auto part = [&parts](int i) { return QString::fromUtf8(parts.value(i)); };
    const QString text = part(0);
    const QString name = part(1);
    const QString id = part(2);
    const QString storedId = part(3);

    {
        QDomDocument document;
        const QDomElement root = parsed(VmfBody::typedMessage(name, 12, VmfBody::textElement(text)
                                                                         + VmfBody::mentionElement(id, name)),
                                        document);
        const QString read = root.firstChildElement(QStringLiteral("Text")).text();
        // The DOM reader drops text that is white space only.
        if (!read.isEmpty() || !VmfBody::escapeText(text).trimmed().isEmpty())
            FUZZ_CHECK(VmfBody::escapeText(lineEnds(read)) == lineEnds(VmfBody::escapeText(text)));
        FUZZ_CHECK(root.firstChildElement(QStringLiteral("at")).isElement());
    }
    {
        QDomDocument document;
        parsed(VmfBody::autoReply(text), document);
    }
    // A file message names the id it was given, and the stored id once replaced,
    // as long as neither name nor id holds the field separator.
    const QString file = VmfBody::fileMessage(name, quint64(size), id, 8080, size & 1, id);
    {
        QDomDocument document;
        parsed(file, document);
    }
    const QString replaced = VmfBody::replaceFileId(file, id, storedId);
    QStringList ids;
    StyleTextBrowser::foundFileInMessage(ids, replaced);
    static const QRegularExpression plainId(QStringLiteral("^[0-9A-Za-z_.-]+$"));
    if (!name.contains(QLatin1Char(';')) && !id.isEmpty() && plainId.match(storedId).hasMatch())
        FUZZ_CHECK(ids == QStringList{storedId});
    {
        QDomDocument document;
        parsed(VmfBody::addAttachment(VmfBody::voiceMessage(name, 1, id, 1, id), text, 2, storedId), document);
        parsed(VmfBody::typedMessage(name, 9, VmfBody::pictureElement(name, 3, id)), document);
    }

    // The subject: a prefix of whole characters within the byte limit, as long
    // as the limit allows.
    const QString subject = VmfBody::cutSubject(text);
    FUZZ_CHECK(text.startsWith(subject));
    FUZZ_CHECK(subject.toUtf8().size() <= VmfBody::SubjectBytes);
    if (subject.size() < text.size()) {
        FUZZ_CHECK(!(subject.size() > 0 && subject.at(subject.size() - 1).isHighSurrogate()
                     && text.at(subject.size()).isLowSurrogate()));
        const int next = text.at(subject.size()).isHighSurrogate() && subject.size() + 1 < text.size() ? 2 : 1;
        FUZZ_CHECK(text.left(subject.size() + next).toUtf8().size() > VmfBody::SubjectBytes);
    }
    return 0;
}
