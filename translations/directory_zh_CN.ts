<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DataManager</name>
    <message>
        <source>Can not preview</source>
        <translation>无法预览</translation>
    </message>
</context>
</TS>
