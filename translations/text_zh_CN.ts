<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>GIFTextBrowser</name>
    <message>
        <location filename="../src/Text/giftextbrowser.cpp" line="273"/>
        <source>Cut</source>
        <translation>剪切</translation>
    </message>
    <message>
        <location filename="../src/Text/giftextbrowser.cpp" line="276"/>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <location filename="../src/Text/giftextbrowser.cpp" line="279"/>
        <source>Paste</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <location filename="../src/Text/giftextbrowser.cpp" line="281"/>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <location filename="../src/Text/giftextbrowser.cpp" line="285"/>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../src/Text/bubbledecoration.cpp" line="67"/>
        <source>Did not download the file</source>
        <translation>文件未下载</translation>
    </message>
    <message>
        <location filename="../src/Text/bubbledecoration.cpp" line="172"/>
        <source>Unread</source>
        <translation>未读</translation>
    </message>
    <message>
        <location filename="../src/Text/bubbledecoration.cpp" line="181"/>
        <source>Sign</source>
        <translation>签收</translation>
    </message>
    <message>
        <location filename="../src/Text/bubbledecoration.cpp" line="264"/>
        <source>Unknow</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>VmfWriter</name>
    <message>
        <location filename="../src/Text/vmfclipboard.cpp" line="110"/>
        <source>[picture]</source>
        <translation>[图片]</translation>
    </message>
</context>
</TS>
