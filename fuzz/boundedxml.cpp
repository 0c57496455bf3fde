// Server XML read through the depth check before a tree is built: group
// lists and member lists, profiles, presence, roles, application lists and
// message bodies all go this way, as bytes or as text.
#include "fuzzsupport.h"
#include "domdepth.h"

#include "Data/boundedxml.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcFuzz, "vel.fuzz")
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApplication();
    const QByteArray body = Fuzz::bytes(data, size);

    // What passes builds a tree no deeper than promised, and without the
    // declarations the reader would act on.
    QDomDocument fromBytes;
    if (BoundedXml::setContent(fromBytes, body, lcFuzz())) {
        FUZZ_CHECK(Fuzz::domDepth(fromBytes) <= BoundedXml::MaxDepth);
        FUZZ_CHECK(fromBytes.doctype().entities().isEmpty());
    }
    const QString text = QString::fromUtf8(body);
    QDomDocument fromText;
    if (BoundedXml::setContent(fromText, text, lcFuzz())) {
        FUZZ_CHECK(BoundedXml::depthCheck(text) == BoundedXml::Check::Within);
        FUZZ_CHECK(Fuzz::domDepth(fromText) <= BoundedXml::MaxDepth);
        FUZZ_CHECK(fromText.doctype().entities().isEmpty());
    }
    // A lower limit never lets through what a higher one refuses.
    if (BoundedXml::depthCheck(text, 8) == BoundedXml::Check::Within)
        FUZZ_CHECK(BoundedXml::depthCheck(text) == BoundedXml::Check::Within);
    return 0;
}
