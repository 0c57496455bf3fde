<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>LogTextBrowser</name>
    <message>
        <source>Received a video message, view it on your phone</source>
        <translation>收到一条视频消息，请在手机上查看</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Open directory</source>
        <translation>打开文件夹</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Download as</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>Voice failed download %1</source>
        <translation>语音下载失败 %1</translation>
    </message>
    <message>
        <source>Video failed download %1</source>
        <translation>视频下载失败 %1</translation>
    </message>
    <message>
        <source>Add to face list</source>
        <translation>添加到表情</translation>
    </message>
    <message>
        <source>Resend</source>
        <translation>重新发送</translation>
    </message>
    <message>
        <source>You have a new secret message, click to view</source>
        <translation>您有一条新的密信，点击查看</translation>
    </message>
    <message>
        <source>Voice failed download %0</source>
        <translation>语音下载失败 %0</translation>
    </message>
    <message>
        <source>File is uploaded</source>
        <translation>文件已上传</translation>
    </message>
</context>
</TS>
