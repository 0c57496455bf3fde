<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ContactsManager</name>
    <message>
        <location filename="../src/Data/contactsmanager.cpp" line="46"/>
        <source>Default Group</source>
        <translation>默认分组</translation>
    </message>
</context>
<context>
    <name>DefaultPicWidget</name>
    <message>
        <location filename="../src/Workstation/defaultpicwidget.cpp" line="14"/>
        <source>Live for work</source>
        <translation>乐在工作</translation>
    </message>
</context>
<context>
    <name>StatusButton</name>
    <message>
        <location filename="../src/Workstation/statusbutton.cpp" line="26"/>
        <source>Online</source>
        <translation>在线</translation>
    </message>
    <message>
        <location filename="../src/Workstation/statusbutton.cpp" line="28"/>
        <source>Busy</source>
        <translation>忙碌</translation>
    </message>
    <message>
        <location filename="../src/Workstation/statusbutton.cpp" line="30"/>
        <source>Away</source>
        <translation>离开</translation>
    </message>
    <message>
        <location filename="../src/Workstation/statusbutton.cpp" line="32"/>
        <source>Do not disturb</source>
        <translation>请勿打扰</translation>
    </message>
    <message>
        <location filename="../src/Workstation/statusbutton.cpp" line="36"/>
        <source>Offline</source>
        <translation>离线</translation>
    </message>
    <message>
        <source>My status</source>
        <translation>我的状态</translation>
    </message>
</context>
<context>
    <name>onlineReminderDialog</name>
    <message>
        <location filename="../src/Workstation/onlinereminderdialog.cpp" line="37"/>
        <source>Online Reminder</source>
        <translation>上线提醒</translation>
    </message>
    <message>
        <location filename="../src/Workstation/onlinereminderdialog.cpp" line="47"/>
        <source>online</source>
        <translation>上线了</translation>
    </message>
</context>
</TS>
