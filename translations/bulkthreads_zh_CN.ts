<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>RecvBulkMessageThread</name>
    <message>
        <source>Error code:%0</source>
        <translation>错误码：%0</translation>
    </message>
    <message>
        <source>error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>The attachment names no file that can be fetched</source>
        <translation>附件未指明可下载的文件</translation>
    </message>
</context>
<context>
    <name>SendBulkMessageThread</name>
    <message>
        <source>The file server gave an unknown answer (%1)</source>
        <translation>文件服务器返回了无法识别的应答（%1）</translation>
    </message>
    <message>
        <source>The file server refused the file, code %1</source>
        <translation>文件服务器拒绝了该文件，错误码 %1</translation>
    </message>
    <message>
        <source>The file server cancelled the upload</source>
        <translation>文件服务器取消了上传</translation>
    </message>
    <message>
        <source>The file %1 cannot be read</source>
        <translation>无法读取文件 %1</translation>
    </message>
</context>
</TS>
