<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AudioRecordWidget</name>
    <message>
        <location filename="../src/Tool/audiorecordwidget.cpp" line="41"/>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <location filename="../src/Tool/audiorecordwidget.cpp" line="42"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../src/Tool/audiorecordwidget.cpp" line="66"/>
        <source>Recording</source>
        <translation>正在录音</translation>
    </message>
</context>
<context>
    <name>FontColorDialog</name>
    <message>
        <location filename="../src/Tool/fontcolordialog.ui" line="14"/>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <location filename="../src/Tool/fontcolordialog.cpp" line="22"/>
        <source>Smallest</source>
        <translation>最小</translation>
    </message>
    <message>
        <location filename="../src/Tool/fontcolordialog.cpp" line="22"/>
        <source>Smaller</source>
        <translation>较小</translation>
    </message>
    <message>
        <location filename="../src/Tool/fontcolordialog.cpp" line="22"/>
        <source>Medium</source>
        <translation>中等</translation>
    </message>
    <message>
        <location filename="../src/Tool/fontcolordialog.cpp" line="22"/>
        <source>Larger</source>
        <translation>较大</translation>
    </message>
    <message>
        <location filename="../src/Tool/fontcolordialog.cpp" line="23"/>
        <source>Largest</source>
        <translation>最大</translation>
    </message>
    <message>
        <location filename="../src/Tool/fontcolordialog.cpp" line="29"/>
        <source>Microsoft YaHei</source>
        <translation>微软雅黑</translation>
    </message>
    <message>
        <location filename="../src/Tool/fontcolordialog.cpp" line="30"/>
        <source>SimSun</source>
        <translation>宋体</translation>
    </message>
    <message>
        <location filename="../src/Tool/fontcolordialog.cpp" line="31"/>
        <source>KaiTi</source>
        <translation>楷体</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>字体</translation>
    </message>
    <message>
        <source>Font size</source>
        <translation>字号</translation>
    </message>
</context>
<context>
    <name>ImagePreviewWidget</name>
    <message>
        <location filename="../src/Tool/imagepreviewwidget.cpp" line="120"/>
        <source>1:1</source>
        <translation>1:1</translation>
    </message>
    <message>
        <location filename="../src/Tool/imagepreviewwidget.cpp" line="121"/>
        <location filename="../src/Tool/imagepreviewwidget.cpp" line="321"/>
        <source>Full screen</source>
        <translation>全屏</translation>
    </message>
    <message>
        <location filename="../src/Tool/imagepreviewwidget.cpp" line="123"/>
        <source>Save as</source>
        <translation>另存为</translation>
    </message>
    <message>
        <location filename="../src/Tool/imagepreviewwidget.cpp" line="124"/>
        <source>Quit preview</source>
        <translation>退出预览</translation>
    </message>
    <message>
        <location filename="../src/Tool/imagepreviewwidget.cpp" line="316"/>
        <source>Restore</source>
        <translation>还原</translation>
    </message>
    <message>
        <location filename="../src/Tool/imagepreviewwidget.cpp" line="330"/>
        <source>Save File</source>
        <translation>保存文件</translation>
    </message>
    <message>
        <location filename="../src/Tool/imagepreviewwidget.cpp" line="152"/>
        <source>Loading the picture...</source>
        <translation>正在加载图片…</translation>
    </message>
    <message>
        <location filename="../src/Tool/imagepreviewwidget.cpp" line="156"/>
        <source>The picture could not be saved.</source>
        <translation>图片未能保存。</translation>
    </message>
    <message>
        <source>Picture viewer</source>
        <translation>图片查看器</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>InPutTextBrowser</name>
    <message>
        <location filename="../src/Text/inputtextbrowser.cpp" line="270"/>
        <source>File upload is disabled!</source>
        <translation>文件上传已被禁用！</translation>
    </message>
    <message>
        <location filename="../src/Text/inputtextbrowser.cpp" line="287"/>
        <source>File can not send becauseof size!</source>
        <translation>文件过大，无法发送！</translation>
    </message>
</context>
<context>
    <name>QtMediaRecorder</name>
    <message>
        <location filename="../src/Modules/Media/qtmediarecorder.cpp" line="25"/>
        <source>No audio input</source>
        <translation>没有可用的录音设备</translation>
    </message>
</context>
<context>
    <name>VmfBody</name>
    <message>
        <location filename="../src/Text/vmfbody.h" line="52"/>
        <source>[Face]</source>
        <translation>[表情]</translation>
    </message>
    <message>
        <location filename="../src/Text/vmfbody.h" line="53"/>
        <source>[Picture]</source>
        <translation>[图片]</translation>
    </message>
    <message>
        <location filename="../src/Text/vmfbody.h" line="54"/>
        <source>[File]</source>
        <translation>[文件]</translation>
    </message>
    <message>
        <location filename="../src/Text/vmfbody.h" line="55"/>
        <source>[Voice]</source>
        <translation>[语音]</translation>
    </message>
    <message>
        <location filename="../src/Text/vmfbody.h" line="56"/>
        <source>Message need sign</source>
        <translation>消息需要签收</translation>
    </message>
</context>
</TS>
