<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="zh_CN">
<context>
    <name>DataServer</name>
    <message>
        <source>Make dir failed: </source>
        <translation>建立目錄失敗: </translation>
    </message>
    <message>
        <source>Open file failed: </source>
        <translation>開啟檔案失敗: </translation>
    </message>
    <message>
        <source>Writing file failed: </source>
        <translation>寫入檔案失敗: </translation>
    </message>
    <message>
        <source>Malformed package: </source>
        <translation>專案包格式錯誤: </translation>
    </message>
</context>
<context>
    <name>SyncTcpJsonDataProcManager</name>
    <message>
        <source>提示</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>有数据文件正在同步,是否立刻更新本机数据?</source>
        <translation>有資料檔案正在同步,是否立刻更新本機資料?</translation>
    </message>
</context>
<context>
    <name>UIData</name>
    <message>
        <source>全屏</source>
        <translation>全螢幕</translation>
    </message>
    <message>
        <source>unknow-type</source>
        <translation>未知類型</translation>
    </message>
</context>
<context>
    <name>DialogBGWidget</name>
    <message>
        <source>Form</source>
        <translation>表單</translation>
    </message>
</context>
<context>
    <name>MyInputDlg</name>
    <message>
        <source>Dialog</source>
        <translation>對話框</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>重新命名</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>MyLoading</name>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>ProgressDialog</name>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>PageWidget</name>
    <message>
        <source>上一页</source>
        <translation>上一頁</translation>
    </message>
    <message>
        <source>下一页</source>
        <translation>下一頁</translation>
    </message>
</context>
</TS>
