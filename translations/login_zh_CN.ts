<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>LoginDialog</name>
    <message>
        <location filename="../src/Login/logindialog.cpp" line="85"/>
        <source>Name</source>
        <translation>帐号</translation>
    </message>
    <message>
        <location filename="../src/Login/logindialog.cpp" line="89"/>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <location filename="../src/Login/logindialog.cpp" line="93"/>
        <source>Login</source>
        <translation>登录</translation>
    </message>
    <message>
        <location filename="../src/Login/logindialog.cpp" line="97"/>
        <source>Save password</source>
        <translation>记住密码</translation>
    </message>
    <message>
        <location filename="../src/Login/logindialog.cpp" line="98"/>
        <source>Auto login</source>
        <translation>自动登录</translation>
    </message>
    <message>
        <location filename="../src/Login/logindialog.cpp" line="107"/>
        <source>Setting</source>
        <translation>设置</translation>
    </message>
    <message>
        <location filename="../src/Login/logindialog.cpp" line="155"/>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <location filename="../src/Login/logindialog.cpp" line="254"/>
        <source>Please input account</source>
        <translation>请输入帐号</translation>
    </message>
    <message>
        <location filename="../src/Login/logindialog.cpp" line="258"/>
        <source>Please input password</source>
        <translation>请输入密码</translation>
    </message>
</context>
<context>
    <name>NetworkCfgDlg</name>
    <message>
        <location filename="../src/Login/networkcfgdlg.cpp" line="48"/>
        <source>Use &apos;default&apos; if you are not for sure</source>
        <translation>不确定时请填写“default”</translation>
    </message>
    <message>
        <location filename="../src/Login/networkcfgdlg.cpp" line="60"/>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../src/Login/networkcfgdlg.cpp" line="67"/>
        <source>Company Code:</source>
        <translation>企业代码：</translation>
    </message>
    <message>
        <location filename="../src/Login/networkcfgdlg.cpp" line="73"/>
        <source>IP/domain:</source>
        <translation>服务器地址：</translation>
    </message>
    <message>
        <location filename="../src/Login/networkcfgdlg.cpp" line="77"/>
        <source>Port:</source>
        <translation>端口：</translation>
    </message>
    <message>
        <location filename="../src/Login/networkcfgdlg.cpp" line="88"/>
        <source>Network Setting</source>
        <translation>网络设置</translation>
    </message>
    <message>
        <location filename="../src/Login/networkcfgdlg.cpp" line="92"/>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <location filename="../src/Login/networkcfgdlg.cpp" line="114"/>
        <source>Please input the server address</source>
        <translation>请输入服务器地址</translation>
    </message>
    <message>
        <location filename="../src/Login/networkcfgdlg.cpp" line="118"/>
        <source>The port must be a number from 1 to %1</source>
        <translation>端口必须是 1 到 %1 之间的数字</translation>
    </message>
</context>
<context>
    <name>RotateWidget</name>
    <message>
        <source>Login</source>
        <translation>登录</translation>
    </message>
</context>
</TS>
