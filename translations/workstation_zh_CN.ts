<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>RecentContactDelegate</name>
    <message>
        <location filename="../src/View/recentcontactdelegate.cpp" line="23"/>
        <source>Yesterday</source>
        <translation>昨天</translation>
    </message>
</context>
</TS>
