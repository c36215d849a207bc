<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>AllGridSettingFrame</name>
    <message>
        <source>分屏模式</source>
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
    <name>NewPlanFrame</name>
    <message>
        <source>预案</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>NewSceneFrame</name>
    <message>
        <source>保存场景</source>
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
    <name>ScenePreviewFrame</name>
    <message>
        <source>场景预览</source>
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
        <source>设置</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>屏组管理</source>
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
</context>
<context>
    <name>StandInFrame</name>
    <message>
        <source>关闭</source>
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
    <name>WallLayoutFrame</name>
    <message>
        <source>背景图</source>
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
</TS>
