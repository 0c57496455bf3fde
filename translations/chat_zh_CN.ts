<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ChatManager</name>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="48"/>
        <source>/:wx</source>
        <translation>微笑</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="48"/>
        <source>/:dx</source>
        <translation>大笑</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="49"/>
        <source>/:ka</source>
        <translation>可爱</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="49"/>
        <source>/:tp</source>
        <translation>调皮</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="50"/>
        <source>/:cy</source>
        <translation>呲牙</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="50"/>
        <source>/:hx</source>
        <translation>坏笑</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="51"/>
        <source>/:pz</source>
        <translation>撇嘴</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="51"/>
        <source>/:bx</source>
        <translation>不屑</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="52"/>
        <source>/:sq</source>
        <translation>生气</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="52"/>
        <source>/:fn</source>
        <translation>愤怒</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="53"/>
        <source>/:wq</source>
        <translation>委屈</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="53"/>
        <source>/:ng</source>
        <translation>难过</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="54"/>
        <source>/:lb</source>
        <translation>泪奔</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="54"/>
        <source>/:tk</source>
        <translation>痛哭</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="55"/>
        <source>/:jiong</source>
        <translation>囧</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="55"/>
        <source>/:sm</source>
        <translation>神马</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="56"/>
        <source>/:tu</source>
        <translation>吐</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="56"/>
        <source>/:heix</source>
        <translation>黑线</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="57"/>
        <source>/:han</source>
        <translation>汗</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="57"/>
        <source>/:kh</source>
        <translation>狂汗</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="58"/>
        <source>/:hj</source>
        <translation>滑稽</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="58"/>
        <source>/:yx</source>
        <translation>晕眩</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="59"/>
        <source>/:kb</source>
        <translation>抠鼻</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="59"/>
        <source>/:ot</source>
        <translation>呕吐</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="60"/>
        <source>/:bk</source>
        <translation>扮酷</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="60"/>
        <source>/:zj</source>
        <translation>再见</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="61"/>
        <source>/:xu</source>
        <translation>嘘</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="61"/>
        <source>/:kl</source>
        <translation>可怜</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="62"/>
        <source>/:yw</source>
        <translation>疑问</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="62"/>
        <source>/:sj</source>
        <translation>睡觉</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="63"/>
        <source>/:se</source>
        <translation>色</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="63"/>
        <source>/:tq</source>
        <translation>叹气</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="64"/>
        <source>/:aw</source>
        <translation>安慰</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="64"/>
        <source>/:sb</source>
        <translation>生病</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="65"/>
        <source>/:bz</source>
        <translation>闭嘴</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="65"/>
        <source>/:tx</source>
        <translation>偷笑</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="66"/>
        <source>/:fh</source>
        <translation>发火</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="66"/>
        <source>/:dm</source>
        <translation>大骂</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="67"/>
        <source>/:kx</source>
        <translation>哭笑</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="67"/>
        <source>/:lt</source>
        <translation>脸疼</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="68"/>
        <source>/:kun</source>
        <translation>困</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="68"/>
        <source>/:shuai</source>
        <translation>衰</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="69"/>
        <source>/:ax</source>
        <translation>爱心</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="69"/>
        <source>/:xs</source>
        <translation>心碎</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="70"/>
        <source>/:hua</source>
        <translation>花</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="70"/>
        <source>/:dg</source>
        <translation>蛋糕</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="71"/>
        <source>/:lw</source>
        <translation>礼物</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="71"/>
        <source>/:ch</source>
        <translation>彩虹</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="72"/>
        <source>/:yew</source>
        <translation>夜晚</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="72"/>
        <source>/:ty</source>
        <translation>太阳</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="73"/>
        <source>/:kf</source>
        <translation>咖啡</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="73"/>
        <source>/:ws</source>
        <translation>握手</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="74"/>
        <source>/:qiang</source>
        <translation>强</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="74"/>
        <source>/:ruo</source>
        <translation>弱</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="75"/>
        <source>/:sl</source>
        <translation>胜利</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="75"/>
        <source>/:ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="76"/>
        <source>/:rmb</source>
        <translation>人民币</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="76"/>
        <source>/:yy</source>
        <translation>音乐</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="845"/>
        <location filename="../src/Chat/chatmanager.cpp" line="894"/>
        <source>Message need sign</source>
        <translation>需要签收的消息</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="942"/>
        <source>Received a window jitter</source>
        <translation>收到一个窗口抖动</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="1094"/>
        <source>Application</source>
        <translation>应用</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="1113"/>
        <source>You withdrew a message.</source>
        <translation>你撤回了一条消息。</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="1202"/>
        <source>You are offline, can not send messages.</source>
        <translation>您已离线，无法发送消息。</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="1211"/>
        <source>Select people to forward</source>
        <translation>选择转发对象</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="1241"/>
        <source>The file has been removed.</source>
        <translation>文件已被删除。</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="1266"/>
        <source>Failed to upload file.</source>
        <translation>文件上传失败。</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="1280"/>
        <source>[File]</source>
        <translation>[文件]</translation>
    </message>
    <message>
        <source>You join group %1.</source>
        <translation>你已加入群组 %1。</translation>
    </message>
    <message>
        <source>You join talk %1.</source>
        <translation>你已加入讨论组 %1。</translation>
    </message>
    <message>
        <source>Group %0 disband</source>
        <translation>群组 %0 已解散</translation>
    </message>
    <message>
        <source>You have to join group %1.</source>
        <translation>你已被加入群组 %1。</translation>
    </message>
    <message>
        <source>You have to join talk %1.</source>
        <translation>你已被加入讨论组 %1。</translation>
    </message>
    <message>
        <source>The group has been transfered to %1</source>
        <translation>群组已转让给 %1</translation>
    </message>
    <message>
        <source>you have been quit from group </source>
        <translation>你已被移出群组 </translation>
    </message>
    <message>
        <source>Group bulletin updated</source>
        <translation>群公告已更新</translation>
    </message>
    <message>
        <source>Talk info updated</source>
        <translation>讨论组信息已更新</translation>
    </message>
    <message>
        <source>Group info updated</source>
        <translation>群组信息已更新</translation>
    </message>
    <message>
        <source>%1 join group.</source>
        <translation>%1 加入了群组。</translation>
    </message>
    <message>
        <source>%1 join talk.</source>
        <translation>%1 加入了讨论组。</translation>
    </message>
    <message>
        <source>%1 quit group.</source>
        <translation>%1 退出了群组。</translation>
    </message>
    <message>
        <source>%1 quit talk.</source>
        <translation>%1 退出了讨论组。</translation>
    </message>
    <message>
        <source>%0 setAdmin</source>
        <translation>%0 被设为管理员</translation>
    </message>
    <message>
        <source>%0 CancelAdmin</source>
        <translation>%0 被取消管理员</translation>
    </message>
    <message>
        <source>%1 upload new file,Please go to group sharing!</source>
        <translation>%1 上传了新文件，请到群共享查看！</translation>
    </message>
    <message>
        <source>%1 want to add you as a friend</source>
        <translation>%1 请求添加你为好友</translation>
    </message>
    <message>
        <source>%1 rejected your friend request</source>
        <translation>%1 拒绝了你的好友请求</translation>
    </message>
    <message>
        <source>%1 withdrew a message.</source>
        <translation>%1 撤回了一条消息。</translation>
    </message>
    <message>
        <source>Withdrew a message.</source>
        <translation>撤回了一条消息。</translation>
    </message>
</context>
<context>
    <name>PersonChatDialog</name>
    <message>
        <location filename="../src/Chat/personchatdialog.cpp" line="121"/>
        <source>You have received a window jitter</source>
        <translation>您收到了一个窗口抖动</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Typing...</source>
        <translation>对方正在输入...</translation>
    </message>
    <message>
        <source>Add to friend</source>
        <translation>添加好友</translation>
    </message>
    <message>
        <source>Create discussion</source>
        <translation>创建讨论组</translation>
    </message>
    <message>
        <source>Send file</source>
        <translation>发送文件</translation>
    </message>
    <message>
        <source>Send folder</source>
        <translation>发送文件夹</translation>
    </message>
    <message>
        <source>Select font</source>
        <translation>选择字体</translation>
    </message>
    <message>
        <source>Select expression</source>
        <translation>选择表情</translation>
    </message>
    <message>
        <source>Grab screen</source>
        <translation>截图</translation>
    </message>
    <message>
        <source>Voice Message</source>
        <translation>语音消息</translation>
    </message>
    <message>
        <source>Send Secret Message</source>
        <translation>发送签收消息</translation>
    </message>
    <message>
        <source>Quick reply</source>
        <translation>快捷回复</translation>
    </message>
    <message>
        <source>Chat log</source>
        <translation>聊天记录</translation>
    </message>
    <message>
        <source>Hide current window when grab screen</source>
        <translation>截图时隐藏当前窗口</translation>
    </message>
    <message>
        <source>Your message cannot be blank.</source>
        <translation>发送内容不能为空。</translation>
    </message>
    <message>
        <source>You are offline, can not send messages.</source>
        <translation>您已离线，无法发送消息。</translation>
    </message>
    <message>
        <source>Add reply phrase</source>
        <translation>添加回复短语</translation>
    </message>
    <message>
        <source>Select file</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <source>Select folder</source>
        <translation>选择文件夹</translation>
    </message>
    <message>
        <source>File can not send becauseof size!</source>
        <translation>文件过大，无法发送！</translation>
    </message>
</context>
<context>
    <name>GroupChatDialog</name>
    <message>
        <source>Modify group card success</source>
        <translation>群名片修改成功</translation>
    </message>
</context>
</TS>
