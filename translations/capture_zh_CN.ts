<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>GrabScreenDialog</name>
    <message>
        <source>Click to select the candidate regions or press the left mouse button and move the mouse to select shots start position</source>
        <translation>单击选择候选区域，或按住鼠标左键拖动选择截图区域</translation>
    </message>
    <message>
        <source>Press the right mouse button or the ESC to exit Screenshot</source>
        <translation>按鼠标右键或 ESC 键退出截图</translation>
    </message>
    <message>
        <source>Save screenshot</source>
        <translation>保存截图</translation>
    </message>
    <message>
        <source>Add Arrow</source>
        <translation>添加箭头</translation>
    </message>
    <message>
        <source>Add Rectangle</source>
        <translation>添加矩形</translation>
    </message>
    <message>
        <source>Add Circle</source>
        <translation>添加椭圆</translation>
    </message>
    <message>
        <source>Add Text</source>
        <translation>添加文字</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>撤销</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>重做</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Small</source>
        <translation>小</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>标准</translation>
    </message>
    <message>
        <source>Bigger</source>
        <translation>较大</translation>
    </message>
    <message>
        <source>Large</source>
        <translation>大</translation>
    </message>
    <message>
        <source>Extra large</source>
        <translation>特大</translation>
    </message>
    <message>
        <source>Font size</source>
        <translation>字号</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Add %1</source>
        <translation>添加 %1</translation>
    </message>
</context>
<context>
    <name>SnipManager</name>
    <message>
        <source>Screen capture is not available on this desktop.</source>
        <translation>当前桌面环境不支持截图。</translation>
    </message>
</context>
</TS>
