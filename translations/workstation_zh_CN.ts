<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>GroupManager</name>
    <message>
        <location filename="../src/Group/Engine/groupmanager.cpp" line="47"/>
        <source>Teams</source>
        <translation>团队</translation>
    </message>
    <message>
        <location filename="../src/Group/Engine/groupmanager.cpp" line="48"/>
        <source>Groups</source>
        <translation>群组</translation>
    </message>
    <message>
        <location filename="../src/Group/Engine/groupmanager.cpp" line="49"/>
        <source>Discussions</source>
        <translation>讨论组</translation>
    </message>
</context>
<context>
    <name>RecentManager</name>
    <message>
        <location filename="../src/Data/recentmanager.cpp" line="28"/>
        <source>Friend verification</source>
        <translation>好友验证</translation>
    </message>
    <message>
        <location filename="../src/Data/recentmanager.cpp" line="30"/>
        <source>Group verification</source>
        <translation>群验证</translation>
    </message>
    <message>
        <location filename="../src/Data/recentmanager_nodes.cpp" line="66"/>
        <source>Bulk-%1</source>
        <translation>群发-%1</translation>
    </message>
</context>
<context>
    <name>tabWidget_Recent</name>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="443"/>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="458"/>
        <source>Clear chat list</source>
        <translation>清空会话列表</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="467"/>
        <source>View profile</source>
        <translation>查看资料</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="470"/>
        <source>Cancel online reminder</source>
        <translation>取消上线提醒</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="470"/>
        <source>Online reminder</source>
        <translation>上线提醒</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="476"/>
        <source>Receive with Alerts</source>
        <translation>接收并提醒</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="478"/>
        <source>Receive without Alerts</source>
        <translation>接收但不提醒</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="487"/>
        <source>View discussion group profile</source>
        <translation>查看讨论组资料</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="489"/>
        <source>Discussion groupmsg setting</source>
        <translation>讨论组消息设置</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="490"/>
        <source>Modify theme</source>
        <translation>修改主题</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="491"/>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="503"/>
        <source>Message log</source>
        <translation>消息记录</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="493"/>
        <source>Exit discuss group</source>
        <translation>退出讨论组</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="496"/>
        <source>View group profile</source>
        <translation>查看群资料</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="497"/>
        <source>Modify group card</source>
        <translation>修改群名片</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="498"/>
        <source>Groupmsg setting</source>
        <translation>群消息设置</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="500"/>
        <source>Rename group</source>
        <translation>修改群名称</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="501"/>
        <source>Modify group head</source>
        <translation>修改群头像</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="505"/>
        <source>Disband group</source>
        <translation>解散群</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="505"/>
        <source>Exit group</source>
        <translation>退出群</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="509"/>
        <source>Send again</source>
        <translation>再次发送</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="513"/>
        <source>Unstick</source>
        <translation>取消置顶</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="513"/>
        <source>Stick</source>
        <translation>置顶</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_recent.cpp" line="514"/>
        <source>Delete session from list</source>
        <translation>从列表中删除会话</translation>
    </message>
</context>
<context>
    <name>RecentModel</name>
    <message>
        <source>Yesterday</source>
        <translation>昨天</translation>
    </message>
    <message numerus="yes">
        <source>%n unread</source>
        <translation>
            <numerusform>%n 条未读</numerusform>
        </translation>
    </message>
    <message>
        <source>, </source>
        <translation>，</translation>
    </message>
</context>
</TS>
