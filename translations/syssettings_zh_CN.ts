<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AppSettings</name>
    <message>
        <source>The settings could not be written to %1.</source>
        <translation>无法将设置写入 %1。</translation>
    </message>
</context>
<context>
    <name>AutoReplyWidget</name>
    <message>
        <source>Auto Reply Settings (Less than 50 characters)</source>
        <translation>自动回复设置（不超过50个字）</translation>
    </message>
    <message>
        <source>Away</source>
        <translation>离开</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>忙碌</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>勿扰</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>CopyDataDialog</name>
    <message>
        <source>Migrate data...</source>
        <translation>正在迁移数据...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>GeneralSettingsPage</name>
    <message>
        <source> Main panel：</source>
        <translation> 主面板：</translation>
    </message>
    <message>
        <source>Expand my department when login</source>
        <translation>登录时展开我的部门</translation>
    </message>
    <message>
        <source>When you close main panel：</source>
        <translation>关闭主面板时：</translation>
    </message>
    <message>
        <source>Hide, do not exit</source>
        <translation>隐藏，不退出程序</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出程序</translation>
    </message>
    <message>
        <source>Status setting：</source>
        <translation>状态设置：</translation>
    </message>
    <message>
        <source>Within</source>
        <translation>在</translation>
    </message>
    <message>
        <source> minute(s) if inactive , switch status to Away</source>
        <translation> 分钟内无操作，状态切换为离开</translation>
    </message>
    <message>
        <source>Minutes before Away</source>
        <translation>多少分钟后转为离开</translation>
    </message>
    <message>
        <source>Login setting：</source>
        <translation>登录设置：</translation>
    </message>
    <message>
        <source>Save password</source>
        <translation>记住密码</translation>
    </message>
    <message>
        <source>Auto login</source>
        <translation>自动登录</translation>
    </message>
    <message>
        <source>Please input number between 1 and 99</source>
        <translation>请输入1到99之间的数字</translation>
    </message>
</context>
<context>
    <name>HotKeyLineEdit</name>
    <message>
        <source>null</source>
        <translation>无</translation>
    </message>
</context>
<context>
    <name>HotKeySettingsPage</name>
    <message>
        <source>Global Hotkeys:</source>
        <translation>全局热键：</translation>
    </message>
    <message>
        <source>Use hotkeys to simplify your chat experience.</source>
        <translation>使用热键，让聊天更便捷。</translation>
    </message>
    <message>
        <source>RestoreHOTKEY</source>
        <translation>恢复默认热键</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>说明</translation>
    </message>
    <message>
        <source>HOTKEY</source>
        <translation>热键</translation>
    </message>
    <message>
        <source>Show mainwindow</source>
        <translation>显示主窗口</translation>
    </message>
    <message>
        <source>Screenshot</source>
        <translation>截图</translation>
    </message>
    <message>
        <source>The hot key %1 needs a key besides the modifiers.</source>
        <translation>热键 %1 除修饰键外还需要一个按键。</translation>
    </message>
    <message>
        <source>Hotkey for &quot;%1&quot;</source>
        <translation>“%1”的快捷键</translation>
    </message>
</context>
<context>
    <name>MessageSettingsPage</name>
    <message>
        <source>Browse Path</source>
        <translation>浏览路径</translation>
    </message>
    <message>
        <source>Message Setting：</source>
        <translation>消息设置：</translation>
    </message>
    <message>
        <source>Prompt when receive new message</source>
        <translation>收到新消息时提醒</translation>
    </message>
    <message>
        <source>Notify me when contact see my message later</source>
        <translation>联系人查看我的消息后通知我</translation>
    </message>
    <message>
        <source>Reply Setting：</source>
        <translation>回复设置：</translation>
    </message>
    <message>
        <source>Enable auto reply</source>
        <translation>启用自动回复</translation>
    </message>
    <message>
        <source>AntoReply</source>
        <translation>自动回复</translation>
    </message>
    <message>
        <source>QuickReply</source>
        <translation>快捷回复</translation>
    </message>
    <message>
        <source>File Setting：</source>
        <translation>文件设置：</translation>
    </message>
    <message>
        <source>Default storage path for received files</source>
        <translation>接收文件的默认保存路径</translation>
    </message>
    <message>
        <source>ChangePath</source>
        <translation>更改路径</translation>
    </message>
    <message>
        <source>User data path：</source>
        <translation>用户数据路径：</translation>
    </message>
    <message>
        <source>RestorePath</source>
        <translation>恢复默认路径</translation>
    </message>
    <message>
        <source>Login notification：</source>
        <translation>上线提醒：</translation>
    </message>
    <message>
        <source>Disable online notifications</source>
        <translation>关闭上线提醒</translation>
    </message>
    <message>
        <source>Notify when following contact login</source>
        <translation>以下联系人登录时提醒我</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>The data folder cannot move into itself, into a folder inside it or into a folder that holds it.</source>
        <translation>数据文件夹不能迁移到它自身、它里面的文件夹或包含它的文件夹中。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed to migrate data</source>
        <translation>数据迁移失败</translation>
    </message>
    <message>
        <source>The folder %1 already holds files, and those of the same name will be replaced. Move the data there anyway?</source>
        <translation>文件夹 %1 中已有文件，同名文件将被替换。仍要将数据迁移到这里吗？</translation>
    </message>
    <message>
        <source>Contacts whose login is notified</source>
        <translation>登录时提醒的联系人</translation>
    </message>
    <message>
        <source>Message settings</source>
        <translation>消息设置</translation>
    </message>
</context>
<context>
    <name>SecuritySettingsPage</name>
    <message>
        <source>Change password：</source>
        <translation>修改密码：</translation>
    </message>
    <message>
        <source>Current password：</source>
        <translation>当前密码：</translation>
    </message>
    <message>
        <source>New password：</source>
        <translation>新密码：</translation>
    </message>
    <message>
        <source>Confirm password：</source>
        <translation>确认密码：</translation>
    </message>
    <message>
        <source>ModifyPswd failed!</source>
        <translation>修改密码失败！</translation>
    </message>
    <message>
        <source>ModifyPswd successful!</source>
        <translation>修改密码成功！</translation>
    </message>
</context>
<context>
    <name>SoundSettingsPage</name>
    <message>
        <source>SoundSetting</source>
        <translation>声音设置</translation>
    </message>
    <message>
        <source>Turn On/Off the alert sound by switch the Status below</source>
        <translation>通过下方的状态开关开启或关闭提示音</translation>
    </message>
    <message>
        <source>RestoreSound</source>
        <translation>恢复默认声音</translation>
    </message>
    <message>
        <source>SoundType</source>
        <translation>声音类型</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>试听</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>FilePath</source>
        <translation>文件路径</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>New Message</source>
        <translation>新消息</translation>
    </message>
    <message>
        <source>Contact Online</source>
        <translation>联系人上线</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>通知</translation>
    </message>
    <message>
        <source>The sound file &quot;%1&quot; cannot be played: it is missing or is not a PCM WAV file.</source>
        <translation>无法播放声音文件“%1”：该文件不存在，或不是 PCM 格式的 WAV 文件。</translation>
    </message>
    <message>
        <source>SelectSoundFile</source>
        <translation>选择声音文件</translation>
    </message>
    <message>
        <source>Wave Files(*.wav)</source>
        <translation>波形音频文件(*.wav)</translation>
    </message>
    <message>
        <source>No sound can be played: this computer has no working sound output, or it is in use.</source>
        <translation>无法播放声音：这台电脑没有可用的声音输出设备，或该设备正被占用。</translation>
    </message>
    <message>
        <source>Alert sounds</source>
        <translation>提示音</translation>
    </message>
    <message>
        <source>Test the &quot;%1&quot; sound</source>
        <translation>试听“%1”提示音</translation>
    </message>
    <message>
        <source>Switch the &quot;%1&quot; sound on or off</source>
        <translation>开启或关闭“%1”提示音</translation>
    </message>
    <message>
        <source>File of the &quot;%1&quot; sound</source>
        <translation>“%1”提示音的文件</translation>
    </message>
    <message>
        <source>Choose the file of the &quot;%1&quot; sound</source>
        <translation>选择“%1”提示音的文件</translation>
    </message>
</context>
<context>
    <name>SysSettingsDialog</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>General</source>
        <translation>常规</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>消息</translation>
    </message>
    <message>
        <source>Sounds</source>
        <translation>声音</translation>
    </message>
    <message>
        <source>Hotkeys</source>
        <translation>热键</translation>
    </message>
    <message>
        <source>Security</source>
        <translation>安全</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Settings pages</source>
        <translation>设置页面</translation>
    </message>
</context>
</TS>
