<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DiscussionGroupProfileWidget</name>
    <message>
        <source>Discussion name</source>
        <translation>讨论组名称</translation>
    </message>
    <message>
        <source>Discussion members</source>
        <translation>讨论组成员</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>昵称</translation>
    </message>
    <message>
        <source>Department</source>
        <translation>部门</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>职务</translation>
    </message>
    <message>
        <source>Start session</source>
        <translation>发起会话</translation>
    </message>
    <message>
        <source>Discussion memberlist(%1)</source>
        <translation>讨论组成员(%1)</translation>
    </message>
</context>
<context>
    <name>GroupSettingTipDlg</name>
    <message>
        <source>Message reminder</source>
        <translation>消息提醒</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
</context>
<context>
    <name>GroupSettingWidget</name>
    <message>
        <source>groupname</source>
        <translation>群名称</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>资料</translation>
    </message>
    <message>
        <source>Member</source>
        <translation>成员</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>Description:</source>
        <translation>群介绍：</translation>
    </message>
    <message>
        <source>Default group describe</source>
        <translation>暂无群介绍</translation>
    </message>
    <message>
        <source>Bulletin board:</source>
        <translation>群公告：</translation>
    </message>
    <message>
        <source>Default group notice</source>
        <translation>暂无群公告</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>昵称</translation>
    </message>
    <message>
        <source>Department</source>
        <translation>部门</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>职务</translation>
    </message>
    <message>
        <source>Receive with Alerts</source>
        <translation>接收并提醒</translation>
    </message>
    <message>
        <source>Receive without Alerts</source>
        <translation>接收不提醒</translation>
    </message>
    <message>
        <source>Disband session</source>
        <translation>解散该群</translation>
    </message>
    <message>
        <source>Group message settings:</source>
        <translation>群消息设置：</translation>
    </message>
    <message>
        <source>Start session</source>
        <translation>发起会话</translation>
    </message>
    <message>
        <source>Sure to disband the group?</source>
        <translation>确定解散该群吗？</translation>
    </message>
    <message>
        <source>Group settings</source>
        <translation>群设置</translation>
    </message>
    <message>
        <source>Group picture</source>
        <translation>群头像</translation>
    </message>
    <message>
        <source>Group name</source>
        <translation>群名称</translation>
    </message>
    <message>
        <source>Rename group</source>
        <translation>修改群名称</translation>
    </message>
    <message>
        <source>Edit description</source>
        <translation>编辑群简介</translation>
    </message>
    <message>
        <source>Edit bulletin board</source>
        <translation>编辑群公告</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>群简介</translation>
    </message>
    <message>
        <source>Bulletin board</source>
        <translation>群公告</translation>
    </message>
    <message>
        <source>Add members</source>
        <translation>添加群成员</translation>
    </message>
</context>
<context>
    <name>groupItemMenuSlot</name>
    <message>
        <source>Modify theme</source>
        <translation>修改主题</translation>
    </message>
    <message>
        <source>Please enter a name</source>
        <translation>请输入名称</translation>
    </message>
    <message>
        <source>Sure to quit the talk?</source>
        <translation>确定退出该讨论组吗？</translation>
    </message>
    <message>
        <source>Sure to disband the group?</source>
        <translation>确定解散该群吗？</translation>
    </message>
    <message>
        <source>Sure to quit the group?</source>
        <translation>确定退出该群吗？</translation>
    </message>
</context>
<context>
    <name>GroupPaneMembers</name>
    <message>
        <source>Members</source>
        <translation>群成员</translation>
    </message>
</context>
<context>
    <name>GroupListModelForTable</name>
    <message>
        <source>Owner</source>
        <translation>群主</translation>
    </message>
    <message>
        <source>Administrator</source>
        <translation>管理员</translation>
    </message>
    <message>
        <source>Member</source>
        <translation>成员</translation>
    </message>
    <message>
        <source>No nickname</source>
        <translation>无群昵称</translation>
    </message>
    <message>
        <source>No department</source>
        <translation>无部门</translation>
    </message>
    <message>
        <source>No title</source>
        <translation>无职位</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1，%2</translation>
    </message>
</context>
</TS>
