#ifndef EMOTICONSYNC_H
#define EMOTICONSYNC_H

class ChatManager;
class Packet;
class QDomElement;

// Keeps vel_User_Face in step with the server's custom emoticons: the full
// list (261), a registered one (262) and a deleted one (263). Rows without a
// usable local file are handed to the download.
class EmoticonSync
{
public:
    explicit EmoticonSync(ChatManager *chat);

    void handleList(Packet *reply);
    void handleCreated(Packet *reply);
    void handleDeleted(Packet *reply);
    void parseEntry(const QDomElement &element);

private:
    ChatManager *m_chat;
};

#endif // EMOTICONSYNC_H
