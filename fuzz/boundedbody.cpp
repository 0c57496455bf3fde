// A message body cut to its bounds, as bytes off the wire and as stored
// text: what comes out is a document (or empty), within the read bound,
// cutting it again changes nothing, and the handler's read keeps the same.
// The marker of what was left out is the client's: one a sender wrote is
// never kept from the wire.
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
    // The handler reads the worker's cut, its marker the client's own, and
    // keeps it as it is; so does the store when it reads it back.
    FUZZ_CHECK(BoundedBody::read(kept, BoundedBody::Origin::Client) == QString::fromUtf8(kept));
    FUZZ_CHECK(BoundedBody::cut(QString::fromUtf8(kept)) == QString::fromUtf8(kept));
    // What a handler keeps of a small frame is what the worker passes on.
    FUZZ_CHECK(BoundedBody::read(bytes) == QString::fromUtf8(kept));
    // A bulk message's body alike, in its own shape.
    const QString bulk = BoundedBody::read(bytes, BoundedBody::Origin::Outside, BoundedBody::Shape::Bulk);
    FUZZ_CHECK(BoundedBody::cut(bulk, BoundedBody::Shape::Bulk) == bulk);
    return 0;
}
