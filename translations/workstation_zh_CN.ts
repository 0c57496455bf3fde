<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>GroupManager</name>
    <message>
        <location filename="../src/Group/groupmanager.cpp" line="44"/>
        <source>Teams</source>
        <translation>团队</translation>
    </message>
    <message>
        <location filename="../src/Group/groupmanager.cpp" line="45"/>
        <source>Groups</source>
        <translation>群组</translation>
    </message>
    <message>
        <location filename="../src/Group/groupmanager.cpp" line="46"/>
        <source>Discussions</source>
        <translation>讨论组</translation>
    </message>
</context>
<context>
    <name>RecentContactDelegate</name>
    <message>
        <location filename="../src/View/recentcontactdelegate.cpp" line="23"/>
        <source>Yesterday</source>
        <translation>昨天</translation>
    </message>
</context>
<context>
    <name>RecentManager</name>
    <message>
        <location filename="../src/Data/recentmanager.cpp" line="55"/>
        <source>Friend verification</source>
        <translation>好友验证</translation>
    </message>
    <message>
        <location filename="../src/Data/recentmanager.cpp" line="57"/>
        <source>Group verification</source>
        <translation>群验证</translation>
    </message>
    <message>
        <location filename="../src/Data/recentmanager.cpp" line="316"/>
        <source>Bulk-%1</source>
        <translation>群发-%1</translation>
    </message>
</context>
</TS>
