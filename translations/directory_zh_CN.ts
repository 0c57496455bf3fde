<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ContactsManager</name>
    <message>
        <source>Default Group</source>
        <translation>默认分组</translation>
    </message>
</context>
<context>
    <name>DataManager</name>
    <message>
        <source>Can not preview</source>
        <translation>无法预览</translation>
    </message>
</context>
<context>
    <name>onlineReminderDialog</name>
    <message>
        <source>online</source>
        <translation>上线了</translation>
    </message>
</context>
</TS>
