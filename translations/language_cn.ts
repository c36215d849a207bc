<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>DataServer</name>
    <message>
        <source>Make dir failed: </source>
        <translation>创建目录失败: </translation>
    </message>
    <message>
        <source>Open file failed: </source>
        <translation>打开文件失败: </translation>
    </message>
    <message>
        <source>Writing file failed: </source>
        <translation>写入文件失败: </translation>
    </message>
    <message>
        <source>Malformed package: </source>
        <translation>项目包格式错误: </translation>
    </message>
</context>
<context>
    <name>UIData</name>
    <message>
        <source>全屏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknow-type</source>
        <translation>未知类型</translation>
    </message>
</context>
<context>
    <name>DialogBGWidget</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
</context>
<context>
    <name>MyInputDlg</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重命名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MyLoading</name>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProgressDialog</name>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PageManager</name>
    <message>
        <source>正在检索节点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Matrix</source>
        <translation>矩阵</translation>
    </message>
</context>
</TS>
