<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>BoundedReply</name>
    <message>
        <location filename="../src/Network/boundedreply.cpp" line="230"/>
        <source>The web server did not answer in time</source>
        <translation>Web 服务器未能及时响应</translation>
    </message>
</context>
<context>
    <name>CommonSocket</name>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="139"/>
        <source>Connection failed</source>
        <translation>连接失败</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="500"/>
        <source>Invalid MsgID</source>
        <translation>消息ID无效</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="501"/>
        <source>The service was disabled</source>
        <translation>服务被禁</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="502"/>
        <source>Invalid parameter</source>
        <translation>参数不合法</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="503"/>
        <source>Double Request</source>
        <translation>重复请求</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="504"/>
        <source>Invalid user</source>
        <translation>账号无效</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="505"/>
        <source>Invalid Msg</source>
        <translation>消息ID无效</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="506"/>
        <source>Invalid Password</source>
        <translation>密码错误</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="507"/>
        <source>User already there</source>
        <translation>用户已登录</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="508"/>
        <source>User already on list</source>
        <translation>用户已经在列表中</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="509"/>
        <source>User not online</source>
        <translation>用户离线</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="510"/>
        <source>Invalid Command</source>
        <translation>命令无效</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="511"/>
        <source>Invalid Meeting ID</source>
        <translation>连接串无效</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="512"/>
        <source>Command doesn&apos;t exist</source>
        <translation>无此命令</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="513"/>
        <source>Invalid Mac</source>
        <translation>Mac地址无效</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="514"/>
        <source>unsupport client version</source>
        <translation>版本不支持</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="515"/>
        <source>Invalid device</source>
        <translation>用户设备号不相符</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="516"/>
        <source>Invalid user account</source>
        <translation>用户账号过期</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="517"/>
        <source>Invalid saas id</source>
        <translation>域名不存在</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="518"/>
        <source>Invalid lock user</source>
        <translation>用户密码输错次数超出或1分钟内登录次数超出，账号锁定</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="519"/>
        <source>Invalid disabledmob</source>
        <translation>禁止移动端登录</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="520"/>
        <source>Ldapauthen server</source>
        <translation>ldap验证服务有问题</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="521"/>
        <source>Not logged in</source>
        <translation>不能登录服务器</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="522"/>
        <source>User already online</source>
        <translation>用户已经在线</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="523"/>
        <source>Old password error</source>
        <translation>原密码错误</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="524"/>
        <source>Far server is down</source>
        <translation>远程服务器已经关闭</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="525"/>
        <source>Far server not support</source>
        <translation>不支持远程服务器</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="526"/>
        <source>Invalid receiver user</source>
        <translation>无效的接收用户</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="527"/>
        <source>File Not found</source>
        <translation>文件没找到</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="528"/>
        <source>Invalid JoinValidateMac</source>
        <translation>加入会议的验证无效</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="529"/>
        <source>Internal server error</source>
        <translation>服务器内部错误</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="530"/>
        <source>Database server error</source>
        <translation>服务器数据库错误</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="531"/>
        <source>Create message attachment failed</source>
        <translation>创建消息附件失败</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="532"/>
        <source>File operation failed</source>
        <translation>消息可能已经被删除</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="533"/>
        <source>Memory allocation failed</source>
        <translation>内存分配失败</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="534"/>
        <source>Third party password authentication service call failed</source>
        <translation>第三方密码验证服务调用失败</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="535"/>
        <source>Write is blocking</source>
        <translation>不能写文件，当前文件可能被占用</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="536"/>
        <source>access denied</source>
        <translation>拒绝访问</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="537"/>
        <source>Send Disable</source>
        <translation>当前消息禁止发送</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="538"/>
        <source>Group share space not sufficient capacity</source>
        <translation>群共享空间不足</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="541"/>
        <source>Network is unreachable</source>
        <translation>网络连接失败</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="542"/>
        <source>Connected Timeout</source>
        <translation>连接超时，请检查服务器地址</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="543"/>
        <source>Failed to Connect Server</source>
        <translation>连接服务器失败</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="544"/>
        <source>Server not found</source>
        <translation>未找到服务器，请检查服务器地址</translation>
    </message>
    <message>
        <location filename="../src/Network/commonsocket.cpp" line="546"/>
        <source>unknown error</source>
        <translation>未知错误</translation>
    </message>
</context>
<context>
    <name>FileDownload</name>
    <message>
        <location filename="../src/Network/filedownload.cpp" line="248"/>
        <source>The service side to cancel.</source>
        <translation>服务端取消了传输。</translation>
    </message>
    <message>
        <location filename="../src/Network/filedownload.cpp" line="250"/>
        <source>The original file can not be overwritten</source>
        <translation>无法覆盖原文件</translation>
    </message>
    <message>
        <location filename="../src/Network/filedownload.cpp" line="252"/>
        <source>The folder could not be unpacked: the archive is damaged or unsafe</source>
        <translation>无法解压文件夹：压缩包已损坏或不安全</translation>
    </message>
    <message>
        <location filename="../src/Network/filedownload.cpp" line="254"/>
        <source>The folder could not be unpacked: the archive expands too much</source>
        <translation>无法解压文件夹：压缩包解压后过大</translation>
    </message>
    <message>
        <location filename="../src/Network/filedownload.cpp" line="256"/>
        <source>There is not enough disk space</source>
        <translation>磁盘空间不足</translation>
    </message>
</context>
<context>
    <name>FileServerLink</name>
    <message>
        <location filename="../src/Network/fileserverlink.h" line="90"/>
        <source>The file server did not answer in time</source>
        <translation>文件服务器未在规定时间内响应</translation>
    </message>
    <message>
        <location filename="../src/Network/fileserverlink.cpp" line="140"/>
        <location filename="../src/Network/fileserverlink.cpp" line="155"/>
        <source>The file server sent a broken packet</source>
        <translation>文件服务器发来的数据包已损坏</translation>
    </message>
</context>
<context>
    <name>FileSocketForChat</name>
    <message>
        <location filename="../src/Network/filesocketforchat.cpp" line="121"/>
        <source>Compression failed</source>
        <translation>压缩失败</translation>
    </message>
    <message>
        <location filename="../src/Network/filesocketforchat.cpp" line="145"/>
        <source>CMD_FILE_UPLOAD error code %1</source>
        <translation>文件上传失败，错误码 %1</translation>
    </message>
    <message>
        <location filename="../src/Network/filesocketforchat.cpp" line="146"/>
        <source>The services side to cancel</source>
        <translation>服务端取消了传输</translation>
    </message>
    <message>
        <location filename="../src/Network/filesocketforchat.cpp" line="146"/>
        <location filename="../src/Network/filesocketforchat.cpp" line="164"/>
        <source>Unknow error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <location filename="../src/Network/filesocketforchat.cpp" line="163"/>
        <location filename="../src/Network/filesocketforchat.cpp" line="164"/>
        <source>Error code = %1</source>
        <translation>错误码 = %1</translation>
    </message>
</context>
<context>
    <name>FileSocketThreadForDownload</name>
    <message>
        <location filename="../src/Network/filesocketthreadfordownload.cpp" line="48"/>
        <source>Error code:%0</source>
        <translation>错误码：%0</translation>
    </message>
    <message>
        <location filename="../src/Network/filesocketthreadfordownload.cpp" line="50"/>
        <source>error</source>
        <translation>错误</translation>
    </message>
</context>
<context>
    <name>FileSocketThreadForUpLoad</name>
    <message>
        <location filename="../src/Network/filesocketthreadforupload.cpp" line="66"/>
        <source>Compression failure</source>
        <translation>压缩失败</translation>
    </message>
    <message>
        <location filename="../src/Network/filesocketthreadforupload.cpp" line="86"/>
        <source>CMD_FILE_FUPLOAD error code %0</source>
        <translation>文件上传失败，错误码 %0</translation>
    </message>
    <message>
        <location filename="../src/Network/filesocketthreadforupload.cpp" line="87"/>
        <source>The service side to cancel</source>
        <translation>服务端取消了传输</translation>
    </message>
    <message>
        <location filename="../src/Network/filesocketthreadforupload.cpp" line="87"/>
        <source>Unknow error</source>
        <translation>未知错误</translation>
    </message>
</context>
<context>
    <name>SessionController</name>
    <message>
        <location filename="../src/Network/sessioncontroller.cpp" line="266"/>
        <source>The server sent an invalid site id; the login cannot go on.</source>
        <translation>服务器返回的站点标识无效，无法继续登录。</translation>
    </message>
    <message>
        <location filename="../src/Network/sessioncontroller.cpp" line="268"/>
        <source>The server sent an invalid account key; the login cannot go on.</source>
        <translation>服务器返回的账号标识无效，无法继续登录。</translation>
    </message>
    <message>
        <location filename="../src/Network/sessioncontroller.cpp" line="270"/>
        <source>The server sent an invalid user id; the login cannot go on.</source>
        <translation>服务器返回的用户标识无效，无法继续登录。</translation>
    </message>
</context>
</TS>
