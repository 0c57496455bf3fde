// The receiver and attachment lists that travel with a bulk message: ids
// read from them are valid, and what is written reads back whole. Its body
// cut to its first files: the bytes as they arrive and the decoded text are
// cut alike, never grow, and a kept body is kept again whole.
#include "fuzzsupport.h"

#include "Chat/Bulk/bulklists.h"
#include "Network/bulkbody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));

    const BulkLists::Receivers receivers = BulkLists::readReceivers(text);
    for (const QString &id : receivers.persons + receivers.departments)
        FUZZ_CHECK(BulkLists::isValidId(id));
    const BulkLists::Receivers again = BulkLists::readReceivers(BulkLists::writeReceivers(receivers));
    FUZZ_CHECK(again.persons == receivers.persons && again.departments == receivers.departments);

    const QStringList ids = BulkLists::readReceivedIds(text);
    for (const QString &id : ids)
        FUZZ_CHECK(BulkLists::isValidId(id) && ids.count(id) == 1);

    const QList<BulkLists::Attachment> attachments = BulkLists::readAttachments(text);
    const QList<BulkLists::Attachment> read = BulkLists::readAttachments(BulkLists::writeAttachments(attachments));
    FUZZ_CHECK(read.size() == attachments.size());
    for (int i = 0; i < read.size() && i < attachments.size(); ++i) {
        FUZZ_CHECK(read.at(i).name == attachments.at(i).name && read.at(i).guid == attachments.at(i).guid
                   && read.at(i).size == attachments.at(i).size
                   && read.at(i).modifiedMicros == attachments.at(i).modifiedMicros);
    }

    // A small bound, so that short inputs are cut too.
    constexpr int most = 2;
    const QByteArray utf8 = text.toUtf8();
    const BulkBody::Kept kept = BulkBody::firstFiles(text, most);
    const BulkBody::Cut<QByteArray> bytes = BulkBody::firstFiles(utf8, most);
    FUZZ_CHECK(QString::fromUtf8(bytes.body.constData(), bytes.body.size()) == kept.body
               && bytes.droppedFiles == kept.droppedFiles);
    FUZZ_CHECK(kept.body.size() <= text.size() && kept.droppedFiles >= 0);
    const BulkBody::Kept keptAgain = BulkBody::firstFiles(kept.body, most);
    FUZZ_CHECK(keptAgain.body == kept.body && keptAgain.droppedFiles == 0);
    return 0;
}
