<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CollectionWidget</name>
    <message>
        <source>Forward</source>
        <translation>转发</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>All types</source>
        <translation>全部类型</translation>
    </message>
    <message>
        <source>Sync</source>
        <translation>同步</translation>
    </message>
    <message>
        <source>Source:%1 </source>
        <translation>来源：%1 </translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the selected collection?</source>
        <translation>确定要删除选中的收藏吗？</translation>
    </message>
    <message>
        <source>[Face]</source>
        <translation>[表情]</translation>
    </message>
    <message>
        <source>[File]</source>
        <translation>[文件]</translation>
    </message>
    <message>
        <source>[Pic]</source>
        <translation>[图片]</translation>
    </message>
    <message>
        <source>[Voice]</source>
        <translation>[语音]</translation>
    </message>
    <message>
        <source>[Video],please view it on your phone!</source>
        <translation>[视频]，请在手机上查看！</translation>
    </message>
    <message>
        <source>Add person</source>
        <translation>添加人员</translation>
    </message>
    <message>
        <source>The favourite could not be forwarded to: %1</source>
        <translation>以下人员未能收到转发的收藏：%1</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
    <message>
        <source>Favourites</source>
        <translation>收藏列表</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Locked</source>
        <translation>加密</translation>
    </message>
</context>
<context>
    <name>collectionProxyModel</name>
    <message>
        <source>Picture</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Voice</source>
        <translation>语音</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>视频</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文字</translation>
    </message>
    <message>
        <source>%1, from %2, %3</source>
        <translation>%1，来自%2，%3</translation>
    </message>
</context>
</TS>
