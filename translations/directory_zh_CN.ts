<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DataManager</name>
    <message>
        <source>Can not preview</source>
        <translation>无法预览</translation>
    </message>
    <message>
        <source>Your local data file %1 cannot be opened or written (%2), so nothing of this session will be kept on this computer.</source>
        <translation>本地数据文件 %1 无法打开或写入（%2），本次会话的内容不会保存在这台电脑上。</translation>
    </message>
    <message>
        <source>Your local data file was damaged, so it was kept as %1 and a new one is being filled from the server.</source>
        <translation>本地数据文件已损坏，已另存为 %1，正在从服务器重新下载数据生成新文件。</translation>
    </message>
    <message>
        <source>Changes could not be saved to your local data file (%1); they stay until the client quits and are downloaded again at the next start.</source>
        <translation>更改无法保存到本地数据文件（%1）；退出客户端之前这些内容仍然可用，下次启动时会重新下载。</translation>
    </message>
</context>
<context>
    <name>LocalDatabase</name>
    <message>
        <source>it is a folder</source>
        <translation>它是一个文件夹</translation>
    </message>
</context>
</TS>
