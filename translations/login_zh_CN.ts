<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>LoginDialog</name>
    <message>
        <location filename="../src/Login/logindialog.cpp" line="99"/>
        <source>Name</source>
        <translation>帐号</translation>
    </message>
    <message>
        <location filename="../src/Login/logindialog.cpp" line="103"/>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <location filename="../src/Login/logindialog.cpp" line="107"/>
        <source>Login</source>
        <translation>登录</translation>
    </message>
    <message>
        <location filename="../src/Login/logindialog.cpp" line="111"/>
        <source>Save password</source>
        <translation>记住密码</translation>
    </message>
    <message>
        <location filename="../src/Login/logindialog.cpp" line="112"/>
        <source>Auto login</source>
        <translation>自动登录</translation>
    </message>
    <message>
        <location filename="../src/Login/logindialog.cpp" line="121"/>
        <source>Setting</source>
        <translation>设置</translation>
    </message>
    <message>
        <location filename="../src/Login/logindialog.cpp" line="176"/>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <location filename="../src/Login/logindialog.cpp" line="269"/>
        <source>Please input account</source>
        <translation>请输入帐号</translation>
    </message>
    <message>
        <location filename="../src/Login/logindialog.cpp" line="273"/>
        <source>Please input password</source>
        <translation>请输入密码</translation>
    </message>
</context>
<context>
    <name>NetworkCfgDlg</name>
    <message>
        <location filename="../src/Login/networkcfgdlg.cpp" line="60"/>
        <source>Use &apos;default&apos; if you are not for sure</source>
        <translation>不确定时请填写“default”</translation>
    </message>
    <message>
        <location filename="../src/Login/networkcfgdlg.cpp" line="65"/>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../src/Login/networkcfgdlg.cpp" line="72"/>
        <source>Company Code:</source>
        <translation>企业代码：</translation>
    </message>
    <message>
        <location filename="../src/Login/networkcfgdlg.cpp" line="78"/>
        <source>IP/domain:</source>
        <translation>服务器地址：</translation>
    </message>
    <message>
        <location filename="../src/Login/networkcfgdlg.cpp" line="82"/>
        <source>Port:</source>
        <translation>端口：</translation>
    </message>
    <message>
        <location filename="../src/Login/networkcfgdlg.cpp" line="91"/>
        <source>Network Setting</source>
        <translation>网络设置</translation>
    </message>
    <message>
        <location filename="../src/Login/networkcfgdlg.cpp" line="102"/>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
</TS>
