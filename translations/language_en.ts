<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AllGridSettingFrame</name>
    <message>
        <source>分屏模式</source>
        <translation>Split modes</translation>
    </message>
</context>
<context>
    <name>DataServer</name>
    <message>
        <source>Make dir failed: </source>
        <translation>Make dir failed: </translation>
    </message>
    <message>
        <source>Open file failed: </source>
        <translation>Open file failed: </translation>
    </message>
    <message>
        <source>Writing file failed: </source>
        <translation>Writing file failed: </translation>
    </message>
    <message>
        <source>Malformed package: </source>
        <translation>Malformed package: </translation>
    </message>
</context>
<context>
    <name>DialogBGWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>KvmPreviewFrame</name>
    <message>
        <source>KVM</source>
        <translation>KVM</translation>
    </message>
</context>
<context>
    <name>MyInputDlg</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>MyLoading</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>NewPlanFrame</name>
    <message>
        <source>预案</source>
        <translation>Plans</translation>
    </message>
</context>
<context>
    <name>NewSceneFrame</name>
    <message>
        <source>保存场景</source>
        <translation>Save scene</translation>
    </message>
</context>
<context>
    <name>NewWallOsdFrame</name>
    <message>
        <source>字幕</source>
        <translation>Subtitles</translation>
    </message>
</context>
<context>
    <name>PageManager</name>
    <message>
        <source>正在检索节点</source>
        <translation>Searching for nodes</translation>
    </message>
    <message>
        <source>Matrix</source>
        <translation>Matrix</translation>
    </message>
</context>
<context>
    <name>PageWidget</name>
    <message>
        <source>上一页</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>下一页</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>当前处于预布局模式，请先退出先</source>
        <translation>A pre-layout mode is on. Leave it first.</translation>
    </message>
    <message>
        <source>该节点类型不支持底图</source>
        <translation>This node type does not support backgrounds</translation>
    </message>
    <message>
        <source>矩阵不支持字幕</source>
        <translation>Matrices do not support subtitles</translation>
    </message>
    <message>
        <source>该节点类型不支持字幕</source>
        <translation>This node type does not support subtitles</translation>
    </message>
    <message>
        <source>矩阵不支持标注</source>
        <translation>Matrices do not support corner logos</translation>
    </message>
    <message>
        <source>该节点类型不支持标注</source>
        <translation>This node type does not support corner logos</translation>
    </message>
    <message>
        <source>大屏不存在</source>
        <translation>The video wall does not exist</translation>
    </message>
    <message>
        <source>请选择的窗口</source>
        <translation>Please select a window</translation>
    </message>
    <message>
        <source>信号不支持Kvm</source>
        <translation>This source does not support KVM</translation>
    </message>
    <message>
        <source>请选择的摄像头信号</source>
        <translation>Please select a camera source</translation>
    </message>
    <message>
        <source>选择的信号不是摄像头</source>
        <translation>The selected source is not a camera</translation>
    </message>
    <message>
        <source>请选择的摄像头窗口</source>
        <translation>Please select a camera window</translation>
    </message>
    <message>
        <source>选择的窗口不是摄像头</source>
        <translation>The selected window is not a camera</translation>
    </message>
    <message>
        <source>裁剪</source>
        <translation>Crop</translation>
    </message>
</context>
<context>
    <name>PreviewFrame</name>
    <message>
        <source>Frame</source>
        <translation>Frame</translation>
    </message>
</context>
<context>
    <name>ProgressDialog</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ScenePreviewFrame</name>
    <message>
        <source>场景预览</source>
        <translation>Scene preview</translation>
    </message>
</context>
<context>
    <name>Screen</name>
    <message>
        <source>信源分辨率不能为空</source>
        <translation>The source resolution must not be empty</translation>
    </message>
    <message>
        <source>信源分辨率太小</source>
        <translation>The source resolution is too small</translation>
    </message>
    <message>
        <source>替换失败，替换后单节点窗口信源大小须大于64</source>
        <translation>Replacing failed: after replacing, the source size in a one-node window must be above 64</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>开窗数量超过上限</source>
        <translation>Too many windows are open</translation>
    </message>
    <message>
        <source>禁止叠加</source>
        <translation>Windows must not overlap</translation>
    </message>
    <message>
        <source>窗口大小不能为空</source>
        <translation>The window size must not be empty</translation>
    </message>
    <message>
        <source>超过开窗能力上限</source>
        <translation>The decoders cannot open more windows</translation>
    </message>
    <message>
        <source>窗口宽度不能为0,窗口非法！</source>
        <translation>The window width must not be 0: invalid window!</translation>
    </message>
    <message>
        <source>未选择信号源！</source>
        <translation>No source selected!</translation>
    </message>
</context>
<context>
    <name>SetSourceExtensionDlg</name>
    <message>
        <source>信号扩展屏设置</source>
        <translation>Source extension screen</translation>
    </message>
    <message>
        <source>显示偏移位置(扩展屏)</source>
        <translation>Display offset (extension screen)</translation>
    </message>
    <message>
        <source>坐标X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>坐标Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>坐标X和坐标Y不能为空!</source>
        <translation>X and Y must not be empty!</translation>
    </message>
</context>
<context>
    <name>SettingLayout</name>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
</context>
<context>
    <name>SourceCropFrame</name>
    <message>
        <source>裁剪</source>
        <translation>Crop</translation>
    </message>
</context>
<context>
    <name>SrcGroupListWidget</name>
    <message>
        <source>信号列表</source>
        <translation>Source list</translation>
    </message>
</context>
<context>
    <name>StandInFrame</name>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>SyncTcpJsonDataProcManager</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>有数据文件正在同步,是否立刻更新本机数据?</source>
        <translation>A data file is being synchronised. Update this computer&apos;s data now?</translation>
    </message>
    <message>
        <source>更新数据成功，请重启程序!</source>
        <translation>The data was updated. Please restart the program!</translation>
    </message>
</context>
<context>
    <name>UIData</name>
    <message>
        <source>全屏</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>unknow-type</source>
        <translation>Unknown type</translation>
    </message>
</context>
<context>
    <name>WallLayoutFrame</name>
    <message>
        <source>背景图</source>
        <translation>Background</translation>
    </message>
</context>
<context>
    <name>WallTableLogoFrame</name>
    <message>
        <source>标注</source>
        <translation>Corner logo</translation>
    </message>
</context>
</TS>
