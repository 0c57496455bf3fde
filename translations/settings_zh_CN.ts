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
    <message>
        <source>The file of saved accounts %1 cannot be opened or written (%2), so accounts and passwords will not be remembered.</source>
        <translation>保存账号的文件 %1 无法打开或写入（%2），账号和密码将不会被记住。</translation>
    </message>
    <message>
        <source>The file of saved accounts was damaged, so it was kept as %1 and accounts and passwords must be entered again.</source>
        <translation>保存账号的文件已损坏，已另存为 %1，需要重新输入账号和密码。</translation>
    </message>
    <message>
        <source>The saved accounts could not be changed (%1).</source>
        <translation>无法修改已保存的账号（%1）。</translation>
    </message>
</context>
<context>
    <name>QuickReplyWidget</name>
    <message>
        <source>Quick Reply Settings (Less than 50 characters)</source>
        <translation>快捷回复设置（不超过50个字）</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
</context>
</TS>
