<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CalendarWidget</name>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/calendarwidget.cpp" line="31"/>
        <source>Year</source>
        <translation>年</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/calendarwidget.cpp" line="32"/>
        <source>Month</source>
        <translation>月</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/calendarwidget.cpp" line="33"/>
        <source>Day</source>
        <translation>日</translation>
    </message>
</context>
<context>
    <name>ChangeHeadPicDialog</name>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="55"/>
        <source>Change photo</source>
        <translation>更换头像</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="94"/>
        <source>Default Avatar</source>
        <translation>默认头像</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="95"/>
        <source>Custom Avatar</source>
        <translation>自定义头像</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="162"/>
        <source>Upload your photo</source>
        <translation>上传照片</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="176"/>
        <source>Preview：</source>
        <translation>预览：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="112"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="116"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="260"/>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="261"/>
        <source>%1(*.png *.bmp *.jpg *.jpeg)</source>
        <translation>%1(*.png *.bmp *.jpg *.jpeg)</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="261"/>
        <source>Image Files</source>
        <translation>图片文件</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="269"/>
        <source>Failed to load the image!</source>
        <translation>图片加载失败！</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="274"/>
        <source>Image is too small!</source>
        <translation>图片太小！</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="286"/>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="333"/>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="334"/>
        <source>Upload failed: the server did not answer in time.</source>
        <translation>上传失败：服务器未及时响应。</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="335"/>
        <source>Upload failed!</source>
        <translation>上传失败！</translation>
    </message>
</context>
<context>
    <name>PersonProfileWidget</name>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="70"/>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="72"/>
        <source>Colleague&apos;s profile</source>
        <translation>同事资料</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="81"/>
        <source>Picture</source>
        <translation>头像</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="82"/>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="85"/>
        <source>Deparent</source>
        <translation>部门</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="92"/>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="94"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="96"/>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="109"/>
        <source>male</source>
        <translation>男</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="109"/>
        <source>female</source>
        <translation>女</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="138"/>
        <source>Start Session</source>
        <translation>发起会话</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="154"/>
        <source>Gender：</source>
        <translation>性别：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="155"/>
        <source>Birth：</source>
        <translation>生日：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="156"/>
        <source>Title：</source>
        <translation>职务：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="157"/>
        <source>What I do：</source>
        <translation>个性签名：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="162"/>
        <source>Telephone：</source>
        <translation>办公电话：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="163"/>
        <source>Mobile：</source>
        <translation>手机：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="164"/>
        <source>Email：</source>
        <translation>邮箱：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="165"/>
        <source>Room：</source>
        <translation>房间号：</translation>
    </message>
</context>
<context>
    <name>PersonalInfoWidget</name>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="71"/>
        <source>Personal information</source>
        <translation>个人资料</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="136"/>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="140"/>
        <source>Job</source>
        <translation>职务</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="156"/>
        <source>Profile</source>
        <translation>资料</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="161"/>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="163"/>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="165"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="195"/>
        <source>Male</source>
        <translation>男</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="195"/>
        <source>Female</source>
        <translation>女</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="255"/>
        <source>Name：</source>
        <translation>姓名：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="256"/>
        <source>Gender：</source>
        <translation>性别：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="257"/>
        <source>Birth：</source>
        <translation>生日：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="258"/>
        <source>Title：</source>
        <translation>职务：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="259"/>
        <source>What I do：</source>
        <translation>个性签名：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="263"/>
        <source>Telephone：</source>
        <translation>办公电话：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="264"/>
        <source>Mobile：</source>
        <translation>手机：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="265"/>
        <source>Room：</source>
        <translation>房间号：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="266"/>
        <source>Email：</source>
        <translation>邮箱：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="112"/>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="113"/>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="141"/>
        <source>Picture</source>
        <translation>头像</translation>
    </message>
</context>
<context>
    <name>ProfileForm</name>
    <message numerus="yes">
        <location filename="../src/Tool/PersonInfoWidget/profileform.cpp" line="125"/>
        <source>%n left</source>
        <comment>characters the signature may still take</comment>
        <translation>
            <numerusform>还可输入 %n 字</numerusform>
        </translation>
    </message>
</context>
</TS>
