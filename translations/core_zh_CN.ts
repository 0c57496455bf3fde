<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>main</name>
    <message>
        <source>Velmor Messenger</source>
        <translation>维尔莫即时通讯</translation>
    </message>
    <message>
        <source>Velmor is still closing. Start it again in a moment.</source>
        <translation>维尔莫即时通讯仍在退出，请稍后再启动。</translation>
    </message>
</context>
<context>
    <name>TrayController</name>
    <message>
        <source>Online</source>
        <translation>在线</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>忙碌</translation>
    </message>
    <message>
        <source>Away</source>
        <translation>离开</translation>
    </message>
    <message>
        <source>Do not disturb</source>
        <translation>请勿打扰</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>离线</translation>
    </message>
    <message>
        <source>Switch user</source>
        <translation>切换用户</translation>
    </message>
    <message>
        <source>Open main panel</source>
        <translation>打开主面板</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
</context>
<context>
    <name>VelApplication</name>
    <message>
        <source>failed to register %1 !</source>
        <translation>注册 %1 失败！</translation>
    </message>
    <message>
        <source>Velmor Messenger - %1</source>
        <translation>维尔莫即时通讯 - %1</translation>
    </message>
    <message>
        <source>Your account was logged in from another device.</source>
        <translation>您的账号已在其他设备上登录。</translation>
    </message>
</context>
</TS>
