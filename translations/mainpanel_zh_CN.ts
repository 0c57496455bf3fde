<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CollectionWidget</name>
    <message>
        <location filename="../src/Tool/MyCollection/collectionwidget.cpp" line="50"/>
        <source>My collection</source>
        <translation>我的收藏</translation>
    </message>
</context>
<context>
    <name>CreateDiscussionDialog</name>
    <message>
        <location filename="../src/Tool/creatediscussiondialog.cpp" line="16"/>
        <source>Create a discussion</source>
        <translation>创建讨论组</translation>
    </message>
</context>
<context>
    <name>CreateGroupDialog</name>
    <message>
        <location filename="../src/Tool/creategroupdialog.cpp" line="51"/>
        <source>Create a group</source>
        <translation>创建群组</translation>
    </message>
    <message>
        <location filename="../src/Tool/creategroupdialog.cpp" line="61"/>
        <source>Group Name</source>
        <translation>群名称</translation>
    </message>
    <message>
        <location filename="../src/Tool/creategroupdialog.cpp" line="63"/>
        <source>Purpose</source>
        <translation>群用途</translation>
    </message>
    <message>
        <location filename="../src/Tool/creategroupdialog.cpp" line="95"/>
        <source>Please input Group name!</source>
        <translation>请输入群名称！</translation>
    </message>
</context>
<context>
    <name>GetTextDialog</name>
    <message>
        <location filename="../src/Tool/gettextdialog.cpp" line="34"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../src/Tool/gettextdialog.cpp" line="35"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>GroupNoticeEdit</name>
    <message>
        <location filename="../src/Tool/groupnoticeedit.cpp" line="35"/>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <location filename="../src/Tool/groupnoticeedit.cpp" line="39"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>MainDialog</name>
    <message>
        <location filename="../src/Workstation/maindialog.cpp" line="118"/>
        <source>Conversation</source>
        <translation>会话</translation>
    </message>
    <message>
        <location filename="../src/Workstation/maindialog.cpp" line="119"/>
        <source>Organization</source>
        <translation>组织架构</translation>
    </message>
    <message>
        <location filename="../src/Workstation/maindialog.cpp" line="120"/>
        <source>Contacts</source>
        <translation>联系人</translation>
    </message>
    <message>
        <location filename="../src/Workstation/maindialog.cpp" line="121"/>
        <source>Groups</source>
        <translation>群组</translation>
    </message>
    <message>
        <location filename="../src/Workstation/maindialog.cpp" line="122"/>
        <source>Application</source>
        <translation>应用</translation>
    </message>
    <message>
        <location filename="../src/Workstation/maindialog.cpp" line="123"/>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <location filename="../src/Workstation/maindialog.cpp" line="124"/>
        <source>Create group</source>
        <translation>创建群组</translation>
    </message>
    <message>
        <location filename="../src/Workstation/maindialog.cpp" line="218"/>
        <source>Search contacts</source>
        <translation>搜索联系人</translation>
    </message>
    <message>
        <location filename="../src/Workstation/maindialog.cpp" line="256"/>
        <source>View Profile</source>
        <translation>查看资料</translation>
    </message>
    <message>
        <location filename="../src/Workstation/maindialog.cpp" line="259"/>
        <source>View in the main panel</source>
        <translation>在主面板中查看</translation>
    </message>
    <message>
        <location filename="../src/Workstation/maindialog.cpp" line="427"/>
        <source>Create a group</source>
        <translation>创建群组</translation>
    </message>
    <message>
        <location filename="../src/Workstation/maindialog.cpp" line="428"/>
        <source>Create a discussion</source>
        <translation>创建讨论组</translation>
    </message>
    <message>
        <location filename="../src/Workstation/maindialog.cpp" line="520"/>
        <source>DepartMent</source>
        <translation>部门</translation>
    </message>
    <message>
        <location filename="../src/Workstation/maindialog.cpp" line="528"/>
        <source>Colleague</source>
        <translation>同事</translation>
    </message>
    <message>
        <location filename="../src/Workstation/maindialog.cpp" line="536"/>
        <source>Group</source>
        <translation>群组</translation>
    </message>
    <message>
        <source>Search results</source>
        <translation>搜索结果</translation>
    </message>
    <message>
        <source>My profile</source>
        <translation>我的资料</translation>
    </message>
</context>
<context>
    <name>SendFileChooser</name>
    <message>
        <location filename="../src/Workstation/sendfilechooser.cpp" line="21"/>
        <source>Select File</source>
        <translation>选择文件</translation>
    </message>
</context>
<context>
    <name>TrayBadge</name>
    <message>
        <location filename="../src/Platform/traybadge.cpp" line="64"/>
        <source>Unread messages: %1</source>
        <translation>未读消息：%1</translation>
    </message>
</context>
<context>
    <name>addCollectionResultWidget</name>
    <message>
        <location filename="../src/Tool/MyCollection/addcollectionresultwidget.cpp" line="22"/>
        <source>Collected</source>
        <translation>已收藏</translation>
    </message>
    <message>
        <location filename="../src/Tool/MyCollection/addcollectionresultwidget.cpp" line="25"/>
        <source>Failed,please check your net!</source>
        <translation>收藏失败，请检查网络！</translation>
    </message>
</context>
<context>
    <name>addMemberDlg</name>
    <message>
        <location filename="../src/Tool/addmemberdlg.cpp" line="71"/>
        <source>Search user</source>
        <translation>搜索用户</translation>
    </message>
    <message>
        <location filename="../src/Tool/addmemberdlg.cpp" line="65"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../src/Tool/addmemberdlg.cpp" line="66"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../src/Tool/addmemberdlg.cpp" line="146"/>
        <source>Organization</source>
        <translation>组织架构</translation>
    </message>
    <message>
        <location filename="../src/Tool/addmemberdlg.cpp" line="147"/>
        <source>My friends</source>
        <translation>我的好友</translation>
    </message>
    <message>
        <location filename="../src/Tool/addmemberdlg.cpp" line="244"/>
        <source>Groups</source>
        <translation>群组</translation>
    </message>
    <message>
        <location filename="../src/Tool/addmemberdlg.cpp" line="251"/>
        <source>Contacts selected %1/%2</source>
        <translation>已选联系人 %1/%2</translation>
    </message>
    <message>
        <location filename="../src/Tool/addmemberdlg.cpp" line="508"/>
        <source>Beyond the limit number(%1), please try again.</source>
        <translation>超出人数上限（%1），请重新选择。</translation>
    </message>
    <message>
        <source>Choose from</source>
        <translation>选择范围</translation>
    </message>
</context>
<context>
    <name>tabWidget_Group</name>
    <message>
        <location filename="../src/Workstation/tabwidget_group.cpp" line="196"/>
        <source>Receive with Alerts</source>
        <translation>接收并提醒</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_group.cpp" line="198"/>
        <source>Receive without Alerts</source>
        <translation>接收不提醒</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_group.cpp" line="205"/>
        <source>Send discussion message</source>
        <translation>发送讨论组消息</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_group.cpp" line="206"/>
        <source>Discussion groupmsg setting</source>
        <translation>讨论组消息设置</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_group.cpp" line="208"/>
        <source>Modify theme</source>
        <translation>修改主题</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_group.cpp" line="209"/>
        <location filename="../src/Workstation/tabwidget_group.cpp" line="222"/>
        <source>Message log</source>
        <translation>消息记录</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_group.cpp" line="211"/>
        <source>Exit discuss group</source>
        <translation>退出讨论组</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_group.cpp" line="214"/>
        <source>Send group message</source>
        <translation>发送群消息</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_group.cpp" line="215"/>
        <source>Modify group card</source>
        <translation>修改群名片</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_group.cpp" line="216"/>
        <source>Group msg setting</source>
        <translation>群消息设置</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_group.cpp" line="219"/>
        <source>Rename group</source>
        <translation>修改群名称</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_group.cpp" line="220"/>
        <source>Modify group head</source>
        <translation>修改群头像</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_group.cpp" line="224"/>
        <source>Disband group</source>
        <translation>解散该群</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_group.cpp" line="224"/>
        <source>Exit group</source>
        <translation>退出该群</translation>
    </message>
</context>
<context>
    <name>tabWidget_ORG</name>
    <message>
        <location filename="../src/Workstation/tabwidget_org.cpp" line="59"/>
        <source>Small avatar</source>
        <translation>小头像</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_org.cpp" line="61"/>
        <source>Large avatar</source>
        <translation>大头像</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_org.cpp" line="63"/>
        <source>Displays large avatar when selected</source>
        <translation>选中时显示大头像</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_org.cpp" line="72"/>
        <source>Personn preferred</source>
        <translation>人员优先</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_org.cpp" line="74"/>
        <source>Department preferred</source>
        <translation>部门优先</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_org.cpp" line="81"/>
        <source>Hide offline contacts</source>
        <translation>隐藏离线联系人</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_org.cpp" line="153"/>
        <source>Avatar</source>
        <translation>头像显示</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_org.cpp" line="155"/>
        <source>Sort Display</source>
        <translation>排序方式</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_org.cpp" line="242"/>
        <source>Send to group</source>
        <translation>群发消息</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_org.cpp" line="250"/>
        <source>Send message</source>
        <translation>发送消息</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_org.cpp" line="251"/>
        <source>Send file</source>
        <translation>发送文件</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_org.cpp" line="257"/>
        <source>Cancel online reminder</source>
        <translation>取消上线提醒</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_org.cpp" line="257"/>
        <source>Online reminder</source>
        <translation>上线提醒</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_org.cpp" line="264"/>
        <source>Add to friend</source>
        <translation>添加为好友</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_org.cpp" line="265"/>
        <source>Default Group</source>
        <translation>默认分组</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_org.cpp" line="310"/>
        <source>Beyond the mass limit number(%1), please try again.</source>
        <translation>超出群发人数上限（%1），请重新选择。</translation>
    </message>
</context>
<context>
    <name>tabWidget_contact</name>
    <message>
        <location filename="../src/Workstation/tabwidget_contact.cpp" line="115"/>
        <location filename="../src/Workstation/tabwidget_contact.cpp" line="117"/>
        <source>Create a category</source>
        <translation>新建分组</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_contact.cpp" line="118"/>
        <source>Rename Friend Group</source>
        <translation>重命名分组</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_contact.cpp" line="119"/>
        <source>Remove Friend Group</source>
        <translation>删除分组</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_contact.cpp" line="121"/>
        <source>Send message</source>
        <translation>发送消息</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_contact.cpp" line="122"/>
        <source>Send file</source>
        <translation>发送文件</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_contact.cpp" line="124"/>
        <source>Remove contact</source>
        <translation>删除联系人</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_contact.cpp" line="128"/>
        <source>Move to</source>
        <translation>移动到</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_contact.cpp" line="133"/>
        <source>Default group</source>
        <translation>默认分组</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_contact.cpp" line="163"/>
        <source>Rename friend group</source>
        <translation>新建好友分组</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_contact.cpp" line="176"/>
        <source>Please enter a new name</source>
        <translation>请输入新名称</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_contact.cpp" line="191"/>
        <source>Are you sure you want to delete the group?When the group is removed, the group of friends will be moved to the default group</source>
        <translation>确定要删除该分组吗？删除后，分组中的好友将移至默认分组。</translation>
    </message>
</context>
<context>
    <name>tabwidget_app_popup</name>
    <message>
        <location filename="../src/Workstation/tabwidget_app_popup.cpp" line="49"/>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_app_popup.cpp" line="130"/>
        <source>My collection</source>
        <translation>我的收藏</translation>
    </message>
    <message>
        <location filename="../src/Workstation/tabwidget_app_popup.cpp" line="205"/>
        <source>No web browser could be started to open %1.</source>
        <translation>无法启动网页浏览器打开 %1。</translation>
    </message>
</context>
<context>
    <name>ShowNewMessageTipWidget</name>
    <message>
        <source>New message</source>
        <translation>新消息</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
</context>
</TS>
