<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>GIFTextBrowser</name>
    <message>
        <location filename="../src/Text/giftextbrowser.cpp" line="273"/>
        <source>Cut</source>
        <translation>剪切</translation>
    </message>
    <message>
        <location filename="../src/Text/giftextbrowser.cpp" line="276"/>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <location filename="../src/Text/giftextbrowser.cpp" line="279"/>
        <source>Paste</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <location filename="../src/Text/giftextbrowser.cpp" line="281"/>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <location filename="../src/Text/giftextbrowser.cpp" line="285"/>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <location filename="../src/Text/giftextbrowser.cpp" line="306"/>
        <source>Double-click to show the picture</source>
        <translation>双击显示图片</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../src/Text/bubbledecoration.cpp" line="67"/>
        <source>Did not download the file</source>
        <translation>文件未下载</translation>
    </message>
    <message>
        <location filename="../src/Text/bubbledecoration.cpp" line="172"/>
        <source>Unread</source>
        <translation>未读</translation>
    </message>
    <message>
        <location filename="../src/Text/bubbledecoration.cpp" line="181"/>
        <source>Sign</source>
        <translation>签收</translation>
    </message>
    <message>
        <location filename="../src/Text/bubbledecoration.cpp" line="264"/>
        <source>Unknow</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>StyleTextBrowser</name>
    <message>
        <location filename="../src/Text/styletextbrowser_media.cpp" line="66"/>
        <source>Voice message not downloaded: %1 is larger than a voice message can be</source>
        <translation>未下载语音消息：%1 超出了语音消息的最大大小</translation>
    </message>
    <message>
        <location filename="../src/Text/styletextbrowser.cpp" line="205"/>
        <source>The above message was previously</source>
        <translation>以上是历史消息</translation>
    </message>
    <message>
        <location filename="../src/Text/styletextbrowser_files.cpp" line="29"/>
        <source>Open file</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <location filename="../src/Text/styletextbrowser_files.cpp" line="30"/>
        <source>&quot;%1&quot; may run a program on this computer. Open it anyway?</source>
        <translation>“%1”可能会在本机上运行程序。仍要打开吗？</translation>
    </message>
    <message>
        <location filename="../src/Text/styletextbrowser_files.cpp" line="33"/>
        <location filename="../src/Text/styletextbrowser_files.cpp" line="138"/>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <location filename="../src/Text/styletextbrowser_files.cpp" line="34"/>
        <location filename="../src/Text/styletextbrowser_files.cpp" line="141"/>
        <source>Open directory</source>
        <translation>打开文件夹</translation>
    </message>
    <message>
        <location filename="../src/Text/styletextbrowser_files.cpp" line="148"/>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <location filename="../src/Text/styletextbrowser_files.cpp" line="150"/>
        <source>Download as</source>
        <translation>另存为</translation>
    </message>
    <message>
        <location filename="../src/Text/styletextbrowser_files.cpp" line="233"/>
        <location filename="../src/Text/styletextbrowser_files.cpp" line="281"/>
        <location filename="../src/Text/styletextbrowser_files.cpp" line="405"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../src/Text/styletextbrowser_files.cpp" line="317"/>
        <location filename="../src/Text/styletextbrowser_files.cpp" line="374"/>
        <source>File is uploaded</source>
        <translation>文件已上传</translation>
    </message>
    <message>
        <location filename="../src/Text/styletextbrowser_files.cpp" line="391"/>
        <source>File transfer canceled</source>
        <translation>文件传输已取消</translation>
    </message>
    <message>
        <location filename="../src/Text/styletextbrowser_files.cpp" line="404"/>
        <source>Resend</source>
        <translation>重新发送</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Add to face list</source>
        <translation>添加到表情</translation>
    </message>
    <message>
        <source>Withdraw</source>
        <translation>撤回</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Clear Screen</source>
        <translation>清屏</translation>
    </message>
    <message>
        <source>Add to mycollection</source>
        <translation>添加到我的收藏</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>保存文件</translation>
    </message>
    <message>
        <source>File is not exsit!</source>
        <translation>文件不存在！</translation>
    </message>
    <message>
        <source>Voice failed download %1</source>
        <translation>语音下载失败 %1</translation>
    </message>
    <message>
        <source>Video failed download %1</source>
        <translation>视频下载失败 %1</translation>
    </message>
    <message>
        <source>[expression]</source>
        <translation>[表情]</translation>
    </message>
    <message>
        <source>[picture]</source>
        <translation>[图片]</translation>
    </message>
    <message>
        <source>Voice failed download %0</source>
        <translation>语音下载失败 %0</translation>
    </message>
    <message>
        <source>[video message], view it on your phone!</source>
        <translation>[视频消息]，请在手机上查看！</translation>
    </message>
    <message>
        <source>You have a message need to sign, click to view</source>
        <translation>您有一条需要签收的消息，点击查看</translation>
    </message>
    <message>
        <source>[location message], view it on your phone!</source>
        <translation>[位置消息]，请在手机上查看！</translation>
    </message>
</context>
<context>
    <name>VmfWriter</name>
    <message>
        <location filename="../src/Text/vmfclipboard.cpp" line="110"/>
        <source>[picture]</source>
        <translation>[图片]</translation>
    </message>
</context>
<context>
    <name>TextAccessible</name>
    <message>
        <source>Message to send</source>
        <translation>待发送的消息</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>消息记录</translation>
    </message>
    <message>
        <source>video</source>
        <translation>视频</translation>
    </message>
    <message>
        <source>picture</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>emoticon</source>
        <translation>表情</translation>
    </message>
    <message>
        <source>folder %1</source>
        <translation>文件夹 %1</translation>
    </message>
    <message>
        <source>file %1</source>
        <translation>文件 %1</translation>
    </message>
    <message>
        <source>%1% transferred</source>
        <translation>已传输 %1%</translation>
    </message>
    <message>
        <source>not downloaded</source>
        <translation>未下载</translation>
    </message>
    <message>
        <source>voice message, %1 s</source>
        <translation>语音消息，%1 秒</translation>
    </message>
    <message>
        <source>video %1</source>
        <translation>视频 %1</translation>
    </message>
    <message>
        <source>link %1</source>
        <translation>链接 %1</translation>
    </message>
    <message>
        <source>empty message</source>
        <translation>空消息</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>%1, %2: %3</source>
        <translation>%1，%2：%3</translation>
    </message>
</context>
<context>
    <name>CutNotice</name>
    <message numerus="yes">
        <source>%Ln more characters were not shown</source>
        <translation>
            <numerusform>另有 %Ln 个字符未显示</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln more emoticons were not shown</source>
        <translation>
            <numerusform>另有 %Ln 个表情未显示</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln more pictures were not shown</source>
        <translation>
            <numerusform>另有 %Ln 张图片未显示</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln more files were offered</source>
        <translation>
            <numerusform>此消息还附带了 %Ln 个文件</numerusform>
        </translation>
    </message>
    <message>
        <source>This message could not be shown.</source>
        <translation>此消息无法显示。</translation>
    </message>
</context>
<context>
    <name>MessageBrowser</name>
    <message>
        <source>Someone</source>
        <translation>某人</translation>
    </message>
</context>
</TS>
