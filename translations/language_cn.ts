<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>AddMatrixNodeDlg</name>
    <message>
        <source>查看节点</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>全选</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>IP地址</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>状态</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>输出分辨率</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>矩阵名称: </source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>在线</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>离线</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>AllGridSettingFrame</name>
    <message>
        <source>全屏</source>
        <translation type="unfinished" />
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
        <translation type="unfinished" />
    </message>
    <message>
        <source>左2小右1大</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>上1大下2小</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>上2小下1大</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>左1大右3小</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>左3小右1大</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>上1大下3小</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>下1大上3小</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>所有布局分割模式</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>行</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>列</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>设置</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>BindNodeDlg</name>
    <message>
        <source>绑定节点</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>清除</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>取消绑定</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>是否取消该屏组的所有绑定的节点？</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>CanvasScreen</name>
    <message>
        <source>正在调用场景，请稍后再操作</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>正在读取窗口，请稍后再操作</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>CanvasWindow</name>
    <message>
        <source>No signal</source>
        <translation>无信号</translation>
    </message>
    <message>
        <source>窗口ID:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>输入源ID:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>输入源IP:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>窗口位置：</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ConfigDlg</name>
    <message>
        <source>系统配置</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>CreatTextBmp</name>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字体高度不能超过</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字体高度超出实际高度</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>CreateScreenDlg</name>
    <message>
        <source>新建屏组</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>屏组ID</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>屏组名称</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>行</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>列</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>单元屏分辨率</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>主板信息</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>同步开启音视频</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>只开视频</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>音频模式</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>udp组播</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>tcp</source>
        <translation>tcp</translation>
    </message>
    <message>
        <source>视频流协议</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>保存</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>退出</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>数据出错</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>屏组</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>屏组已存在</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>保存失败</source>
        <translation type="unfinished" />
    </message>
</context>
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
    <name>DatabasePreparing</name>
    <message>
        <source>正在准备数据库，请稍候……</source>
        <translation type="unfinished" />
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
    <name>EncodeSetFontDlg</name>
    <message>
        <source>微软雅黑</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>楷体</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>仿宋</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>行楷</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Courier New</source>
        <translation>Courier New</translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>OSD设置</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>≤200</source>
        <translation>≤200</translation>
    </message>
    <message>
        <source>背景透明</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>背景不透明</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>OSD文字</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>X坐标</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Y坐标</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字体选择</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字体宽</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字体高</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字体颜色</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>背景色</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>背景透明状态</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>开  启</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>关  闭</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>显示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>隐藏</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>退  出</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>OSD起始坐标或字体宽高不对或文字内容是空的！</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字幕过长导致无法显示，请字体大小或者文字个数更改！</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字幕显示位置出错，请更改字幕显示位置！</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>设置前景色</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>设置背景色</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>不透明</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>透明</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>GenMatrixWallDlg</name>
    <message>
        <source>管理矩阵</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>删除矩阵</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>绑定节点</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>底图</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>名称</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>显示行</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>显示列</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>同步开启音视频</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>只开视频</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>音视频模式</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>udp组播</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>tcp</source>
        <translation>tcp</translation>
    </message>
    <message>
        <source>自动协议</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>视频流模式</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>新建矩阵</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>名字长度过长!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>名字为空!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>矩阵显示行列不能为0!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>矩阵显示行列大于3!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>矩阵ID超出范围(0-255)!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>矩阵ID或名字和已存在的矩阵有冲突！</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>矩阵保存失败!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>场所</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>确定删除吗?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>矩阵删除失败!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>默认矩阵不能删除!</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>LogoForm</name>
    <message>
        <source>设置logo</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>返回</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>请使用分辨率为320x90的png,jpg,jpeg图片</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>选择图片</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>应用</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>加载底图失败，图片分辨率过大或者图片异常</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>Matrix</name>
    <message>
        <source>上一页</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>下一页</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>矩阵节点不存在，请绑定矩阵节点</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>操作过快</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>设置成功</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MatrixBackgroundDlg</name>
    <message>
        <source>底图设置</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>添加</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>导入</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>应用</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>清除</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>全选</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>IP地址</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>状态</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>输出分辨率</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>在线</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>离线</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>选择图片</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>加载底图失败，文件不存在</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>加载底图失败，图片分辨率过大或者图片异常</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>背景图片不存在</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>底图上传失败：%1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>清除成功</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MatrixScreen</name>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>开窗数量超过上限</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>禁止叠加</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>超过开窗能力上限</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>未选择信号源！</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MatrixUnitWindow</name>
    <message>
        <source>No signal</source>
        <translation>无信号</translation>
    </message>
</context>
<context>
    <name>MoreSettingForm</name>
    <message>
        <source>设置显示开关机指令</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>设置RS232通信参数</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>OSD设置</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>重启设备</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>设备重置</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>此操作将删除该软件所有数据,确定要继续吗?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>删除成功, 请重启软件</source>
        <translation type="unfinished" />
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
        <translation type="unfinished" />
    </message>
    <message>
        <source>重命名</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MyLoading</name>
    <message>
        <source>取消</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>NetWorkDevSelWidget</name>
    <message>
        <source>选择本地通信网卡：</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>NewPlanFrame</name>
    <message>
        <source>所有场景</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>全选</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>编号</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>名称</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>轮询场景</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>场景时间(s)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>添加&gt;&gt;</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&lt;&lt;删除</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>保存</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>轮询列表</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>操作</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>选中轮询场景</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>应用</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>删除</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>轮询_</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>输入不能为空！</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>输入内容不合法！</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>时间不能小于</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>时间不能大于</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>轮询超出数量!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>轮询编号不能为空!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>轮询名称不能为空!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>轮询编号不能重复!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>轮询名称不能重复!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>未添加任何场景，无效添加。</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>轮询场景不能超过100个!</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>NewSceneFrame</name>
    <message>
        <source>编号</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>名称</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>音频</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>场景列表</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>读取中…</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>正在读取场景列表，请稍后再操作</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>全选</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>保存</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>应用</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>删除</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>场景_</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>场景编号不能重复!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>场景名称不能重复!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>场景编号不能为空!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>场景名称不能为空!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>场景存在轮询中,先删除轮询再删除场景!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>场景保存失败!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>场景删除失败!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>确定要将所有场景应用下发到节点吗？</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>修改不成功：场景名称重复！</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>场景名称过长，是否需要自动截取到合适的长度保存呢？</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>NodeListWidget</name>
    <message>
        <source>刷新</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>删除</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>全选</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>序号</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>操作</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>编辑</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>上移</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>下移</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>重命名</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>请输入名称</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>名称不能为空</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>确定删除吗?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>删除失败</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>NodeOSDForm</name>
    <message>
        <source>OSD设置</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>返回</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>RX列表</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>全选</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>显示OSD图标</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>NodeRebootForm</name>
    <message>
        <source>设备重启</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>返回</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>设备列表</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>全选</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>为重启设备,请选择好设备后，点击应用按钮</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>应用</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>NodeResetForm</name>
    <message>
        <source>恢复出厂设置</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>返回</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>设备列表</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>全选</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>请选择好设备后,点击应用按钮</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>应用</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>NodeSerialForm</name>
    <message>
        <source>串口参数设置</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>返回</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>RX列表</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>全选</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>串口</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>RS232</source>
        <translation>RS232</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>数据位</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>停止位</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>奇偶校验</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>无</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>奇校验</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>偶校验</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>应用</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>OutputWidget</name>
    <message>
        <source>创建屏组</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>大屏列表</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>名称</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>行和列</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>操作</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>编辑</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>绑定</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>删除</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>重命名</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>请输入名称</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>名称不能为空</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>确定删除吗?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Matrix</source>
        <translation>矩阵</translation>
    </message>
    <message>
        <source>管理矩阵</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>PageManager</name>
    <message>
        <source>正在检索节点</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Matrix</source>
        <translation>矩阵</translation>
    </message>
</context>
<context>
    <name>PageWidget</name>
    <message>
        <source>上一页</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>下一页</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>当前处于预布局模式，请先退出先</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>请选择的摄像头信号</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>选择的信号不是摄像头</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>大屏不存在</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>请选择的摄像头窗口</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>选择的窗口不是摄像头</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>该节点类型不支持底图</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>矩阵不支持字幕</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>该节点类型不支持字幕</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>矩阵不支持标注</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>该节点类型不支持标注</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>裁剪</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>信号不支持Kvm</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>请选择的窗口</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>PollOpsWidget</name>
    <message>
        <source>启动</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>停止</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>PreviewFrame</name>
    <message>
        <source>Frame</source>
        <translation>框架</translation>
    </message>
</context>
<context>
    <name>ProgressDialog</name>
    <message>
        <source>取消</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>Prompt</name>
    <message>
        <source>Image Files (*.png *.jpeg *.jpg)</source>
        <translation>图片文件 (*.png *.jpeg *.jpg)</translation>
    </message>
</context>
<context>
    <name>RXInfoWidget</name>
    <message>
        <source>序号</source>
        <translation type="unfinished" />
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
        <translation type="unfinished" />
    </message>
    <message>
        <source>主板信息</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>固件版本</source>
        <translation type="unfinished" />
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
        <translation type="unfinished" />
    </message>
    <message>
        <source>Matrix</source>
        <translation>矩阵</translation>
    </message>
</context>
<context>
    <name>ScenesLayout</name>
    <message>
        <source>确定</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>调用场景: </source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>Screen</name>
    <message>
        <source>信源分辨率不能为空</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>信源分辨率太小</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>替换失败，替换后单节点窗口信源大小须大于64</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>开窗数量超过上限</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>禁止叠加</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>窗口大小不能为空</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>超过开窗能力上限</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>窗口宽度不能为0,窗口非法！</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>未选择信号源！</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>无法叠加！</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>窗口大小不能是0!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>窗口不存在</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>窗口无法叠加，请先关闭其他窗口再进行双击放大!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>操作过快</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>设置成功</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>SerialCmdOnForm</name>
    <message>
        <source>开/关机指令</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>返回</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>RX列表</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>全选</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>类型</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>显示屏开机指令</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>显示屏关机指令</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>应用</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>开机命令不正确</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>SetSourceExtensionDlg</name>
    <message>
        <source>信号扩展屏设置</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>显示偏移位置(扩展屏)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>坐标X</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>坐标Y</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>退出</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>坐标X和坐标Y不能为空!</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>SettingLayout</name>
    <message>
        <source>屏组管理</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>高级设置</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>软件管理</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>重命名</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>新名称</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>名称不能为空</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>SourceCropFrame</name>
    <message>
        <source>信号源裁剪</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>上边</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>下边</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>左边</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>右边</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>应用</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>还原</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>所有参数必须是偶数</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>裁剪比例过大</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>SrcGroupListWidget</name>
    <message>
        <source>信号列表</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>更多...</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>程序已在运行，不能再次启动。</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>StateBanner</name>
    <message>
        <source>数据库正被其他程序占用，修改将在其释放后保存</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>数据库暂时无法写入，修改将稍后重试保存</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>SyncTcpJsonDataProcManager</name>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>有数据文件正在同步,是否立刻更新本机数据?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>更新数据成功，请重启程序!</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>SystemSettingForm</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>软件名称</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>软件版本</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>web地址</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字体默认大小:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>预览窗口数:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>间隔预览窗口数:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>实时预览窗口数:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>信源</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>窗口</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>场景</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>预览模式:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>否</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>是</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>跨Vlan多网卡模式:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>组播和广播</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>组播</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>广播</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>当前搜索模式: </source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>快速</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>预览</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>场景调用模式: </source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>隐藏</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>显示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>屏组节点边界: </source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>管理IP: </source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>下发数据</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>获取数据</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>一键配置</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>重置软件设置</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>保存</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>设置的管理IP不合法,请设置合法的IP,多个IP请用,隔开</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>保存成功</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>管理IP不存在!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>管理IP不合法!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>请确定管理IP是否正确？此操作将发送配置到管理节点?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>请确定管理IP是否正确？此操作将下载管理节点数据到本地?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>设置成功</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>保存失败</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>获取成功</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>数据版本一样</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>获取失败</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>此操作将删除该软件所有数据,确定要继续吗?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>删除成功, 请重启软件</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>TXInfoWidget</name>
    <message>
        <source>序号</source>
        <translation type="unfinished" />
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
        <translation type="unfinished" />
    </message>
    <message>
        <source>主板信息</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>固件版本</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>TXWidget</name>
    <message>
        <source>IP地址</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>设备名称</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>UIData</name>
    <message>
        <source>全屏</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>unknow-type</source>
        <translation>未知类型</translation>
    </message>
</context>
<context>
    <name>VirWall1</name>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>屏组数据错误，无法绑定!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>绑定失败</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>IP为空，解绑失败!</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>WallLayout</name>
    <message>
        <source>背景设置</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>导入</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>应用</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>清除</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>选择图片</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>WallOsdWidget</name>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字幕列表</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>编号</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>内容</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>删除</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>应用</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>隐藏</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字幕信息</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>OSD文字</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>宽</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>高</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>X坐标</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Y坐标</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Arail</source>
        <translation>Arail</translation>
    </message>
    <message>
        <source>楷体</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>行楷</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字体选择</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字体大小(px)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字体颜色</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>背景色</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>透明</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>从右到左</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>从左到右</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>移动速度</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>运动方向</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>添加</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>更新</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>清除</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>显示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>编号不能重复!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>编号不能为空!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>超出数量!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>编号不存在!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>设置背景颜色</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>设置字体颜色</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字幕x位置不正确</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字幕y位置不正确</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字幕宽度不正确</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字幕高度不正确</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字幕过长导致无法显示，请更改字幕显示位置或者显示大小！</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字幕不允许跨行，请更改字幕显示位置或者显示大小！</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>正在上传，请稍候</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>请先选中字幕先</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>选中的字幕不存在</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>字幕文件写入失败，文件不存在</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>WallTableLogoWidget</name>
    <message>
        <source>输出角标</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>角标信息</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>文字内容</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>WallVirScreen</name>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>该节点类型不支持底图</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>加载底图失败，文件不存在</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>加载底图失败，图片分辨率过大或者图片异常</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>背景图片不存在</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>文件不存在</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>设置成功</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>底图上传失败：%1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>清除成功</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MySwitchButton</name>
    <message>
        <source>on</source>
        <translation>开</translation>
    </message>
    <message>
        <source>off</source>
        <translation>关</translation>
    </message>
</context>
</TS>
