<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>GroupFileBox</name>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="115"/>
        <location filename="../src/Group/groupfilebox.cpp" line="133"/>
        <location filename="../src/Group/groupfilebox.cpp" line="402"/>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="115"/>
        <location filename="../src/Group/groupfilebox.cpp" line="207"/>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="169"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="176"/>
        <source>Save As</source>
        <translation>另存为</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="177"/>
        <source>Open Folder</source>
        <translation>打开文件夹</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="178"/>
        <source>Download again</source>
        <translation>重新下载</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="179"/>
        <source>Remove</source>
        <translation>删除</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="306"/>
        <location filename="../src/Group/groupfilebox.cpp" line="323"/>
        <source>Save File</source>
        <translation>保存文件</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="341"/>
        <location filename="../src/Group/groupfilebox.cpp" line="395"/>
        <source>The original file can not be overwritten</source>
        <translation>无法覆盖原文件</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="348"/>
        <source>Failed to save the file</source>
        <translation>保存文件失败</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="354"/>
        <location filename="../src/Group/groupfilebox.cpp" line="451"/>
        <source>Download failed(%1)</source>
        <translation>下载失败(%1)</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="436"/>
        <source>Download failed: the server sent more than the file&apos;s listed size (%1)</source>
        <translation>下载失败：服务器发送的数据超出了文件标明的大小（%1）</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="428"/>
        <source>Are you sure you want to cancel?</source>
        <translation>确定要取消吗？</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="451"/>
        <source>Upload failed(%1)</source>
        <translation>上传失败(%1)</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="470"/>
        <source>The server&apos;s answer to the upload could not be read</source>
        <translation>无法读取服务器对上传的答复</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="512"/>
        <location filename="../src/Group/groupfilebox.cpp" line="517"/>
        <source>Remove file failed(%1)</source>
        <translation>删除文件失败(%1)</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="512"/>
        <location filename="../src/Group/groupfilebox.cpp" line="519"/>
        <source>Error</source>
        <translation>错误</translation>
    </message>
</context>
<context>
    <name>GroupFileView</name>
    <message>
        <location filename="../src/Group/groupfileview.cpp" line="88"/>
        <source>Upload</source>
        <translation>上传</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfileview.cpp" line="154"/>
        <location filename="../src/Group/groupfileview.cpp" line="182"/>
        <source>The file list could not be loaded</source>
        <translation>无法加载文件列表</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfileview.cpp" line="221"/>
        <source>Only the newest %1 of the %2 files are listed</source>
        <translation>仅列出 %2 个文件中最新的 %1 个</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfileview.cpp" line="255"/>
        <source>The file list is still loading</source>
        <translation>文件列表仍在加载中</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfileview.cpp" line="263"/>
        <source>The maximum number of files is reached</source>
        <translation>文件数量已达上限</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfileview.cpp" line="268"/>
        <source>Select File</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfileview.cpp" line="275"/>
        <source>The file size exceeds the limit</source>
        <translation>文件大小超出限制</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfileview.cpp" line="279"/>
        <source>Insufficient storage space</source>
        <translation>存储空间不足</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfileview.cpp" line="284"/>
        <source>The file can not be opened</source>
        <translation>无法打开该文件</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfileview.cpp" line="367"/>
        <source>Used capacity:</source>
        <translation>已用容量：</translation>
    </message>
</context>
<context>
    <name>HttpUploadFile</name>
    <message>
        <location filename="../src/Network/httpuploadfile.cpp" line="106"/>
        <source>The file is not open</source>
        <translation>文件未打开</translation>
    </message>
    <message>
        <location filename="../src/Network/httpuploadfile.cpp" line="112"/>
        <source>The file became shorter while it was sent</source>
        <translation>文件在发送过程中变短了</translation>
    </message>
</context>
</TS>
