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
    <name>BindNodeDlg</name>
    <message>
        <source>绑定节点</source>
        <translation>Bind nodes</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CanvasWindow</name>
    <message>
        <source>No signal</source>
        <translation>No signal</translation>
    </message>
    <message>
        <source>窗口ID:</source>
        <translation>Window ID:</translation>
    </message>
    <message>
        <source>输入源ID:</source>
        <translation>Source ID:</translation>
    </message>
    <message>
        <source>输入源IP:</source>
        <translation>Source IP:</translation>
    </message>
    <message>
        <source>窗口位置：</source>
        <translation>Window position: </translation>
    </message>
</context>
<context>
    <name>CreatTextBmp</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>字体高度不能超过</source>
        <translation>Font height may not exceed</translation>
    </message>
    <message>
        <source>字体高度超出实际高度</source>
        <translation>Font height exceeds the box height</translation>
    </message>
</context>
<context>
    <name>CreateScreenDlg</name>
    <message>
        <source>新建屏组</source>
        <translation>New Wall</translation>
    </message>
    <message>
        <source>屏组ID</source>
        <translation>Wall ID</translation>
    </message>
    <message>
        <source>屏组名称</source>
        <translation>Wall name</translation>
    </message>
    <message>
        <source>行</source>
        <translation>Rows</translation>
    </message>
    <message>
        <source>列</source>
        <translation>Columns</translation>
    </message>
    <message>
        <source>单元屏分辨率</source>
        <translation>Unit resolution</translation>
    </message>
    <message>
        <source>主板信息</source>
        <translation>Main board</translation>
    </message>
    <message>
        <source>同步开启音视频</source>
        <translation>Audio and video</translation>
    </message>
    <message>
        <source>只开视频</source>
        <translation>Video only</translation>
    </message>
    <message>
        <source>音频模式</source>
        <translation>Audio mode</translation>
    </message>
    <message>
        <source>udp组播</source>
        <translation>UDP multicast</translation>
    </message>
    <message>
        <source>tcp</source>
        <translation>TCP</translation>
    </message>
    <message>
        <source>视频流协议</source>
        <translation>Stream protocol</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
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
        <source>数据出错</source>
        <translation>Data error</translation>
    </message>
    <message>
        <source>屏组</source>
        <translation>Wall</translation>
    </message>
    <message>
        <source>屏组已存在</source>
        <translation>The wall already exists</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>Saving failed</translation>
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
    <name>NodeListWidget</name>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>All</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>请输入名称</source>
        <translation>Enter a name</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>名称不能为空</source>
        <translation>The name cannot be empty</translation>
    </message>
    <message>
        <source>确定删除吗?</source>
        <translation>Delete it?</translation>
    </message>
    <message>
        <source>删除失败</source>
        <translation>Delete failed</translation>
    </message>
</context>
<context>
    <name>OutputWidget</name>
    <message>
        <source>创建屏组</source>
        <translation>Create wall</translation>
    </message>
    <message>
        <source>大屏列表</source>
        <translation>Wall list</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>行和列</source>
        <translation>Rows x cols</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>绑定</source>
        <translation>Bind</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>请输入名称</source>
        <translation>Enter a name</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>名称不能为空</source>
        <translation>The name cannot be empty</translation>
    </message>
    <message>
        <source>确定删除吗?</source>
        <translation>Delete it?</translation>
    </message>
    <message>
        <source>Matrix</source>
        <translation>Matrix</translation>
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
    <name>RXWidget</name>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Matrix</source>
        <translation>Matrix</translation>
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
    <message>
        <source>屏组管理</source>
        <translation>Walls</translation>
    </message>
</context>
<context>
    <name>SourceCropFrame</name>
    <message>
        <source>信号源裁剪</source>
        <translation>Crop Source</translation>
    </message>
    <message>
        <source>上边</source>
        <translation>Top</translation>
    </message>
    <message>
        <source>下边</source>
        <translation>Bottom</translation>
    </message>
    <message>
        <source>左边</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>右边</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>还原</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>所有参数必须是偶数</source>
        <translation>All values must be even</translation>
    </message>
    <message>
        <source>裁剪比例过大</source>
        <translation>Crop is too large</translation>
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
        <translation>A data file is being synchronised. Update this computer's data now?</translation>
    </message>
    <message>
        <source>更新数据成功，请重启程序!</source>
        <translation>The data was updated. Please restart the program!</translation>
    </message>
</context>
<context>
    <name>TXWidget</name>
    <message>
        <source>IP地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>设备名称</source>
        <translation>Device name</translation>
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
    <name>WallOsdWidget</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>字幕列表</source>
        <translation>Subtitle list</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Content</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>隐藏</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>字幕信息</source>
        <translation>Subtitle</translation>
    </message>
    <message>
        <source>OSD文字</source>
        <translation>OSD text</translation>
    </message>
    <message>
        <source>宽</source>
        <translation>W</translation>
    </message>
    <message>
        <source>高</source>
        <translation>H</translation>
    </message>
    <message>
        <source>X坐标</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Y坐标</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Arail</source>
        <translation>Arial</translation>
    </message>
    <message>
        <source>楷体</source>
        <translation>Kaiti</translation>
    </message>
    <message>
        <source>行楷</source>
        <translation>Xingkai</translation>
    </message>
    <message>
        <source>字体选择</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>字体大小(px)</source>
        <translation>Font size (px)</translation>
    </message>
    <message>
        <source>字体颜色</source>
        <translation>Text colour</translation>
    </message>
    <message>
        <source>背景色</source>
        <translation>Background</translation>
    </message>
    <message>
        <source>透明</source>
        <translation>Transparent</translation>
    </message>
    <message>
        <source>从右到左</source>
        <translation>Right to left</translation>
    </message>
    <message>
        <source>从左到右</source>
        <translation>Left to right</translation>
    </message>
    <message>
        <source>移动速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>运动方向</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>编号不能重复!</source>
        <translation>This number is already used!</translation>
    </message>
    <message>
        <source>编号不能为空!</source>
        <translation>Enter a number!</translation>
    </message>
    <message>
        <source>超出数量!</source>
        <translation>Too many items!</translation>
    </message>
    <message>
        <source>编号不存在!</source>
        <translation>No item has this number!</translation>
    </message>
    <message>
        <source>设置背景颜色</source>
        <translation>Background colour</translation>
    </message>
    <message>
        <source>设置字体颜色</source>
        <translation>Text colour</translation>
    </message>
    <message>
        <source>字幕x位置不正确</source>
        <translation>Subtitle x position is wrong</translation>
    </message>
    <message>
        <source>字幕y位置不正确</source>
        <translation>Subtitle y position is wrong</translation>
    </message>
    <message>
        <source>字幕宽度不正确</source>
        <translation>Subtitle width is wrong</translation>
    </message>
    <message>
        <source>字幕高度不正确</source>
        <translation>Subtitle height is wrong</translation>
    </message>
    <message>
        <source>字幕过长导致无法显示，请更改字幕显示位置或者显示大小！</source>
        <translation>The subtitle is too long to show: change its position or size!</translation>
    </message>
    <message>
        <source>字幕不允许跨行，请更改字幕显示位置或者显示大小！</source>
        <translation>A subtitle may not cross a row of screens: change its position or size!</translation>
    </message>
    <message>
        <source>正在上传，请稍候</source>
        <translation>Uploading, please wait</translation>
    </message>
    <message>
        <source>请先选中字幕先</source>
        <translation>Select a subtitle first</translation>
    </message>
    <message>
        <source>选中的字幕不存在</source>
        <translation>The selected subtitle does not exist</translation>
    </message>
    <message>
        <source>字幕文件写入失败，文件不存在</source>
        <translation>The subtitle file could not be written</translation>
    </message>
</context>
<context>
    <name>WallTableLogoWidget</name>
    <message>
        <source>输出角标</source>
        <translation>Corner logos</translation>
    </message>
    <message>
        <source>角标信息</source>
        <translation>Corner logo</translation>
    </message>
    <message>
        <source>文字内容</source>
        <translation>Text</translation>
    </message>
</context>
<context>
    <name>WallVirScreen</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>该节点类型不支持底图</source>
        <translation>This node type does not support backgrounds</translation>
    </message>
    <message>
        <source>加载底图失败，文件不存在</source>
        <translation>Failed to load the background: file not found</translation>
    </message>
    <message>
        <source>加载底图失败，图片分辨率过大或者图片异常</source>
        <translation>Failed to load the background: picture too large or damaged</translation>
    </message>
    <message>
        <source>背景图片不存在</source>
        <translation>No background picture</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>设置成功</source>
        <translation>Set successfully</translation>
    </message>
    <message>
        <source>底图上传失败：%1</source>
        <translation>Background upload failed: %1</translation>
    </message>
    <message>
        <source>清除成功</source>
        <translation>Cleared</translation>
    </message>
</context>
</TS>
