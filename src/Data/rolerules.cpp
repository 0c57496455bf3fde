/*
 * Reads role rules from XML into the flags and limits of RoleRules. parse() walks the "i" elements
 * two levels below the root, taking the name from s1, the value from s2 and the mode from s3. Mask
 * rules pass through applyProfileRole(), which checks them, to setProfileValue(), which stores
 * them; the two limits are stored directly. Rules apply in document order, so a later one
 * overwrites an earlier one of the same name.
 */
#include "rolerules.h"

#include "boundedxml.h"
#include "Data/Store/datalog.h"
#include "Network/fieldbounds.h"

#include <QDomDocument>

void RoleRules::parse(const QString &xml)
{
    if (xml.isEmpty())
        return;
    QDomDocument document;
    if (!BoundedXml::setContent(document, xml, lcData()))
        return;
    const QDomElement root = document.documentElement();
    int rules = 0;
    for (QDomNode group = root.firstChild(); !group.isNull(); group = group.nextSibling()) {
        for (QDomNode node = group.firstChild(); !node.isNull(); node = node.nextSibling()) {
            if (!node.isElement() || node.nodeName() != QLatin1String("i"))
                continue;
            // Counts each "i" element, even one whose name is unknown. Rules applied before the
            // limit was reached stay in force.
            if (++rules > FieldBounds::RoleRules) {
                qCWarning(lcData) << "role document with more than" << FieldBounds::RoleRules
                                  << "rules; the rest are not read";
                return;
            }
            const QDomElement rule = node.toElement();
            const QString name = rule.attribute(QStringLiteral("s1"));
            const QString value = rule.attribute(QStringLiteral("s2"));
            const int mode = rule.attribute(QStringLiteral("s3")).toInt();
            if (name == QLatin1String("profile_view"))
                applyProfileRole(ProfileView, value.toInt(), mode);
            else if (name == QLatin1String("profile_edit"))
                applyProfileRole(ProfileEdit, value.toInt(), mode);
            else if (name == QLatin1String("msg_ace"))
                applyProfileRole(MessageRights, value.toInt(), mode);
            else if (name == QLatin1String("attach_size_limit") && value.size() <= FieldBounds::RoleValue)
                attachSizeLimit = value;
            else if (name == QLatin1String("batch_person_limit"))
                batchPersonLimit = value == QLatin1String("-1") ? -1 : value.toInt();
        }
    }
}

void RoleRules::applyProfileRole(int kind, int mask, int mode)
{
    // Mode 0 takes any mix of the four bits, mode 1 at most one. Mask 5 in mode 0 sets the first
    // and third flags and clears the others; in mode 1 it is ignored. A single bit also clears the
    // other three: mask 4 leaves just the third flag set.
    if (mode == 0) {
        if (mask < 0 || mask > 15)
            return;
    } else if (mode == 1) {
        if (mask != 0 && mask != 1 && mask != 2 && mask != 4 && mask != 8)
            return;
    } else {
        return;
    }
    const bool flag1 = mask & 1;
    const bool flag2 = mask & 2;
    const bool flag3 = mask & 4;
    const bool flag4 = mask & 8;
    if (kind == ProfileView || kind == ProfileEdit)
        setProfileValue(kind, flag1, flag2, flag3, flag4);
    else if (kind == MessageRights)
        setProfileValue(MessageRights, flag1, false, false, false);
}

void RoleRules::setProfileValue(int kind, bool flag1, bool flag2, bool flag3, bool flag4)
{
    bool *flags = kind == ProfileView ? profileView : kind == ProfileEdit ? profileEdit : nullptr;
    if (flags) {
        flags[0] = flag1;
        flags[1] = flag2;
        flags[2] = flag3;
        flags[3] = flag4;
    } else if (kind == MessageRights) {
        // The sense is the reverse of the profile flags: a set bit forbids sending files.
        fileSendDisabled = flag1;
    }
}
