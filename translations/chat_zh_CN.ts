<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>BaseChatWidget</name>
    <message>
        <location filename="../src/Chat/basechatwidget_page.cpp" line="86"/>
        <location filename="../src/Chat/basechatwidget_page.cpp" line="88"/>
        <source>Send file</source>
        <translation>发送文件</translation>
    </message>
    <message>
        <location filename="../src/Chat/basechatwidget_page.cpp" line="90"/>
        <source>Send folder</source>
        <translation>发送文件夹</translation>
    </message>
    <message>
        <location filename="../src/Chat/basechatwidget_page.cpp" line="111"/>
        <source>Grab screen</source>
        <translation>截图</translation>
    </message>
    <message>
        <location filename="../src/Chat/basechatwidget_page.cpp" line="112"/>
        <source>Hide current window when grab screen</source>
        <translation>截图时隐藏当前窗口</translation>
    </message>
    <message>
        <location filename="../src/Chat/basechatwidget_page.cpp" line="164"/>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <location filename="../src/Chat/basechatwidget_page.cpp" line="256"/>
        <source>Add reply phrase</source>
        <translation>添加回复短语</translation>
    </message>
    <message>
        <location filename="../src/Chat/basechatwidget_page.cpp" line="305"/>
        <source>Select file</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <location filename="../src/Chat/basechatwidget_page.cpp" line="307"/>
        <source>Select folder</source>
        <translation>选择文件夹</translation>
    </message>
    <message>
        <location filename="../src/Chat/basechatwidget_page.cpp" line="326"/>
        <source>File can not send becauseof size!</source>
        <translation>文件过大，无法发送！</translation>
    </message>
    <message>
        <location filename="../src/Chat/basechatwidget_page.cpp" line="331"/>
        <location filename="../src/Chat/basechatwidget_send.cpp" line="183"/>
        <source>You are offline, can not send messages.</source>
        <translation>您已离线，无法发送消息。</translation>
    </message>
    <message>
        <location filename="../src/Chat/basechatwidget_expression.cpp" line="89"/>
        <source>Custom expressions already exist</source>
        <translation>自定义表情已存在</translation>
    </message>
    <message>
        <location filename="../src/Chat/basechatwidget_expression.cpp" line="98"/>
        <source>The picture could not be added as a custom expression.</source>
        <translation>无法将这张图片添加为自定义表情。</translation>
    </message>
    <message>
        <location filename="../src/Chat/basechatwidget_send.cpp" line="149"/>
        <source>The pictures of a message could not be uploaded, so it was not sent. It stays in the conversation as failed.</source>
        <translation>消息中的图片上传失败，该消息未发送，已作为发送失败的消息保留在会话中。</translation>
    </message>
    <message>
        <location filename="../src/Chat/basechatwidget_send.cpp" line="179"/>
        <source>Your message cannot be blank.</source>
        <translation>发送内容不能为空。</translation>
    </message>
    <message>
        <location filename="../src/Chat/basechatwidget_voice.cpp" line="44"/>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <location filename="../src/Chat/basechatwidget_voice.cpp" line="51"/>
        <source>No microphone could be opened: nothing was recorded and no voice message was sent.</source>
        <translation>无法打开麦克风：未录到声音，也没有发送语音消息。</translation>
    </message>
    <message>
        <location filename="../src/Chat/basechatwidget_voice.cpp" line="66"/>
        <source>The voice device is occupied!</source>
        <translation>语音设备正被占用！</translation>
    </message>
    <message>
        <location filename="../src/Chat/basechatwidget_voice.cpp" line="74"/>
        <source>Failed to start record.</source>
        <translation>无法开始录音。</translation>
    </message>
    <message>
        <location filename="../src/Chat/basechatwidget_voice.cpp" line="101"/>
        <source>Failed to record</source>
        <translation>录音失败</translation>
    </message>
    <message>
        <source>Screenshot options</source>
        <translation>截图选项</translation>
    </message>
</context>
<context>
    <name>ChatManager</name>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="11"/>
        <source>/:wx</source>
        <translation>微笑</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="11"/>
        <source>/:dx</source>
        <translation>大笑</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="12"/>
        <source>/:ka</source>
        <translation>可爱</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="12"/>
        <source>/:tp</source>
        <translation>调皮</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="13"/>
        <source>/:cy</source>
        <translation>呲牙</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="13"/>
        <source>/:hx</source>
        <translation>坏笑</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="14"/>
        <source>/:pz</source>
        <translation>撇嘴</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="14"/>
        <source>/:bx</source>
        <translation>不屑</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="15"/>
        <source>/:sq</source>
        <translation>生气</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="15"/>
        <source>/:fn</source>
        <translation>愤怒</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="16"/>
        <source>/:wq</source>
        <translation>委屈</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="16"/>
        <source>/:ng</source>
        <translation>难过</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="17"/>
        <source>/:lb</source>
        <translation>泪奔</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="17"/>
        <source>/:tk</source>
        <translation>痛哭</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="18"/>
        <source>/:jiong</source>
        <translation>囧</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="18"/>
        <source>/:sm</source>
        <translation>神马</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="19"/>
        <source>/:tu</source>
        <translation>吐</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="19"/>
        <source>/:heix</source>
        <translation>黑线</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="20"/>
        <source>/:han</source>
        <translation>汗</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="20"/>
        <source>/:kh</source>
        <translation>狂汗</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="21"/>
        <source>/:hj</source>
        <translation>滑稽</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="21"/>
        <source>/:yx</source>
        <translation>晕眩</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="22"/>
        <source>/:kb</source>
        <translation>抠鼻</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="22"/>
        <source>/:ot</source>
        <translation>呕吐</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="23"/>
        <source>/:bk</source>
        <translation>扮酷</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="23"/>
        <source>/:zj</source>
        <translation>再见</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="24"/>
        <source>/:xu</source>
        <translation>嘘</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="24"/>
        <source>/:kl</source>
        <translation>可怜</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="25"/>
        <source>/:yw</source>
        <translation>疑问</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="25"/>
        <source>/:sj</source>
        <translation>睡觉</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="26"/>
        <source>/:se</source>
        <translation>色</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="26"/>
        <source>/:tq</source>
        <translation>叹气</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="27"/>
        <source>/:aw</source>
        <translation>安慰</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="27"/>
        <source>/:sb</source>
        <translation>生病</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="28"/>
        <source>/:bz</source>
        <translation>闭嘴</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="28"/>
        <source>/:tx</source>
        <translation>偷笑</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="29"/>
        <source>/:fh</source>
        <translation>发火</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="29"/>
        <source>/:dm</source>
        <translation>大骂</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="30"/>
        <source>/:kx</source>
        <translation>哭笑</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="30"/>
        <source>/:lt</source>
        <translation>脸疼</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="31"/>
        <source>/:kun</source>
        <translation>困</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="31"/>
        <source>/:shuai</source>
        <translation>衰</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="32"/>
        <source>/:ax</source>
        <translation>爱心</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="32"/>
        <source>/:xs</source>
        <translation>心碎</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="33"/>
        <source>/:hua</source>
        <translation>花</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="33"/>
        <source>/:dg</source>
        <translation>蛋糕</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="34"/>
        <source>/:lw</source>
        <translation>礼物</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="34"/>
        <source>/:ch</source>
        <translation>彩虹</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="35"/>
        <source>/:yew</source>
        <translation>夜晚</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="35"/>
        <source>/:ty</source>
        <translation>太阳</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="36"/>
        <source>/:kf</source>
        <translation>咖啡</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="36"/>
        <source>/:ws</source>
        <translation>握手</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="37"/>
        <source>/:qiang</source>
        <translation>强</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="37"/>
        <source>/:ruo</source>
        <translation>弱</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="38"/>
        <source>/:sl</source>
        <translation>胜利</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="38"/>
        <source>/:ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="39"/>
        <source>/:rmb</source>
        <translation>人民币</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_emoticons.cpp" line="39"/>
        <source>/:yy</source>
        <translation>音乐</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_receive.cpp" line="66"/>
        <location filename="../src/Chat/Engine/chatmanager_receive.cpp" line="142"/>
        <source>Message need sign</source>
        <translation>需要签收的消息</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager_receive.cpp" line="306"/>
        <source>Received a window jitter</source>
        <translation>收到一个窗口抖动</translation>
    </message>
    <message>
        <location filename="../src/chatnavigator.cpp" line="437"/>
        <source>Application</source>
        <translation>应用</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/chatmanager.cpp" line="520"/>
        <location filename="../src/Chat/Engine/withdrawalhandler.cpp" line="31"/>
        <location filename="../src/Chat/Engine/withdrawalhandler.cpp" line="59"/>
        <source>You withdrew a message.</source>
        <translation>你撤回了一条消息。</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/forwardflow.cpp" line="48"/>
        <source>You are offline, can not send messages.</source>
        <translation>您已离线，无法发送消息。</translation>
    </message>
    <message>
        <location filename="../src/chatnavigator.cpp" line="511"/>
        <source>Select people to forward</source>
        <translation>选择转发对象</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/forwardflow.cpp" line="76"/>
        <source>The file has been removed.</source>
        <translation>文件已被删除。</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/forwardflow.cpp" line="114"/>
        <source>Failed to upload file.</source>
        <translation>文件上传失败。</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/forwardflow.cpp" line="127"/>
        <source>[File]</source>
        <translation>[文件]</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/groupeventhandler.cpp" line="70"/>
        <source>You join group %1.</source>
        <translation>你已加入群组 %1。</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/groupeventhandler.cpp" line="71"/>
        <source>You join talk %1.</source>
        <translation>你已加入讨论组 %1。</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/groupeventhandler.cpp" line="75"/>
        <source>Group %0 disband</source>
        <translation>群组 %0 已解散</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/groupeventhandler.cpp" line="79"/>
        <source>You have to join group %1.</source>
        <translation>你已被加入群组 %1。</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/groupeventhandler.cpp" line="80"/>
        <source>You have to join talk %1.</source>
        <translation>你已被加入讨论组 %1。</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/groupeventhandler.cpp" line="92"/>
        <source>The group has been transfered to %1</source>
        <translation>群组已转让给 %1</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/groupeventhandler.cpp" line="96"/>
        <source>you have been quit from group </source>
        <translation>你已被移出群组 </translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/groupeventhandler.cpp" line="98"/>
        <source>Group bulletin updated</source>
        <translation>群公告已更新</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/groupeventhandler.cpp" line="103"/>
        <source>Talk info updated</source>
        <translation>讨论组信息已更新</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/groupeventhandler.cpp" line="103"/>
        <source>Group info updated</source>
        <translation>群组信息已更新</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/groupeventhandler.cpp" line="137"/>
        <source>%1 join group.</source>
        <translation>%1 加入了群组。</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/groupeventhandler.cpp" line="138"/>
        <source>%1 join talk.</source>
        <translation>%1 加入了讨论组。</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/groupeventhandler.cpp" line="151"/>
        <source>%1 quit group.</source>
        <translation>%1 退出了群组。</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/groupeventhandler.cpp" line="152"/>
        <source>%1 quit talk.</source>
        <translation>%1 退出了讨论组。</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/groupeventhandler.cpp" line="162"/>
        <source>%0 setAdmin</source>
        <translation>%0 被设为管理员</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/groupeventhandler.cpp" line="162"/>
        <source>%0 CancelAdmin</source>
        <translation>%0 被取消管理员</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/groupmembershiphandler.cpp" line="97"/>
        <source>%1 upload new file,Please go to group sharing!</source>
        <translation>%1 上传了新文件，请到群共享查看！</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/verificationstore.cpp" line="48"/>
        <source>%1 want to add you as a friend</source>
        <translation>%1 请求添加你为好友</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/verificationstore.cpp" line="49"/>
        <source>%1 rejected your friend request</source>
        <translation>%1 拒绝了你的好友请求</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/withdrawalhandler.cpp" line="32"/>
        <location filename="../src/Chat/Engine/withdrawalhandler.cpp" line="60"/>
        <source>%1 withdrew a message.</source>
        <translation>%1 撤回了一条消息。</translation>
    </message>
    <message>
        <location filename="../src/Chat/Engine/withdrawalhandler.cpp" line="65"/>
        <source>Withdrew a message.</source>
        <translation>撤回了一条消息。</translation>
    </message>
</context>
<context>
    <name>GroupChatDialog</name>
    <message>
        <location filename="../src/Chat/groupchatdialog_members.cpp" line="150"/>
        <source>Modify group card success</source>
        <translation>群名片修改成功</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog_members.cpp" line="225"/>
        <source>[Pinned] %1</source>
        <translation>[置顶] %1</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog_members.cpp" line="225"/>
        <source>[Mentioned you] %1</source>
        <translation>[有人@我] %1</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog.cpp" line="178"/>
        <source>Show group members</source>
        <translation>显示群成员</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog.cpp" line="179"/>
        <source>Add Users</source>
        <translation>添加成员</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog.cpp" line="180"/>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog.cpp" line="182"/>
        <source>Group Sharing</source>
        <translation>群共享</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog.cpp" line="201"/>
        <source>Select font</source>
        <translation>选择字体</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog.cpp" line="202"/>
        <source>Select expression</source>
        <translation>选择表情</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog.cpp" line="203"/>
        <source>Grab screen</source>
        <translation>截图</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog.cpp" line="205"/>
        <source>Voice Message</source>
        <translation>语音消息</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog.cpp" line="207"/>
        <source>Message setting</source>
        <translation>消息设置</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog.cpp" line="213"/>
        <source>Quick reply</source>
        <translation>快捷回复</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog.cpp" line="214"/>
        <source>Chat log</source>
        <translation>聊天记录</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog.cpp" line="215"/>
        <source>Sticky on top</source>
        <translation>置顶</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog.cpp" line="266"/>
        <source>Group Name</source>
        <translation>群名称</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog.cpp" line="302"/>
        <source>Delete and exit</source>
        <translation>删除并退出</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog.cpp" line="338"/>
        <source>Add to Talk</source>
        <translation>添加到讨论组</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog.cpp" line="342"/>
        <source>Show talk members</source>
        <translation>显示讨论组成员</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog.cpp" line="403"/>
        <source>Unknow</source>
        <translation>未知</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog_send.cpp" line="143"/>
        <source>Receive with Alerts</source>
        <translation>接收并提醒</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupchatdialog_send.cpp" line="144"/>
        <source>Receive without Alerts</source>
        <translation>接收但不提醒</translation>
    </message>
    <message>
        <source>Edit name</source>
        <translation>修改名称</translation>
    </message>
    <message>
        <source>Save name</source>
        <translation>保存名称</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>GroupMemberPanel</name>
    <message>
        <location filename="../src/Chat/groupmemberpanel.cpp" line="108"/>
        <location filename="../src/Chat/groupmemberpanel.cpp" line="109"/>
        <source>Add Users</source>
        <translation>添加成员</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupmemberpanel.cpp" line="121"/>
        <location filename="../src/Chat/groupmemberpanel.cpp" line="122"/>
        <source>Add to Talk</source>
        <translation>添加到讨论组</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupmemberpanel.cpp" line="129"/>
        <source>Search members</source>
        <translation>搜索成员</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupmemberpanel.cpp" line="374"/>
        <source>Modify group card</source>
        <translation>修改群名片</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupmemberpanel.cpp" line="377"/>
        <source>Send message</source>
        <translation>发送消息</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupmemberpanel.cpp" line="378"/>
        <source>@ him</source>
        <translation>@TA</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupmemberpanel.cpp" line="379"/>
        <source>View profile</source>
        <translation>查看资料</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupmemberpanel.cpp" line="382"/>
        <source>Transfer Group</source>
        <translation>转让群</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupmemberpanel.cpp" line="385"/>
        <source>Cancel Administrator</source>
        <translation>取消管理员</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupmemberpanel.cpp" line="387"/>
        <source>Set Administrator</source>
        <translation>设为管理员</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupmemberpanel.cpp" line="391"/>
        <source>Remove member</source>
        <translation>移除成员</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupmemberpanel.cpp" line="454"/>
        <source>Are you sure you want to transfer the group to %1?</source>
        <translation>确定要将群转让给%1吗？</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupmemberpanel.cpp" line="498"/>
        <source>Are you sure you want to delete %1 from group?</source>
        <translation>确定要将%1移出群吗？</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupmemberpanel.cpp" line="512"/>
        <source>Please enter a name</source>
        <translation>请输入名称</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupmemberpanel.cpp" line="525"/>
        <source>Add members</source>
        <translation>添加成员</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupmemberpanel.cpp" line="571"/>
        <source>Sure to quit the talk?</source>
        <translation>确定要退出讨论组吗？</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupmemberpanel.cpp" line="573"/>
        <source>Sure to disband the group?</source>
        <translation>确定要解散该群吗？</translation>
    </message>
    <message>
        <location filename="../src/Chat/groupmemberpanel.cpp" line="573"/>
        <source>Sure to quit the group?</source>
        <translation>确定要退出该群吗？</translation>
    </message>
    <message>
        <source>Members</source>
        <translation>成员列表</translation>
    </message>
</context>
<context>
    <name>MyExpressionWidget</name>
    <message>
        <location filename="../src/Chat/Expression/myexpressionwidget.cpp" line="79"/>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <location filename="../src/Chat/Expression/myexpressionwidget.cpp" line="88"/>
        <source>My expression</source>
        <translation>我的表情</translation>
    </message>
    <message>
        <location filename="../src/Chat/Expression/myexpressionwidget.cpp" line="91"/>
        <source>Select all</source>
        <translation>全选</translation>
    </message>
    <message>
        <location filename="../src/Chat/Expression/myexpressionwidget.cpp" line="92"/>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <location filename="../src/Chat/Expression/myexpressionwidget.cpp" line="93"/>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <location filename="../src/Chat/Expression/myexpressionwidget.cpp" line="126"/>
        <source>System expression</source>
        <translation>系统表情</translation>
    </message>
    <message>
        <location filename="../src/Chat/Expression/myexpressionwidget.cpp" line="126"/>
        <source>Custom</source>
        <translation>自定义</translation>
    </message>
    <message>
        <location filename="../src/Chat/Expression/myexpressionwidget.cpp" line="208"/>
        <source>Add expression</source>
        <translation>添加表情</translation>
    </message>
    <message>
        <location filename="../src/Chat/Expression/myexpressionwidget.cpp" line="209"/>
        <source>Manage expression</source>
        <translation>管理表情</translation>
    </message>
    <message>
        <location filename="../src/Chat/Expression/myexpressionwidget.cpp" line="226"/>
        <source>open</source>
        <translation>打开</translation>
    </message>
    <message>
        <location filename="../src/Chat/Expression/myexpressionwidget.cpp" line="228"/>
        <source>Image Files(*.png *.bmp *.gif *.jpg)</source>
        <translation>图片文件(*.png *.bmp *.gif *.jpg)</translation>
    </message>
</context>
<context>
    <name>PersonChatDialog</name>
    <message>
        <location filename="../src/Chat/personchatdialog.cpp" line="319"/>
        <source>You have received a window jitter</source>
        <translation>您收到了一个窗口抖动</translation>
    </message>
    <message>
        <location filename="../src/Chat/personchatdialog.cpp" line="123"/>
        <source>Typing...</source>
        <translation>对方正在输入...</translation>
    </message>
    <message>
        <location filename="../src/Chat/personchatdialog.cpp" line="127"/>
        <source>Add to friend</source>
        <translation>添加好友</translation>
    </message>
    <message>
        <location filename="../src/Chat/personchatdialog.cpp" line="129"/>
        <source>Create discussion</source>
        <translation>创建讨论组</translation>
    </message>
    <message>
        <location filename="../src/Chat/personchatdialog.cpp" line="148"/>
        <source>Select font</source>
        <translation>选择字体</translation>
    </message>
    <message>
        <location filename="../src/Chat/personchatdialog.cpp" line="149"/>
        <source>Select expression</source>
        <translation>选择表情</translation>
    </message>
    <message>
        <location filename="../src/Chat/personchatdialog.cpp" line="150"/>
        <source>Grab screen</source>
        <translation>截图</translation>
    </message>
    <message>
        <location filename="../src/Chat/personchatdialog.cpp" line="151"/>
        <source>Voice Message</source>
        <translation>语音消息</translation>
    </message>
    <message>
        <location filename="../src/Chat/personchatdialog.cpp" line="152"/>
        <source>Send Secret Message</source>
        <translation>发送签收消息</translation>
    </message>
    <message>
        <location filename="../src/Chat/personchatdialog.cpp" line="153"/>
        <source>Quick reply</source>
        <translation>快捷回复</translation>
    </message>
    <message>
        <location filename="../src/Chat/personchatdialog.cpp" line="154"/>
        <source>Chat log</source>
        <translation>聊天记录</translation>
    </message>
    <message>
        <location filename="../src/Chat/personchatdialog_tools.cpp" line="76"/>
        <source>Default Group</source>
        <translation>默认分组</translation>
    </message>
</context>
</TS>
