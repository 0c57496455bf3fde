<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>GroupFileBox</name>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="124"/>
        <location filename="../src/Group/groupfilebox.cpp" line="142"/>
        <location filename="../src/Group/groupfilebox.cpp" line="451"/>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="124"/>
        <location filename="../src/Group/groupfilebox.cpp" line="225"/>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="182"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="189"/>
        <source>Save As</source>
        <translation>另存为</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="190"/>
        <source>Open Folder</source>
        <translation>打开文件夹</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="191"/>
        <source>Download again</source>
        <translation>重新下载</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="192"/>
        <source>Remove</source>
        <translation>删除</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="299"/>
        <source>Remove from the list</source>
        <translation>从列表中移除</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="352"/>
        <location filename="../src/Group/groupfilebox.cpp" line="369"/>
        <source>Save File</source>
        <translation>保存文件</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="387"/>
        <location filename="../src/Group/groupfilebox.cpp" line="444"/>
        <source>The original file can not be overwritten</source>
        <translation>无法覆盖原文件</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="394"/>
        <location filename="../src/Group/groupfilebox.cpp" line="480"/>
        <source>Failed to save the file</source>
        <translation>保存文件失败</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="400"/>
        <location filename="../src/Group/groupfilebox.cpp" line="483"/>
        <source>Download failed(%1)</source>
        <translation>下载失败(%1)</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="471"/>
        <source>Download failed: the server sent more than the file&apos;s listed size (%1)</source>
        <translation>下载失败：服务器发送的数据超出了文件标明的大小（%1）</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="474"/>
        <source>Download failed: the server sent less than the file&apos;s listed size (%1)</source>
        <translation>下载失败：服务器发送的数据少于文件标明的大小（%1）</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="477"/>
        <source>Download failed: the server answered with status %1 instead of the file</source>
        <translation>下载失败：服务器返回了状态码 %1，而不是文件</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="506"/>
        <source>Are you sure you want to cancel?</source>
        <translation>确定要取消吗？</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="524"/>
        <source>Upload failed: the server&apos;s answer was too long</source>
        <translation>上传失败：服务器的应答过长</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="528"/>
        <source>Upload failed: the server did not answer in time</source>
        <translation>上传失败：服务器未及时应答</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="541"/>
        <source>Upload failed: the connection closed before the server answered</source>
        <translation>上传失败：服务器应答前连接已关闭</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="544"/>
        <source>Upload failed(%1)</source>
        <translation>上传失败(%1)</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="562"/>
        <source>Upload failed: the server answered before the whole file was sent</source>
        <translation>上传失败：文件尚未发送完，服务器就已应答</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="567"/>
        <source>The server&apos;s answer to the upload could not be read</source>
        <translation>无法读取服务器对上传的答复</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="574"/>
        <source>Upload failed: the server refused it</source>
        <translation>上传失败：服务器拒绝了该文件</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="574"/>
        <source>Upload failed: %1</source>
        <translation>上传失败：%1</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="609"/>
        <location filename="../src/Group/groupfilebox.cpp" line="616"/>
        <source>Remove file failed(%1)</source>
        <translation>删除文件失败(%1)</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfilebox.cpp" line="611"/>
        <location filename="../src/Group/groupfilebox.cpp" line="618"/>
        <source>Error</source>
        <translation>错误</translation>
    </message>
</context>
<context>
    <name>GroupFileView</name>
    <message>
        <location filename="../src/Group/groupfileview.cpp" line="92"/>
        <source>Upload</source>
        <translation>上传</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfileview.cpp" line="158"/>
        <location filename="../src/Group/groupfileview.cpp" line="203"/>
        <source>The file list could not be loaded</source>
        <translation>无法加载文件列表</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfileview.cpp" line="310"/>
        <source>Only the newest %1 of the %2 files are listed</source>
        <translation>仅列出 %2 个文件中最新的 %1 个</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfileview.cpp" line="348"/>
        <source>The file list is still loading</source>
        <translation>文件列表仍在加载中</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfileview.cpp" line="356"/>
        <source>The maximum number of files is reached</source>
        <translation>文件数量已达上限</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfileview.cpp" line="361"/>
        <source>Select File</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfileview.cpp" line="368"/>
        <source>The file size exceeds the limit</source>
        <translation>文件大小超出限制</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfileview.cpp" line="372"/>
        <source>Insufficient storage space</source>
        <translation>存储空间不足</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfileview.cpp" line="377"/>
        <source>The file can not be opened</source>
        <translation>无法打开该文件</translation>
    </message>
    <message>
        <location filename="../src/Group/groupfileview.cpp" line="468"/>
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
