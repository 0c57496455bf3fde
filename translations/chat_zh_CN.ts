<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ChatManager</name>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="25"/>
        <source>/:wx</source>
        <translation>微笑</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="25"/>
        <source>/:dx</source>
        <translation>大笑</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="26"/>
        <source>/:ka</source>
        <translation>可爱</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="26"/>
        <source>/:tp</source>
        <translation>调皮</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="27"/>
        <source>/:cy</source>
        <translation>呲牙</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="27"/>
        <source>/:hx</source>
        <translation>坏笑</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="28"/>
        <source>/:pz</source>
        <translation>撇嘴</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="28"/>
        <source>/:bx</source>
        <translation>不屑</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="29"/>
        <source>/:sq</source>
        <translation>生气</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="29"/>
        <source>/:fn</source>
        <translation>愤怒</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="30"/>
        <source>/:wq</source>
        <translation>委屈</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="30"/>
        <source>/:ng</source>
        <translation>难过</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="31"/>
        <source>/:lb</source>
        <translation>泪奔</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="31"/>
        <source>/:tk</source>
        <translation>痛哭</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="32"/>
        <source>/:jiong</source>
        <translation>囧</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="32"/>
        <source>/:sm</source>
        <translation>神马</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="33"/>
        <source>/:tu</source>
        <translation>吐</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="33"/>
        <source>/:heix</source>
        <translation>黑线</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="34"/>
        <source>/:han</source>
        <translation>汗</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="34"/>
        <source>/:kh</source>
        <translation>狂汗</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="35"/>
        <source>/:hj</source>
        <translation>滑稽</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="35"/>
        <source>/:yx</source>
        <translation>晕眩</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="36"/>
        <source>/:kb</source>
        <translation>抠鼻</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="36"/>
        <source>/:ot</source>
        <translation>呕吐</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="37"/>
        <source>/:bk</source>
        <translation>扮酷</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="37"/>
        <source>/:zj</source>
        <translation>再见</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="38"/>
        <source>/:xu</source>
        <translation>嘘</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="38"/>
        <source>/:kl</source>
        <translation>可怜</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="39"/>
        <source>/:yw</source>
        <translation>疑问</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="39"/>
        <source>/:sj</source>
        <translation>睡觉</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="40"/>
        <source>/:se</source>
        <translation>色</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="40"/>
        <source>/:tq</source>
        <translation>叹气</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="41"/>
        <source>/:aw</source>
        <translation>安慰</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="41"/>
        <source>/:sb</source>
        <translation>生病</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="42"/>
        <source>/:bz</source>
        <translation>闭嘴</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="42"/>
        <source>/:tx</source>
        <translation>偷笑</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="43"/>
        <source>/:fh</source>
        <translation>发火</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="43"/>
        <source>/:dm</source>
        <translation>大骂</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="44"/>
        <source>/:kx</source>
        <translation>哭笑</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="44"/>
        <source>/:lt</source>
        <translation>脸疼</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="45"/>
        <source>/:kun</source>
        <translation>困</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="45"/>
        <source>/:shuai</source>
        <translation>衰</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="46"/>
        <source>/:ax</source>
        <translation>爱心</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="46"/>
        <source>/:xs</source>
        <translation>心碎</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="47"/>
        <source>/:hua</source>
        <translation>花</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="47"/>
        <source>/:dg</source>
        <translation>蛋糕</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="48"/>
        <source>/:lw</source>
        <translation>礼物</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="48"/>
        <source>/:ch</source>
        <translation>彩虹</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="49"/>
        <source>/:yew</source>
        <translation>夜晚</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="49"/>
        <source>/:ty</source>
        <translation>太阳</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="50"/>
        <source>/:kf</source>
        <translation>咖啡</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="50"/>
        <source>/:ws</source>
        <translation>握手</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="51"/>
        <source>/:qiang</source>
        <translation>强</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="51"/>
        <source>/:ruo</source>
        <translation>弱</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="52"/>
        <source>/:sl</source>
        <translation>胜利</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="52"/>
        <source>/:ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="53"/>
        <source>/:rmb</source>
        <translation>人民币</translation>
    </message>
    <message>
        <location filename="../src/Chat/chatmanager.cpp" line="53"/>
        <source>/:yy</source>
        <translation>音乐</translation>
    </message>
</context>
</TS>
