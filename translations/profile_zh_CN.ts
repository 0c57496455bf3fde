<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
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
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="125"/>
        <source>Upload your photo</source>
        <translation>上传照片</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="135"/>
        <source>Preview：</source>
        <translation>预览：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="149"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="153"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="240"/>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="241"/>
        <source>%1(*.png *.bmp *.jpg *.jpeg)</source>
        <translation>%1(*.png *.bmp *.jpg *.jpeg)</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="241"/>
        <source>Image Files</source>
        <translation>图片文件</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="249"/>
        <source>Failed to load the image!</source>
        <translation>图片加载失败！</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="254"/>
        <source>Image is too small!</source>
        <translation>图片太小！</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="266"/>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="313"/>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="314"/>
        <source>Upload failed: the server did not answer in time.</source>
        <translation>上传失败：服务器未及时响应。</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/changeheadpicdialog.cpp" line="315"/>
        <source>Upload failed!</source>
        <translation>上传失败！</translation>
    </message>
</context>
<context>
    <name>ProfileForm</name>
    <message numerus="yes">
        <location filename="../src/Tool/PersonInfoWidget/profileform.cpp" line="128"/>
        <source>%n left</source>
        <comment>characters the signature may still take</comment>
        <translation>
            <numerusform>还可输入 %n 字</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PersonProfileWidget</name>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="78"/>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="87"/>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="90"/>
        <source>Deparent</source>
        <translation>部门</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="94"/>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="96"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="98"/>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="111"/>
        <source>male</source>
        <translation>男</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="111"/>
        <source>female</source>
        <translation>女</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="135"/>
        <source>Start Session</source>
        <translation>发起会话</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="153"/>
        <source>Gender：</source>
        <translation>性别：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="154"/>
        <source>Birth：</source>
        <translation>生日：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="155"/>
        <source>Title：</source>
        <translation>职务：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="156"/>
        <source>What I do：</source>
        <translation>个性签名：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="158"/>
        <source>Telephone：</source>
        <translation>办公电话：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="159"/>
        <source>Mobile：</source>
        <translation>手机：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="160"/>
        <source>Email：</source>
        <translation>邮箱：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personprofilewidget.cpp" line="161"/>
        <source>Room：</source>
        <translation>房间号：</translation>
    </message>
</context>
<context>
    <name>PersonalInfoWidget</name>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="68"/>
        <source>Personal information</source>
        <translation>个人资料</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="107"/>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="111"/>
        <source>Job</source>
        <translation>职务</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="122"/>
        <source>Profile</source>
        <translation>资料</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="127"/>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="129"/>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="131"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="156"/>
        <source>Male</source>
        <translation>男</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="156"/>
        <source>Female</source>
        <translation>女</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="195"/>
        <source>Name：</source>
        <translation>姓名：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="196"/>
        <source>Gender：</source>
        <translation>性别：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="197"/>
        <source>Birth：</source>
        <translation>生日：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="198"/>
        <source>Title：</source>
        <translation>职务：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="199"/>
        <source>What I do：</source>
        <translation>个性签名：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="201"/>
        <source>Telephone：</source>
        <translation>办公电话：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="202"/>
        <source>Mobile：</source>
        <translation>手机：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="203"/>
        <source>Room：</source>
        <translation>房间号：</translation>
    </message>
    <message>
        <location filename="../src/Tool/PersonInfoWidget/personalinfowidget.cpp" line="204"/>
        <source>Email：</source>
        <translation>邮箱：</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>头像</translation>
    </message>
</context>
<context>
    <name>CalendarWidget</name>
    <message>
        <source>Year</source>
        <translation>年</translation>
    </message>
    <message>
        <source>Month</source>
        <translation>月</translation>
    </message>
    <message>
        <source>Day</source>
        <translation>日</translation>
    </message>
</context>
</TS>
