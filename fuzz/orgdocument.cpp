// The organisation document: read whole into an element tree, refused past
// the depth limit, freed without recursing.
#include "fuzzsupport.h"

#include "Data/boundedxml.h"
#include "Data/orgdocument.h"

#include <QPair>
#include <QVector>

namespace {

// Keeps its own list of open elements instead of recursing, so nesting cannot exhaust the call
// stack. The root counts as 1; a root whose child has a child gives 3.
int depth(const OrgDocument::Element &root)
{
    int deepest = 0;
    QVector<QPair<const OrgDocument::Element *, int>> open{{&root, 1}};
    while (!open.isEmpty()) {
        // A copy, because the appends below may reallocate the list.
        const auto top = open.takeLast();
        deepest = qMax(deepest, top.second);
        for (const OrgDocument::Element &child : top.first->children)
            open.append({&child, top.second + 1});
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApplication();
    OrgDocument document;
    if (document.setContent(Fuzz::bytes(data, size))) {
        FUZZ_CHECK(!document.isNull());
        FUZZ_CHECK(depth(document.documentElement()) <= BoundedXml::MaxDepth);
    } else {
        // A refused input must not leave a partly built tree behind.
        FUZZ_CHECK(document.isNull());
    }
    return 0;
}
