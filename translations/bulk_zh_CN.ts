<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>RecvBulkMessDialog</name>
    <message>
        <source>Open Directory</source>
        <translation>选择文件夹</translation>
    </message>
    <message>
        <source>Message Content</source>
        <translation>消息内容</translation>
    </message>
    <message>
        <source>Attachments List</source>
        <translation>附件列表</translation>
    </message>
    <message>
        <source>forward</source>
        <translation>转发</translation>
    </message>
    <message>
        <source>DownLoad</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Send again</source>
        <translation>再次发送</translation>
    </message>
    <message>
        <source>Reply</source>
        <translation>回复</translation>
    </message>
    <message>
        <source>Recievers(%1)</source>
        <translation>接收人(%1)</translation>
    </message>
    <message>
        <source>Readed</source>
        <translation>已读</translation>
    </message>
    <message>
        <source>Unread</source>
        <translation>未读</translation>
    </message>
    <message>
        <source>Failed to download file.</source>
        <translation>文件下载失败。</translation>
    </message>
    <message>
        <source>Add person</source>
        <translation>添加人员</translation>
    </message>
    <message>
        <source>Only the first %1 of the %2 attachments are listed</source>
        <translation>仅列出 %2 个附件中的前 %1 个</translation>
    </message>
    <message numerus="yes">
        <source>%Ln more entries of the reader list were not read</source>
        <translation>
            <numerusform>已读名单中另有 %Ln 项未载入</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SendBulkMessDialog</name>
    <message>
        <source>Select File</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <source>Select font</source>
        <translation>选择字体</translation>
    </message>
    <message>
        <source>Grab screen</source>
        <translation>截图</translation>
    </message>
    <message>
        <source>Hide current window when grab screen</source>
        <translation>截图时隐藏当前窗口</translation>
    </message>
    <message>
        <source>Select Contact</source>
        <translation>选择联系人</translation>
    </message>
    <message>
        <source>Attachment</source>
        <translation>附件</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>File can not send becauseof size!</source>
        <translation>文件过大，无法发送！</translation>
    </message>
    <message>
        <source>File upload is disabled!</source>
        <translation>文件上传已被禁用！</translation>
    </message>
    <message>
        <source>Your message cannot be blank.</source>
        <translation>消息内容不能为空。</translation>
    </message>
    <message>
        <source>Failed to upload file.</source>
        <translation>文件上传失败。</translation>
    </message>
    <message>
        <source>Select expression</source>
        <translation>选择表情</translation>
    </message>
    <message>
        <source>Screenshot options</source>
        <translation>截图选项</translation>
    </message>
    <message>
        <source>Attachments</source>
        <translation>附件</translation>
    </message>
    <message>
        <source>Add attachment</source>
        <translation>添加附件</translation>
    </message>
    <message>
        <source>Receivers</source>
        <translation>接收人</translation>
    </message>
</context>
</TS>
