// A message body cut to its bounds, as bytes off the wire and as stored
// text: what comes out is a document (or empty), within the read bound,
// cutting it again changes nothing, and the handler's read keeps the same.
#include "fuzzsupport.h"

#include "Network/boundedbody.h"
#include "Network/fieldbounds.h"

#include <QXmlStreamReader>

namespace {

bool wellFormed(const QString &body)
{
    QXmlStreamReader reader(body);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApplication();
    const QByteArray bytes = Fuzz::bytes(data, size);

    const QString text = BoundedBody::cut(QString::fromUtf8(bytes));
    FUZZ_CHECK(text.isEmpty() || wellFormed(text));
    FUZZ_CHECK(text.size() < FieldBounds::MessageRead);
    FUZZ_CHECK(BoundedBody::cut(text) == text);

    const QByteArray kept = BoundedBody::cut(bytes);
    const QByteArray again = BoundedBody::cut(kept);
    FUZZ_CHECK(again == kept);
    // What a handler keeps is what the worker passes on.
    FUZZ_CHECK(BoundedBody::read(bytes) == QString::fromUtf8(kept));
    return 0;
}
