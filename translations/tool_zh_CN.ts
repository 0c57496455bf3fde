<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AboutDialog</name>
    <message>
        <location filename="../src/Tool/aboutdialog.cpp" line="23"/>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <location filename="../src/Tool/aboutdialog.cpp" line="33"/>
        <source>Velmor Messenger</source>
        <translation>维尔莫即时通讯</translation>
    </message>
    <message>
        <location filename="../src/Tool/aboutdialog.cpp" line="49"/>
        <source>Messaging for teams. Provided as is, without warranty of any kind.</source>
        <translation>面向团队的即时通讯软件。按“原样”提供，不附带任何形式的担保。</translation>
    </message>
    <message>
        <location filename="../src/Tool/aboutdialog.cpp" line="60"/>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>MissingWebPageView</name>
    <message>
        <location filename="../src/Tool/missingwebpageview.cpp" line="20"/>
        <source>The web page cannot be shown here because the web module is missing:
%1</source>
        <translation>缺少网页组件，无法在此显示该网页：
%1</translation>
    </message>
</context>
<context>
    <name>NoticeDialog</name>
    <message>
        <location filename="../src/Tool/noticedialog.cpp" line="28"/>
        <source>NoticeMsg</source>
        <translation>公告消息</translation>
    </message>
    <message>
        <location filename="../src/Tool/noticedialog.cpp" line="60"/>
        <source>ViewDetials</source>
        <translation>查看详情</translation>
    </message>
    <message>
        <location filename="../src/Tool/noticedialog.cpp" line="178"/>
        <source>Notice</source>
        <translation>公告</translation>
    </message>
</context>
<context>
    <name>QBaseMessageBox</name>
    <message>
        <location filename="../src/Tool/qbasemessagebox.cpp" line="50"/>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <location filename="../src/Tool/qbasemessagebox.cpp" line="51"/>
        <source>Accept</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../src/Tool/qbasemessagebox.cpp" line="52"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../src/Tool/qbasemessagebox.cpp" line="60"/>
        <source>Close chat Dialog</source>
        <translation>关闭聊天框</translation>
    </message>
    <message>
        <location filename="../src/Tool/qbasemessagebox.cpp" line="61"/>
        <source>Close All</source>
        <translation>关闭所有</translation>
    </message>
    <message>
        <location filename="../src/Tool/qbasemessagebox.cpp" line="62"/>
        <source>Close Current</source>
        <translation>关闭当前</translation>
    </message>
</context>
<context>
    <name>UrlView</name>
    <message>
        <location filename="../src/Tool/urlview.cpp" line="57"/>
        <source>Only web addresses (http or https) can be opened here:
%1</source>
        <translation>此处只能打开网页地址（http 或 https）：
%1</translation>
    </message>
    <message>
        <location filename="../src/Tool/urlview.cpp" line="143"/>
        <source>Save File</source>
        <translation>保存文件</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>NoticeOpenMsgDialog</name>
    <message>
        <source>Velmor Messenger</source>
        <translation>维尔莫即时通讯</translation>
    </message>
    <message>
        <source>%0 openMsg</source>
        <translation>%0 已读了你的消息</translation>
    </message>
    <message>
        <source>Message read</source>
        <translation>消息已读</translation>
    </message>
</context>
<context>
    <name>ConfirmPasswordDialog</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Password required</source>
        <translation>需要密码</translation>
    </message>
    <message>
        <source>Please enter your Velmor password</source>
        <translation>请输入您的 Velmor 密码</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>密码：</translation>
    </message>
    <message>
        <source>The password is wrong. Please confirm the password</source>
        <translation>密码错误，请确认密码</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
</context>
</TS>
