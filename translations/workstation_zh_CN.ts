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
<context>
    <name>tabWidget_Recent</name>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="441"/>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="456"/>
        <source>Clear chat list</source>
        <translation>清空会话列表</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="465"/>
        <source>View profile</source>
        <translation>查看资料</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="468"/>
        <source>Cancel online reminder</source>
        <translation>取消上线提醒</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="468"/>
        <source>Online reminder</source>
        <translation>上线提醒</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="474"/>
        <source>Receive with Alerts</source>
        <translation>接收并提醒</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="476"/>
        <source>Receive without Alerts</source>
        <translation>接收但不提醒</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="485"/>
        <source>View discussion group profile</source>
        <translation>查看讨论组资料</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="487"/>
        <source>Discussion groupmsg setting</source>
        <translation>讨论组消息设置</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="488"/>
        <source>Modify theme</source>
        <translation>修改主题</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="489"/>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="501"/>
        <source>Message log</source>
        <translation>消息记录</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="491"/>
        <source>Exit discuss group</source>
        <translation>退出讨论组</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="494"/>
        <source>View group profile</source>
        <translation>查看群资料</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="495"/>
        <source>Modify group card</source>
        <translation>修改群名片</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="496"/>
        <source>Groupmsg setting</source>
        <translation>群消息设置</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="498"/>
        <source>Rename group</source>
        <translation>修改群名称</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="499"/>
        <source>Modify group head</source>
        <translation>修改群头像</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="503"/>
        <source>Disband group</source>
        <translation>解散群</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="503"/>
        <source>Exit group</source>
        <translation>退出群</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="507"/>
        <source>Send again</source>
        <translation>再次发送</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="511"/>
        <source>Unstick</source>
        <translation>取消置顶</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="511"/>
        <source>Stick</source>
        <translation>置顶</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="512"/>
        <source>Delete session from list</source>
        <translation>从列表中删除会话</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="601"/>
        <source>message_manager</source>
        <translation>消息管理器</translation>
    </message>
</context>
</TS>
