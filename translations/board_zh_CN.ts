<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AddContactDialog</name>
    <message>
        <source>Add contact</source>
        <translation>添加联系人</translation>
    </message>
    <message>
        <source>I&apos;m %1</source>
        <translation>我是%1</translation>
    </message>
    <message>
        <source>Select the group to add</source>
        <translation>选择要添加到的分组</translation>
    </message>
    <message>
        <source>Create a category</source>
        <translation>新建分组</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Please enter a group name</source>
        <translation>请输入分组名称</translation>
    </message>
</context>
<context>
    <name>BoardChatWidget</name>
    <message>
        <source>All marked as read</source>
        <translation>全部标为已读</translation>
    </message>
</context>
<context>
    <name>BoardItem</name>
    <message>
        <source>Readed</source>
        <translation>已读</translation>
    </message>
    <message>
        <source>Unread</source>
        <translation>未读</translation>
    </message>
    <message>
        <source>browse</source>
        <translation>浏览</translation>
    </message>
    <message>
        <source>Mark as Read</source>
        <translation>标为已读</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>公告</translation>
    </message>
    <message>
        <source>Browse &quot;%1&quot;</source>
        <translation>浏览“%1”</translation>
    </message>
</context>
<context>
    <name>VerifyBox</name>
    <message>
        <source>%1 rejected your friend request</source>
        <translation>%1 拒绝了你的好友请求</translation>
    </message>
    <message>
        <source>Reason: </source>
        <translation>理由：</translation>
    </message>
    <message>
        <source> want to add you as a friend</source>
        <translation> 请求添加你为好友</translation>
    </message>
    <message>
        <source>Attached message: </source>
        <translation>附加消息：</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>接受</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>忽略</translation>
    </message>
    <message>
        <source>Reject</source>
        <translation>拒绝</translation>
    </message>
    <message>
        <source>Accepted</source>
        <translation>已接受</translation>
    </message>
    <message>
        <source>Ignored</source>
        <translation>已忽略</translation>
    </message>
    <message>
        <source>Rejected</source>
        <translation>已拒绝</translation>
    </message>
    <message>
        <source>Refuse friend request</source>
        <translation>拒绝好友请求</translation>
    </message>
    <message>
        <source>Reasons for refusal:</source>
        <translation>拒绝理由：</translation>
    </message>
</context>
</TS>
