<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AddMatrixNodeDlg</name>
    <message>
        <source>查看节点</source>
        <translation>Nodes</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>All</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>IP地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>输出分辨率</source>
        <translation>Output resolution</translation>
    </message>
    <message>
        <source>矩阵名称: </source>
        <translation>Matrix name: </translation>
    </message>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
</context>
<context>
    <name>AllGridSettingFrame</name>
    <message>
        <source>全屏</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>1x2</source>
        <translation>1x2</translation>
    </message>
    <message>
        <source>2x1</source>
        <translation>2x1</translation>
    </message>
    <message>
        <source>2x2</source>
        <translation>2x2</translation>
    </message>
    <message>
        <source>3x3</source>
        <translation>3x3</translation>
    </message>
    <message>
        <source>2x4</source>
        <translation>2x4</translation>
    </message>
    <message>
        <source>4x4</source>
        <translation>4x4</translation>
    </message>
    <message>
        <source>4x2</source>
        <translation>4x2</translation>
    </message>
    <message>
        <source>2x7</source>
        <translation>2x7</translation>
    </message>
    <message>
        <source>3x5</source>
        <translation>3x5</translation>
    </message>
    <message>
        <source>4x6</source>
        <translation>4x6</translation>
    </message>
    <message>
        <source>8x8</source>
        <translation>8x8</translation>
    </message>
    <message>
        <source>左1大右2小</source>
        <translation>1 big left, 2 right</translation>
    </message>
    <message>
        <source>左2小右1大</source>
        <translation>2 left, 1 big right</translation>
    </message>
    <message>
        <source>上1大下2小</source>
        <translation>1 big top, 2 below</translation>
    </message>
    <message>
        <source>上2小下1大</source>
        <translation>2 top, 1 big below</translation>
    </message>
    <message>
        <source>左1大右3小</source>
        <translation>1 big left, 3 right</translation>
    </message>
    <message>
        <source>左3小右1大</source>
        <translation>3 left, 1 big right</translation>
    </message>
    <message>
        <source>上1大下3小</source>
        <translation>1 big top, 3 below</translation>
    </message>
    <message>
        <source>下1大上3小</source>
        <translation>3 top, 1 big below</translation>
    </message>
    <message>
        <source>所有布局分割模式</source>
        <translation>All split modes</translation>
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
        <source>设置</source>
        <translation>Set</translation>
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
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>取消绑定</source>
        <translation>Unbind</translation>
    </message>
    <message>
        <source>是否取消该屏组的所有绑定的节点？</source>
        <translation>Unbind all nodes of this wall?</translation>
    </message>
</context>
<context>
    <name>CanvasScreen</name>
    <message>
        <source>正在调用场景，请稍后再操作</source>
        <translation>A scene is being called. Please try again in a moment.</translation>
    </message>
    <message>
        <source>正在读取窗口，请稍后再操作</source>
        <translation>The stored windows are being read. Please try again in a moment.</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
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
    <name>ConfigDlg</name>
    <message>
        <source>系统配置</source>
        <translation>System settings</translation>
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
    <name>DatabasePreparing</name>
    <message>
        <source>正在准备数据库，请稍候……</source>
        <translation>Preparing the database, please wait...</translation>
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
    <name>EncodeSetFontDlg</name>
    <message>
        <source>微软雅黑</source>
        <translation>Microsoft YaHei</translation>
    </message>
    <message>
        <source>楷体</source>
        <translation>Kaiti</translation>
    </message>
    <message>
        <source>仿宋</source>
        <translation>FangSong</translation>
    </message>
    <message>
        <source>行楷</source>
        <translation>Xingkai</translation>
    </message>
    <message>
        <source>Courier New</source>
        <translation>Courier New</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>OSD设置</source>
        <translation>OSD settings</translation>
    </message>
    <message>
        <source>≤200</source>
        <translation>&lt;=200</translation>
    </message>
    <message>
        <source>背景透明</source>
        <translation>Transparent bg</translation>
    </message>
    <message>
        <source>背景不透明</source>
        <translation>Opaque bg</translation>
    </message>
    <message>
        <source>OSD文字</source>
        <translation>OSD text</translation>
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
        <source>字体选择</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>字体宽</source>
        <translation>Font width</translation>
    </message>
    <message>
        <source>字体高</source>
        <translation>Font height</translation>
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
        <source>背景透明状态</source>
        <translation>Background transparency</translation>
    </message>
    <message>
        <source>开  启</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>关  闭</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>隐藏</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>退  出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>OSD起始坐标或字体宽高不对或文字内容是空的！</source>
        <translation>The OSD position or font size is wrong, or the text is empty!</translation>
    </message>
    <message>
        <source>字幕过长导致无法显示，请字体大小或者文字个数更改！</source>
        <translation>The caption is too long to show; change the font size or the text!</translation>
    </message>
    <message>
        <source>字幕显示位置出错，请更改字幕显示位置！</source>
        <translation>The caption does not fit at this position; change the position!</translation>
    </message>
    <message>
        <source>设置前景色</source>
        <translation>Text colour</translation>
    </message>
    <message>
        <source>设置背景色</source>
        <translation>Background colour</translation>
    </message>
    <message>
        <source>不透明</source>
        <translation>Opaque</translation>
    </message>
    <message>
        <source>透明</source>
        <translation>Transparent</translation>
    </message>
</context>
<context>
    <name>GenMatrixWallDlg</name>
    <message>
        <source>管理矩阵</source>
        <translation>Matrices</translation>
    </message>
    <message>
        <source>删除矩阵</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>绑定节点</source>
        <translation>Bind nodes</translation>
    </message>
    <message>
        <source>底图</source>
        <translation>Background</translation>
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
        <source>显示行</source>
        <translation>Rows</translation>
    </message>
    <message>
        <source>显示列</source>
        <translation>Columns</translation>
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
        <source>音视频模式</source>
        <translation>Audio/video mode</translation>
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
        <source>自动协议</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>视频流模式</source>
        <translation>Stream mode</translation>
    </message>
    <message>
        <source>新建矩阵</source>
        <translation>New matrix</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>名字长度过长!</source>
        <translation>Name too long!</translation>
    </message>
    <message>
        <source>名字为空!</source>
        <translation>Name is empty!</translation>
    </message>
    <message>
        <source>矩阵显示行列不能为0!</source>
        <translation>Rows and columns cannot be 0!</translation>
    </message>
    <message>
        <source>矩阵显示行列大于3!</source>
        <translation>Rows and columns above 3!</translation>
    </message>
    <message>
        <source>矩阵ID超出范围(0-255)!</source>
        <translation>Matrix ID out of range (0-255)!</translation>
    </message>
    <message>
        <source>矩阵ID或名字和已存在的矩阵有冲突！</source>
        <translation>The matrix ID or name is already in use!</translation>
    </message>
    <message>
        <source>矩阵保存失败!</source>
        <translation>Could not save the matrix!</translation>
    </message>
    <message>
        <source>场所</source>
        <translation>Place</translation>
    </message>
    <message>
        <source>确定删除吗?</source>
        <translation>Delete it?</translation>
    </message>
    <message>
        <source>矩阵删除失败!</source>
        <translation>Could not delete the matrix!</translation>
    </message>
    <message>
        <source>默认矩阵不能删除!</source>
        <translation>The default matrix cannot be deleted!</translation>
    </message>
</context>
<context>
    <name>LogoForm</name>
    <message>
        <source>设置logo</source>
        <translation>Set logo</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>请使用分辨率为320x90的png,jpg,jpeg图片</source>
        <translation>Use a 320x90 png, jpg or jpeg picture</translation>
    </message>
    <message>
        <source>选择图片</source>
        <translation>Choose a picture</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>加载底图失败，图片分辨率过大或者图片异常</source>
        <translation>Failed to load the background: picture too large or damaged</translation>
    </message>
</context>
<context>
    <name>Matrix</name>
    <message>
        <source>上一页</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>下一页</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>矩阵节点不存在，请绑定矩阵节点</source>
        <translation>No matrix outputs; bind matrix outputs</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>操作过快</source>
        <translation>Too fast</translation>
    </message>
    <message>
        <source>设置成功</source>
        <translation>Set successfully</translation>
    </message>
</context>
<context>
    <name>MatrixBackgroundDlg</name>
    <message>
        <source>底图设置</source>
        <translation>Background</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>All</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>IP地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>输出分辨率</source>
        <translation>Output resolution</translation>
    </message>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>选择图片</source>
        <translation>Choose a picture</translation>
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
        <source>底图上传失败：%1</source>
        <translation>Background upload failed: %1</translation>
    </message>
    <message>
        <source>清除成功</source>
        <translation>Cleared</translation>
    </message>
</context>
<context>
    <name>MatrixScreen</name>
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
        <source>超过开窗能力上限</source>
        <translation>The decoder cannot open more windows</translation>
    </message>
    <message>
        <source>未选择信号源！</source>
        <translation>No source selected!</translation>
    </message>
</context>
<context>
    <name>MatrixUnitWindow</name>
    <message>
        <source>No signal</source>
        <translation>No signal</translation>
    </message>
</context>
<context>
    <name>MoreSettingForm</name>
    <message>
        <source>设置显示开关机指令</source>
        <translation>Display power commands</translation>
    </message>
    <message>
        <source>设置RS232通信参数</source>
        <translation>RS232 parameters</translation>
    </message>
    <message>
        <source>OSD设置</source>
        <translation>OSD settings</translation>
    </message>
    <message>
        <source>重启设备</source>
        <translation>Reboot devices</translation>
    </message>
    <message>
        <source>设备重置</source>
        <translation>Reset devices</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>此操作将删除该软件所有数据,确定要继续吗?</source>
        <translation>This deletes all data of the software. Continue?</translation>
    </message>
    <message>
        <source>删除成功, 请重启软件</source>
        <translation>Deleted. Please restart the software</translation>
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
    <name>NetWorkDevSelWidget</name>
    <message>
        <source>选择本地通信网卡：</source>
        <translation>Local network card:</translation>
    </message>
</context>
<context>
    <name>NewPlanFrame</name>
    <message>
        <source>所有场景</source>
        <translation>All scenes</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>All</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>轮询场景</source>
        <translation>Plan steps</translation>
    </message>
    <message>
        <source>场景时间(s)</source>
        <translation>Dwell (s)</translation>
    </message>
    <message>
        <source>添加&gt;&gt;</source>
        <translation>Add&gt;&gt;</translation>
    </message>
    <message>
        <source>&lt;&lt;删除</source>
        <translation>&lt;&lt;Remove</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>轮询列表</source>
        <translation>Plans</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>选中轮询场景</source>
        <translation>Steps of the plan</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>轮询_</source>
        <translation>Plan_</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>输入不能为空！</source>
        <translation>Enter a value!</translation>
    </message>
    <message>
        <source>输入内容不合法！</source>
        <translation>Invalid input!</translation>
    </message>
    <message>
        <source>时间不能小于</source>
        <translation>Time must be at least </translation>
    </message>
    <message>
        <source>时间不能大于</source>
        <translation>Time must be at most </translation>
    </message>
    <message>
        <source>轮询超出数量!</source>
        <translation>Too many plans!</translation>
    </message>
    <message>
        <source>轮询编号不能为空!</source>
        <translation>Enter a plan number!</translation>
    </message>
    <message>
        <source>轮询名称不能为空!</source>
        <translation>Enter a plan name!</translation>
    </message>
    <message>
        <source>轮询编号不能重复!</source>
        <translation>Plan number already used!</translation>
    </message>
    <message>
        <source>轮询名称不能重复!</source>
        <translation>Plan name already used!</translation>
    </message>
    <message>
        <source>未添加任何场景，无效添加。</source>
        <translation>No scene added: nothing saved.</translation>
    </message>
    <message>
        <source>轮询场景不能超过100个!</source>
        <translation>A plan holds at most 100 steps!</translation>
    </message>
</context>
<context>
    <name>NewSceneFrame</name>
    <message>
        <source>编号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>音频</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>场景列表</source>
        <translation>Scenes</translation>
    </message>
    <message>
        <source>读取中…</source>
        <translation>Reading...</translation>
    </message>
    <message>
        <source>正在读取场景列表，请稍后再操作</source>
        <translation>The scene list is being read, please try again shortly</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>All</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>场景_</source>
        <translation>Scene_</translation>
    </message>
    <message>
        <source>场景编号不能重复!</source>
        <translation>Scene number already used!</translation>
    </message>
    <message>
        <source>场景名称不能重复!</source>
        <translation>Scene name already used!</translation>
    </message>
    <message>
        <source>场景编号不能为空!</source>
        <translation>Enter a scene number!</translation>
    </message>
    <message>
        <source>场景名称不能为空!</source>
        <translation>Enter a scene name!</translation>
    </message>
    <message>
        <source>场景存在轮询中,先删除轮询再删除场景!</source>
        <translation>A plan uses the scene: delete the plan first!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>场景保存失败!</source>
        <translation>Scene not saved!</translation>
    </message>
    <message>
        <source>场景删除失败!</source>
        <translation>Scene not deleted!</translation>
    </message>
    <message>
        <source>确定要将所有场景应用下发到节点吗？</source>
        <translation>Send all scenes to the nodes?</translation>
    </message>
    <message>
        <source>修改不成功：场景名称重复！</source>
        <translation>Not renamed: scene name already used!</translation>
    </message>
    <message>
        <source>场景名称过长，是否需要自动截取到合适的长度保存呢？</source>
        <translation>The scene name is too long. Shorten it and save?</translation>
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
    <name>NodeOSDForm</name>
    <message>
        <source>OSD设置</source>
        <translation>OSD settings</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>RX列表</source>
        <translation>RX list</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>All</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>显示OSD图标</source>
        <translation>Show OSD icon</translation>
    </message>
</context>
<context>
    <name>NodeRebootForm</name>
    <message>
        <source>设备重启</source>
        <translation>Device reboot</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>设备列表</source>
        <translation>Devices</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>All</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>为重启设备,请选择好设备后，点击应用按钮</source>
        <translation>To reboot, select the devices, then click Apply</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
</context>
<context>
    <name>NodeResetForm</name>
    <message>
        <source>恢复出厂设置</source>
        <translation>Factory reset</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>设备列表</source>
        <translation>Devices</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>All</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>请选择好设备后,点击应用按钮</source>
        <translation>Select the devices, then click Apply</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
</context>
<context>
    <name>NodeSerialForm</name>
    <message>
        <source>串口参数设置</source>
        <translation>Serial port settings</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>RX列表</source>
        <translation>RX list</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>All</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>RS232</source>
        <translation>RS232</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>数据位</source>
        <translation>Data bits</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>奇偶校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>奇校验</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>偶校验</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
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
    <message>
        <source>管理矩阵</source>
        <translation>Matrices</translation>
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
    <name>PollOpsWidget</name>
    <message>
        <source>启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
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
    <name>Prompt</name>
    <message>
        <source>Image Files (*.png *.jpeg *.jpg)</source>
        <translation>Image Files (*.png *.jpeg *.jpg)</translation>
    </message>
</context>
<context>
    <name>RXInfoWidget</name>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>主板信息</source>
        <translation>Main board</translation>
    </message>
    <message>
        <source>固件版本</source>
        <translation>Firmware</translation>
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
    <name>ScenesLayout</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>调用场景: </source>
        <translation>Call scene: </translation>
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
    <message>
        <source>无法叠加！</source>
        <translation>Windows cannot overlap!</translation>
    </message>
    <message>
        <source>窗口大小不能是0!</source>
        <translation>Window size cannot be 0!</translation>
    </message>
    <message>
        <source>窗口不存在</source>
        <translation>Window does not exist</translation>
    </message>
    <message>
        <source>窗口无法叠加，请先关闭其他窗口再进行双击放大!</source>
        <translation>Windows cannot overlap. Close the other windows before zooming with a double-click!</translation>
    </message>
    <message>
        <source>操作过快</source>
        <translation>Too fast</translation>
    </message>
    <message>
        <source>设置成功</source>
        <translation>Set successfully</translation>
    </message>
</context>
<context>
    <name>SerialCmdOnForm</name>
    <message>
        <source>开/关机指令</source>
        <translation>Power commands</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>RX列表</source>
        <translation>RX list</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>All</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>显示屏开机指令</source>
        <translation>Display on command</translation>
    </message>
    <message>
        <source>显示屏关机指令</source>
        <translation>Display off command</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>开机命令不正确</source>
        <translation>The power-on command is invalid</translation>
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
        <source>屏组管理</source>
        <translation>Walls</translation>
    </message>
    <message>
        <source>高级设置</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>软件管理</source>
        <translation>Software</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>新名称</source>
        <translation>New name</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>名称不能为空</source>
        <translation>The name cannot be empty</translation>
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
    <message>
        <source>更多...</source>
        <translation>More...</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>程序已在运行，不能再次启动。</source>
        <translation>The program is already running; it cannot be started a second time.</translation>
    </message>
</context>
<context>
    <name>StateBanner</name>
    <message>
        <source>数据库正被其他程序占用，修改将在其释放后保存</source>
        <translation>The database is held by another program; changes are saved once it is released.</translation>
    </message>
    <message>
        <source>数据库暂时无法写入，修改将稍后重试保存</source>
        <translation>The database cannot be written just now; saving the changes is tried again.</translation>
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
    <name>SystemSettingForm</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation>System settings</translation>
    </message>
    <message>
        <source>软件名称</source>
        <translation>Software name</translation>
    </message>
    <message>
        <source>软件版本</source>
        <translation>Software version</translation>
    </message>
    <message>
        <source>web地址</source>
        <translation>Web address</translation>
    </message>
    <message>
        <source>字体默认大小:</source>
        <translation>Default font size:</translation>
    </message>
    <message>
        <source>预览窗口数:</source>
        <translation>Preview windows:</translation>
    </message>
    <message>
        <source>间隔预览窗口数:</source>
        <translation>Interval preview windows:</translation>
    </message>
    <message>
        <source>实时预览窗口数:</source>
        <translation>Live preview windows:</translation>
    </message>
    <message>
        <source>信源</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>窗口</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>场景</source>
        <translation>Scene</translation>
    </message>
    <message>
        <source>预览模式:</source>
        <translation>Preview mode:</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>跨Vlan多网卡模式:</source>
        <translation>Cross-VLAN multi-NIC mode:</translation>
    </message>
    <message>
        <source>组播和广播</source>
        <translation>Multicast and broadcast</translation>
    </message>
    <message>
        <source>组播</source>
        <translation>Multicast</translation>
    </message>
    <message>
        <source>广播</source>
        <translation>Broadcast</translation>
    </message>
    <message>
        <source>当前搜索模式: </source>
        <translation>Search mode: </translation>
    </message>
    <message>
        <source>快速</source>
        <translation>Fast</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>场景调用模式: </source>
        <translation>Scene call mode: </translation>
    </message>
    <message>
        <source>隐藏</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>屏组节点边界: </source>
        <translation>Wall node borders: </translation>
    </message>
    <message>
        <source>管理IP: </source>
        <translation>Management IP: </translation>
    </message>
    <message>
        <source>下发数据</source>
        <translation>Push data</translation>
    </message>
    <message>
        <source>获取数据</source>
        <translation>Fetch data</translation>
    </message>
    <message>
        <source>一键配置</source>
        <translation>Replay all</translation>
    </message>
    <message>
        <source>重置软件设置</source>
        <translation>Reset software</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>设置的管理IP不合法,请设置合法的IP,多个IP请用,隔开</source>
        <translation>The management IP is invalid. Enter valid IPs, separated by ","</translation>
    </message>
    <message>
        <source>保存成功</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>管理IP不存在!</source>
        <translation>No management IP!</translation>
    </message>
    <message>
        <source>管理IP不合法!</source>
        <translation>Invalid management IP!</translation>
    </message>
    <message>
        <source>请确定管理IP是否正确？此操作将发送配置到管理节点?</source>
        <translation>Is the management IP correct? This sends the configuration to the management node.</translation>
    </message>
    <message>
        <source>请确定管理IP是否正确？此操作将下载管理节点数据到本地?</source>
        <translation>Is the management IP correct? This downloads the management node data to this PC.</translation>
    </message>
    <message>
        <source>设置成功</source>
        <translation>Set successfully</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>Saving failed</translation>
    </message>
    <message>
        <source>获取成功</source>
        <translation>Fetched</translation>
    </message>
    <message>
        <source>数据版本一样</source>
        <translation>Same data version</translation>
    </message>
    <message>
        <source>获取失败</source>
        <translation>Fetch failed</translation>
    </message>
    <message>
        <source>此操作将删除该软件所有数据,确定要继续吗?</source>
        <translation>This deletes all data of the software. Continue?</translation>
    </message>
    <message>
        <source>删除成功, 请重启软件</source>
        <translation>Deleted. Please restart the software</translation>
    </message>
</context>
<context>
    <name>TXInfoWidget</name>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>主板信息</source>
        <translation>Main board</translation>
    </message>
    <message>
        <source>固件版本</source>
        <translation>Firmware</translation>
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
    <name>VirWall1</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>屏组数据错误，无法绑定!</source>
        <translation>Wall data error, cannot bind!</translation>
    </message>
    <message>
        <source>绑定失败</source>
        <translation>Binding failed</translation>
    </message>
    <message>
        <source>IP为空，解绑失败!</source>
        <translation>IP is empty, unbinding failed!</translation>
    </message>
</context>
<context>
    <name>WallLayout</name>
    <message>
        <source>背景设置</source>
        <translation>Background</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>选择图片</source>
        <translation>Choose a picture</translation>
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
<context>
    <name>MySwitchButton</name>
    <message>
        <source>on</source>
        <translation>on</translation>
    </message>
    <message>
        <source>off</source>
        <translation>off</translation>
    </message>
</context>
</TS>
