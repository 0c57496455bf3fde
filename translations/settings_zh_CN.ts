<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AppSettings</name>
    <message>
        <location filename="../src/Data/appsettings.cpp" line="120"/>
        <source>SystemSettings</source>
        <translation>系统设置</translation>
    </message>
    <message>
        <location filename="../src/Data/appsettings.cpp" line="242"/>
        <source>I am away now. I will contact you later.</source>
        <translation>我现在不在，稍后再联系你。</translation>
    </message>
    <message>
        <location filename="../src/Data/appsettings.cpp" line="245"/>
        <source>I am busy now. I will contact you later.</source>
        <translation>我现在正忙，稍后再联系你。</translation>
    </message>
    <message>
        <location filename="../src/Data/appsettings.cpp" line="247"/>
        <source>Do not disturb.</source>
        <translation>请勿打扰。</translation>
    </message>
</context>
</TS>
