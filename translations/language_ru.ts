<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="zh_CN">
<context>
    <name>AddMatrixNodeDlg</name>
    <message>
        <source>查看节点</source>
        <translation>Узлы</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>IP地址</source>
        <translation>IP-адрес</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>输出分辨率</source>
        <translation>Разрешение выхода</translation>
    </message>
    <message>
        <source>矩阵名称: </source>
        <translation>Имя матрицы: </translation>
    </message>
    <message>
        <source>在线</source>
        <translation>В сети</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Не в сети</translation>
    </message>
</context>
<context>
    <name>AllGridSettingFrame</name>
    <message>
        <source>全屏</source>
        <translation>Во весь экран</translation>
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
        <translation>1 бол. слева, 2 справа</translation>
    </message>
    <message>
        <source>左2小右1大</source>
        <translation>2 слева, 1 бол. справа</translation>
    </message>
    <message>
        <source>上1大下2小</source>
        <translation>1 бол. сверху, 2 снизу</translation>
    </message>
    <message>
        <source>上2小下1大</source>
        <translation>2 сверху, 1 бол. снизу</translation>
    </message>
    <message>
        <source>左1大右3小</source>
        <translation>1 бол. слева, 3 справа</translation>
    </message>
    <message>
        <source>左3小右1大</source>
        <translation>3 слева, 1 бол. справа</translation>
    </message>
    <message>
        <source>上1大下3小</source>
        <translation>1 бол. сверху, 3 снизу</translation>
    </message>
    <message>
        <source>下1大上3小</source>
        <translation>3 сверху, 1 бол. снизу</translation>
    </message>
    <message>
        <source>所有布局分割模式</source>
        <translation>Все режимы деления</translation>
    </message>
    <message>
        <source>行</source>
        <translation>Строки</translation>
    </message>
    <message>
        <source>列</source>
        <translation>Столбцы</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Задать</translation>
    </message>
</context>
<context>
    <name>BindNodeDlg</name>
    <message>
        <source>绑定节点</source>
        <translation>Привязка узлов</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Очистить</translation>
    </message>
    <message>
        <source>取消绑定</source>
        <translation>Отвязать</translation>
    </message>
    <message>
        <source>是否取消该屏组的所有绑定的节点？</source>
        <translation>Отвязать все узлы этой стены?</translation>
    </message>
</context>
<context>
    <name>CanvasScreen</name>
    <message>
        <source>正在调用场景，请稍后再操作</source>
        <translation>Вызывается сцена. Повторите действие чуть позже.</translation>
    </message>
    <message>
        <source>正在读取窗口，请稍后再操作</source>
        <translation>Читаются сохранённые окна. Повторите действие чуть позже.</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
</context>
<context>
    <name>CanvasWindow</name>
    <message>
        <source>No signal</source>
        <translation>Нет сигнала</translation>
    </message>
    <message>
        <source>窗口ID:</source>
        <translation>ID окна:</translation>
    </message>
    <message>
        <source>输入源ID:</source>
        <translation>ID источника:</translation>
    </message>
    <message>
        <source>输入源IP:</source>
        <translation>IP источника:</translation>
    </message>
    <message>
        <source>窗口位置：</source>
        <translation>Положение окна: </translation>
    </message>
</context>
<context>
    <name>ConfigDlg</name>
    <message>
        <source>系统配置</source>
        <translation>Настройки системы</translation>
    </message>
</context>
<context>
    <name>CreatTextBmp</name>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>字体高度不能超过</source>
        <translation>Высота шрифта не более</translation>
    </message>
    <message>
        <source>字体高度超出实际高度</source>
        <translation>Высота шрифта больше высоты поля</translation>
    </message>
</context>
<context>
    <name>CreateScreenDlg</name>
    <message>
        <source>新建屏组</source>
        <translation>Новая стена</translation>
    </message>
    <message>
        <source>屏组ID</source>
        <translation>ID стены</translation>
    </message>
    <message>
        <source>屏组名称</source>
        <translation>Имя стены</translation>
    </message>
    <message>
        <source>行</source>
        <translation>Строки</translation>
    </message>
    <message>
        <source>列</source>
        <translation>Столбцы</translation>
    </message>
    <message>
        <source>单元屏分辨率</source>
        <translation>Разрешение экрана</translation>
    </message>
    <message>
        <source>主板信息</source>
        <translation>Плата</translation>
    </message>
    <message>
        <source>同步开启音视频</source>
        <translation>Звук и видео</translation>
    </message>
    <message>
        <source>只开视频</source>
        <translation>Только видео</translation>
    </message>
    <message>
        <source>音频模式</source>
        <translation>Режим звука</translation>
    </message>
    <message>
        <source>udp组播</source>
        <translation>UDP мультикаст</translation>
    </message>
    <message>
        <source>tcp</source>
        <translation>TCP</translation>
    </message>
    <message>
        <source>视频流协议</source>
        <translation>Протокол потока</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>数据出错</source>
        <translation>Ошибка данных</translation>
    </message>
    <message>
        <source>屏组</source>
        <translation>Стена</translation>
    </message>
    <message>
        <source>屏组已存在</source>
        <translation>Стена уже существует</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>Не удалось сохранить</translation>
    </message>
</context>
<context>
    <name>DataServer</name>
    <message>
        <source>Make dir failed: </source>
        <translation>Не удалось создать папку: </translation>
    </message>
    <message>
        <source>Open file failed: </source>
        <translation>Не удалось открыть файл: </translation>
    </message>
    <message>
        <source>Writing file failed: </source>
        <translation>Не удалось записать файл: </translation>
    </message>
    <message>
        <source>Malformed package: </source>
        <translation>Неверный пакет проекта: </translation>
    </message>
</context>
<context>
    <name>DatabasePreparing</name>
    <message>
        <source>正在准备数据库，请稍候……</source>
        <translation>Подготовка базы данных, подождите…</translation>
    </message>
</context>
<context>
    <name>DialogBGWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
</context>
<context>
    <name>EncodeSetFontDlg</name>
    <message>
        <source>微软雅黑</source>
        <translation>Майкрософт Яхэй</translation>
    </message>
    <message>
        <source>楷体</source>
        <translation>Кайти</translation>
    </message>
    <message>
        <source>仿宋</source>
        <translation>Фансун</translation>
    </message>
    <message>
        <source>行楷</source>
        <translation>Синкай</translation>
    </message>
    <message>
        <source>Courier New</source>
        <translation>Courier New</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>OSD设置</source>
        <translation>Настройки OSD</translation>
    </message>
    <message>
        <source>≤200</source>
        <translation>до 200</translation>
    </message>
    <message>
        <source>背景透明</source>
        <translation>Прозр. фон</translation>
    </message>
    <message>
        <source>背景不透明</source>
        <translation>Непрозр. фон</translation>
    </message>
    <message>
        <source>OSD文字</source>
        <translation>Текст OSD</translation>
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
        <translation>Шрифт</translation>
    </message>
    <message>
        <source>字体宽</source>
        <translation>Ширина</translation>
    </message>
    <message>
        <source>字体高</source>
        <translation>Высота</translation>
    </message>
    <message>
        <source>字体颜色</source>
        <translation>Цвет текста</translation>
    </message>
    <message>
        <source>背景色</source>
        <translation>Фон</translation>
    </message>
    <message>
        <source>背景透明状态</source>
        <translation>Прозрачность фона</translation>
    </message>
    <message>
        <source>开  启</source>
        <translation>Включить</translation>
    </message>
    <message>
        <source>关  闭</source>
        <translation>Выключить</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Показать</translation>
    </message>
    <message>
        <source>隐藏</source>
        <translation>Скрыть</translation>
    </message>
    <message>
        <source>退  出</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>OSD起始坐标或字体宽高不对或文字内容是空的！</source>
        <translation>Неверная позиция OSD или размер шрифта, либо текст пуст!</translation>
    </message>
    <message>
        <source>字幕过长导致无法显示，请字体大小或者文字个数更改！</source>
        <translation>Титр слишком длинный; измените размер шрифта или текст!</translation>
    </message>
    <message>
        <source>字幕显示位置出错，请更改字幕显示位置！</source>
        <translation>Титр не помещается в этой позиции; измените позицию!</translation>
    </message>
    <message>
        <source>设置前景色</source>
        <translation>Цвет текста</translation>
    </message>
    <message>
        <source>设置背景色</source>
        <translation>Цвет фона</translation>
    </message>
    <message>
        <source>不透明</source>
        <translation>Непрозрачный</translation>
    </message>
    <message>
        <source>透明</source>
        <translation>Прозрачный</translation>
    </message>
</context>
<context>
    <name>GenMatrixWallDlg</name>
    <message>
        <source>管理矩阵</source>
        <translation>Матрицы</translation>
    </message>
    <message>
        <source>删除矩阵</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>绑定节点</source>
        <translation>Привязка узлов</translation>
    </message>
    <message>
        <source>底图</source>
        <translation>Фон</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>显示行</source>
        <translation>Строки</translation>
    </message>
    <message>
        <source>显示列</source>
        <translation>Столбцы</translation>
    </message>
    <message>
        <source>同步开启音视频</source>
        <translation>Звук и видео</translation>
    </message>
    <message>
        <source>只开视频</source>
        <translation>Только видео</translation>
    </message>
    <message>
        <source>音视频模式</source>
        <translation>Режим звука и видео</translation>
    </message>
    <message>
        <source>udp组播</source>
        <translation>UDP мультикаст</translation>
    </message>
    <message>
        <source>tcp</source>
        <translation>TCP</translation>
    </message>
    <message>
        <source>自动协议</source>
        <translation>Авто</translation>
    </message>
    <message>
        <source>视频流模式</source>
        <translation>Режим потока</translation>
    </message>
    <message>
        <source>新建矩阵</source>
        <translation>Новая матрица</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>名字长度过长!</source>
        <translation>Слишком длинное имя!</translation>
    </message>
    <message>
        <source>名字为空!</source>
        <translation>Имя не задано!</translation>
    </message>
    <message>
        <source>矩阵显示行列不能为0!</source>
        <translation>Строки и столбцы не могут быть 0!</translation>
    </message>
    <message>
        <source>矩阵显示行列大于3!</source>
        <translation>Строк и столбцов больше 3!</translation>
    </message>
    <message>
        <source>矩阵ID超出范围(0-255)!</source>
        <translation>ID матрицы вне диапазона (0-255)!</translation>
    </message>
    <message>
        <source>矩阵ID或名字和已存在的矩阵有冲突！</source>
        <translation>ID или имя матрицы уже заняты!</translation>
    </message>
    <message>
        <source>矩阵保存失败!</source>
        <translation>Не удалось сохранить матрицу!</translation>
    </message>
    <message>
        <source>场所</source>
        <translation>Место</translation>
    </message>
    <message>
        <source>确定删除吗?</source>
        <translation>Удалить?</translation>
    </message>
    <message>
        <source>矩阵删除失败!</source>
        <translation>Не удалось удалить матрицу!</translation>
    </message>
    <message>
        <source>默认矩阵不能删除!</source>
        <translation>Матрицу по умолчанию удалить нельзя!</translation>
    </message>
</context>
<context>
    <name>LogoForm</name>
    <message>
        <source>设置logo</source>
        <translation>Логотип</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>请使用分辨率为320x90的png,jpg,jpeg图片</source>
        <translation>Используйте изображение png, jpg, jpeg 320x90</translation>
    </message>
    <message>
        <source>选择图片</source>
        <translation>Выбор изображения</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Применить</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>加载底图失败，图片分辨率过大或者图片异常</source>
        <translation>Не удалось загрузить фон: изображение слишком большое или повреждено</translation>
    </message>
</context>
<context>
    <name>Matrix</name>
    <message>
        <source>上一页</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>下一页</source>
        <translation>Вперёд</translation>
    </message>
    <message>
        <source>矩阵节点不存在，请绑定矩阵节点</source>
        <translation>Нет выходов матрицы; привяжите выходы</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>操作过快</source>
        <translation>Слишком быстро</translation>
    </message>
    <message>
        <source>设置成功</source>
        <translation>Установлено</translation>
    </message>
</context>
<context>
    <name>MatrixBackgroundDlg</name>
    <message>
        <source>底图设置</source>
        <translation>Фон</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Добавить</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Импорт</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Применить</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Очистить</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>IP地址</source>
        <translation>IP-адрес</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>输出分辨率</source>
        <translation>Разрешение выхода</translation>
    </message>
    <message>
        <source>在线</source>
        <translation>В сети</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Не в сети</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>选择图片</source>
        <translation>Выбор изображения</translation>
    </message>
    <message>
        <source>加载底图失败，文件不存在</source>
        <translation>Не удалось загрузить фон: файл не найден</translation>
    </message>
    <message>
        <source>加载底图失败，图片分辨率过大或者图片异常</source>
        <translation>Не удалось загрузить фон: изображение слишком большое или повреждено</translation>
    </message>
    <message>
        <source>背景图片不存在</source>
        <translation>Нет фонового изображения</translation>
    </message>
    <message>
        <source>底图上传失败：%1</source>
        <translation>Ошибка загрузки фона: %1</translation>
    </message>
    <message>
        <source>清除成功</source>
        <translation>Очищено</translation>
    </message>
</context>
<context>
    <name>MatrixScreen</name>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>开窗数量超过上限</source>
        <translation>Слишком много открытых окон</translation>
    </message>
    <message>
        <source>禁止叠加</source>
        <translation>Наложение окон запрещено</translation>
    </message>
    <message>
        <source>超过开窗能力上限</source>
        <translation>Превышена возможность открытия окон</translation>
    </message>
    <message>
        <source>未选择信号源！</source>
        <translation>Источник не выбран!</translation>
    </message>
</context>
<context>
    <name>MatrixUnitWindow</name>
    <message>
        <source>No signal</source>
        <translation>Нет сигнала</translation>
    </message>
</context>
<context>
    <name>MoreSettingForm</name>
    <message>
        <source>设置显示开关机指令</source>
        <translation>Команды питания дисплея</translation>
    </message>
    <message>
        <source>设置RS232通信参数</source>
        <translation>Параметры RS232</translation>
    </message>
    <message>
        <source>OSD设置</source>
        <translation>Настройки OSD</translation>
    </message>
    <message>
        <source>重启设备</source>
        <translation>Перезагрузка устройств</translation>
    </message>
    <message>
        <source>设备重置</source>
        <translation>Сброс устройств</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>此操作将删除该软件所有数据,确定要继续吗?</source>
        <translation>Все данные программы будут удалены. Продолжить?</translation>
    </message>
    <message>
        <source>删除成功, 请重启软件</source>
        <translation>Удалено. Перезапустите программу</translation>
    </message>
</context>
<context>
    <name>MyInputDlg</name>
    <message>
        <source>Dialog</source>
        <translation>Диалог</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Переименовать</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>MyLoading</name>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>NetWorkDevSelWidget</name>
    <message>
        <source>选择本地通信网卡：</source>
        <translation>Сетевая карта:</translation>
    </message>
</context>
<context>
    <name>NewPlanFrame</name>
    <message>
        <source>所有场景</source>
        <translation>Все сцены</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>Номер</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>轮询场景</source>
        <translation>Шаги плана</translation>
    </message>
    <message>
        <source>场景时间(s)</source>
        <translation>Время (с)</translation>
    </message>
    <message>
        <source>添加&gt;&gt;</source>
        <translation>Добав.&gt;&gt;</translation>
    </message>
    <message>
        <source>&lt;&lt;删除</source>
        <translation>&lt;&lt;Убрать</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>轮询列表</source>
        <translation>Планы</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Действия</translation>
    </message>
    <message>
        <source>选中轮询场景</source>
        <translation>Шаги плана</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Применить</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>轮询_</source>
        <translation>План_</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>输入不能为空！</source>
        <translation>Введите значение!</translation>
    </message>
    <message>
        <source>输入内容不合法！</source>
        <translation>Недопустимый ввод!</translation>
    </message>
    <message>
        <source>时间不能小于</source>
        <translation>Время не меньше </translation>
    </message>
    <message>
        <source>时间不能大于</source>
        <translation>Время не больше </translation>
    </message>
    <message>
        <source>轮询超出数量!</source>
        <translation>Слишком много планов!</translation>
    </message>
    <message>
        <source>轮询编号不能为空!</source>
        <translation>Введите номер плана!</translation>
    </message>
    <message>
        <source>轮询名称不能为空!</source>
        <translation>Введите имя плана!</translation>
    </message>
    <message>
        <source>轮询编号不能重复!</source>
        <translation>Номер плана уже занят!</translation>
    </message>
    <message>
        <source>轮询名称不能重复!</source>
        <translation>Имя плана уже занято!</translation>
    </message>
    <message>
        <source>未添加任何场景，无效添加。</source>
        <translation>Сцены не добавлены: ничего не сохранено.</translation>
    </message>
    <message>
        <source>轮询场景不能超过100个!</source>
        <translation>В плане не больше 100 шагов!</translation>
    </message>
</context>
<context>
    <name>NewSceneFrame</name>
    <message>
        <source>编号</source>
        <translation>Номер</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>音频</source>
        <translation>Звук</translation>
    </message>
    <message>
        <source>场景列表</source>
        <translation>Сцены</translation>
    </message>
    <message>
        <source>读取中…</source>
        <translation>Чтение…</translation>
    </message>
    <message>
        <source>正在读取场景列表，请稍后再操作</source>
        <translation>Список сцен читается, повторите чуть позже</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Применить</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>场景_</source>
        <translation>Сцена_</translation>
    </message>
    <message>
        <source>场景编号不能重复!</source>
        <translation>Номер сцены уже занят!</translation>
    </message>
    <message>
        <source>场景名称不能重复!</source>
        <translation>Имя сцены уже занято!</translation>
    </message>
    <message>
        <source>场景编号不能为空!</source>
        <translation>Введите номер сцены!</translation>
    </message>
    <message>
        <source>场景名称不能为空!</source>
        <translation>Введите имя сцены!</translation>
    </message>
    <message>
        <source>场景存在轮询中,先删除轮询再删除场景!</source>
        <translation>Сцена входит в план: сначала удалите план!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>场景保存失败!</source>
        <translation>Сцена не сохранена!</translation>
    </message>
    <message>
        <source>场景删除失败!</source>
        <translation>Сцена не удалена!</translation>
    </message>
    <message>
        <source>确定要将所有场景应用下发到节点吗？</source>
        <translation>Отправить все сцены на узлы?</translation>
    </message>
    <message>
        <source>修改不成功：场景名称重复！</source>
        <translation>Не переименовано: имя сцены уже занято!</translation>
    </message>
    <message>
        <source>场景名称过长，是否需要自动截取到合适的长度保存呢？</source>
        <translation>Имя сцены слишком длинное. Сократить и сохранить?</translation>
    </message>
</context>
<context>
    <name>NodeListWidget</name>
    <message>
        <source>刷新</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>Номер</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Действия</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Правка</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Вверх</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Вниз</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Переименовать</translation>
    </message>
    <message>
        <source>请输入名称</source>
        <translation>Введите имя</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>名称不能为空</source>
        <translation>Имя не может быть пустым</translation>
    </message>
    <message>
        <source>确定删除吗?</source>
        <translation>Удалить?</translation>
    </message>
    <message>
        <source>删除失败</source>
        <translation>Не удалено</translation>
    </message>
</context>
<context>
    <name>NodeOSDForm</name>
    <message>
        <source>OSD设置</source>
        <translation>Настройки OSD</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>RX列表</source>
        <translation>Список RX</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>显示OSD图标</source>
        <translation>Значок OSD</translation>
    </message>
</context>
<context>
    <name>NodeRebootForm</name>
    <message>
        <source>设备重启</source>
        <translation>Перезагрузка</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>设备列表</source>
        <translation>Устройства</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>为重启设备,请选择好设备后，点击应用按钮</source>
        <translation>Для перезагрузки выберите устройства и нажмите «Применить»</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Применить</translation>
    </message>
</context>
<context>
    <name>NodeResetForm</name>
    <message>
        <source>恢复出厂设置</source>
        <translation>Заводские настройки</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>设备列表</source>
        <translation>Устройства</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>请选择好设备后,点击应用按钮</source>
        <translation>Выберите устройства и нажмите «Применить»</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Применить</translation>
    </message>
</context>
<context>
    <name>NodeSerialForm</name>
    <message>
        <source>串口参数设置</source>
        <translation>Параметры порта</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>RX列表</source>
        <translation>Список RX</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Порт</translation>
    </message>
    <message>
        <source>RS232</source>
        <translation>RS232</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Скорость</translation>
    </message>
    <message>
        <source>数据位</source>
        <translation>Биты данных</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Стоп-биты</translation>
    </message>
    <message>
        <source>奇偶校验</source>
        <translation>Чётность</translation>
    </message>
    <message>
        <source>无</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>奇校验</source>
        <translation>Нечёт.</translation>
    </message>
    <message>
        <source>偶校验</source>
        <translation>Чёт.</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Применить</translation>
    </message>
</context>
<context>
    <name>OutputWidget</name>
    <message>
        <source>创建屏组</source>
        <translation>Создать стену</translation>
    </message>
    <message>
        <source>大屏列表</source>
        <translation>Список стен</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>行和列</source>
        <translation>Строки x столбцы</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Действия</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Правка</translation>
    </message>
    <message>
        <source>绑定</source>
        <translation>Привязать</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Переименовать</translation>
    </message>
    <message>
        <source>请输入名称</source>
        <translation>Введите имя</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>名称不能为空</source>
        <translation>Имя не может быть пустым</translation>
    </message>
    <message>
        <source>确定删除吗?</source>
        <translation>Удалить?</translation>
    </message>
    <message>
        <source>Matrix</source>
        <translation>Матрица</translation>
    </message>
    <message>
        <source>管理矩阵</source>
        <translation>Матрицы</translation>
    </message>
</context>
<context>
    <name>PageManager</name>
    <message>
        <source>正在检索节点</source>
        <translation>Поиск узлов</translation>
    </message>
    <message>
        <source>Matrix</source>
        <translation>Матрица</translation>
    </message>
</context>
<context>
    <name>PageWidget</name>
    <message>
        <source>上一页</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>下一页</source>
        <translation>Вперёд</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>当前处于预布局模式，请先退出先</source>
        <translation>Включён режим предварительной раскладки. Сначала выйдите из него.</translation>
    </message>
    <message>
        <source>该节点类型不支持底图</source>
        <translation>Этот тип узла не поддерживает фон</translation>
    </message>
    <message>
        <source>矩阵不支持字幕</source>
        <translation>Матрицы не поддерживают субтитры</translation>
    </message>
    <message>
        <source>该节点类型不支持字幕</source>
        <translation>Этот тип узла не поддерживает субтитры</translation>
    </message>
    <message>
        <source>矩阵不支持标注</source>
        <translation>Матрицы не поддерживают логотипы</translation>
    </message>
    <message>
        <source>该节点类型不支持标注</source>
        <translation>Этот тип узла не поддерживает логотипы</translation>
    </message>
    <message>
        <source>大屏不存在</source>
        <translation>Видеостена не существует</translation>
    </message>
    <message>
        <source>请选择的窗口</source>
        <translation>Выберите окно</translation>
    </message>
    <message>
        <source>信号不支持Kvm</source>
        <translation>Этот источник не поддерживает KVM</translation>
    </message>
    <message>
        <source>请选择的摄像头信号</source>
        <translation>Выберите источник-камеру</translation>
    </message>
    <message>
        <source>选择的信号不是摄像头</source>
        <translation>Выбранный источник не является камерой</translation>
    </message>
    <message>
        <source>请选择的摄像头窗口</source>
        <translation>Выберите окно камеры</translation>
    </message>
    <message>
        <source>选择的窗口不是摄像头</source>
        <translation>Выбранное окно не является камерой</translation>
    </message>
    <message>
        <source>裁剪</source>
        <translation>Обрезка</translation>
    </message>
</context>
<context>
    <name>PollOpsWidget</name>
    <message>
        <source>启动</source>
        <translation>Пуск</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Стоп</translation>
    </message>
</context>
<context>
    <name>PreviewFrame</name>
    <message>
        <source>Frame</source>
        <translation>Рамка</translation>
    </message>
</context>
<context>
    <name>ProgressDialog</name>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>Prompt</name>
    <message>
        <source>Image Files (*.png *.jpeg *.jpg)</source>
        <translation>Изображения (*.png *.jpeg *.jpg)</translation>
    </message>
</context>
<context>
    <name>RXInfoWidget</name>
    <message>
        <source>序号</source>
        <translation>Номер</translation>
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
        <translation>Имя</translation>
    </message>
    <message>
        <source>主板信息</source>
        <translation>Плата</translation>
    </message>
    <message>
        <source>固件版本</source>
        <translation>Прошивка</translation>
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
        <translation>Имя</translation>
    </message>
    <message>
        <source>Matrix</source>
        <translation>Матрица</translation>
    </message>
</context>
<context>
    <name>ScenesLayout</name>
    <message>
        <source>确定</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>调用场景: </source>
        <translation>Вызов сцены: </translation>
    </message>
</context>
<context>
    <name>Screen</name>
    <message>
        <source>信源分辨率不能为空</source>
        <translation>Разрешение источника не может быть пустым</translation>
    </message>
    <message>
        <source>信源分辨率太小</source>
        <translation>Разрешение источника слишком мало</translation>
    </message>
    <message>
        <source>替换失败，替换后单节点窗口信源大小须大于64</source>
        <translation>Замена не удалась: после замены размер источника в окне одного узла должен быть больше 64</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>开窗数量超过上限</source>
        <translation>Слишком много открытых окон</translation>
    </message>
    <message>
        <source>禁止叠加</source>
        <translation>Наложение окон запрещено</translation>
    </message>
    <message>
        <source>窗口大小不能为空</source>
        <translation>Размер окна не может быть пустым</translation>
    </message>
    <message>
        <source>超过开窗能力上限</source>
        <translation>Превышена возможность открытия окон</translation>
    </message>
    <message>
        <source>窗口宽度不能为0,窗口非法！</source>
        <translation>Ширина окна не может быть 0: недопустимое окно!</translation>
    </message>
    <message>
        <source>未选择信号源！</source>
        <translation>Источник не выбран!</translation>
    </message>
    <message>
        <source>无法叠加！</source>
        <translation>Окна не могут перекрываться!</translation>
    </message>
    <message>
        <source>窗口大小不能是0!</source>
        <translation>Размер окна не может быть 0!</translation>
    </message>
    <message>
        <source>窗口不存在</source>
        <translation>Окно не существует</translation>
    </message>
    <message>
        <source>窗口无法叠加，请先关闭其他窗口再进行双击放大!</source>
        <translation>Окна не могут перекрываться. Закройте другие окна перед увеличением двойным щелчком!</translation>
    </message>
    <message>
        <source>操作过快</source>
        <translation>Слишком быстро</translation>
    </message>
    <message>
        <source>设置成功</source>
        <translation>Установлено</translation>
    </message>
</context>
<context>
    <name>SerialCmdOnForm</name>
    <message>
        <source>开/关机指令</source>
        <translation>Команды питания</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>RX列表</source>
        <translation>Список RX</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Тип</translation>
    </message>
    <message>
        <source>显示屏开机指令</source>
        <translation>Команда включения</translation>
    </message>
    <message>
        <source>显示屏关机指令</source>
        <translation>Команда выключения</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Применить</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>开机命令不正确</source>
        <translation>Неверная команда включения</translation>
    </message>
</context>
<context>
    <name>SetSourceExtensionDlg</name>
    <message>
        <source>信号扩展屏设置</source>
        <translation>Экран расширения источника</translation>
    </message>
    <message>
        <source>显示偏移位置(扩展屏)</source>
        <translation>Смещение (экран расширения)</translation>
    </message>
    <message>
        <source>坐标X</source>
        <translation>Координата X</translation>
    </message>
    <message>
        <source>坐标Y</source>
        <translation>Координата Y</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>坐标X和坐标Y不能为空!</source>
        <translation>Координаты X и Y не могут быть пустыми!</translation>
    </message>
</context>
<context>
    <name>SettingLayout</name>
    <message>
        <source>屏组管理</source>
        <translation>Стены</translation>
    </message>
    <message>
        <source>高级设置</source>
        <translation>Дополнительно</translation>
    </message>
    <message>
        <source>软件管理</source>
        <translation>ПО</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Переименовать</translation>
    </message>
    <message>
        <source>新名称</source>
        <translation>Новое имя</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>名称不能为空</source>
        <translation>Имя не может быть пустым</translation>
    </message>
</context>
<context>
    <name>SourceCropFrame</name>
    <message>
        <source>信号源裁剪</source>
        <translation>Обрезка источника</translation>
    </message>
    <message>
        <source>上边</source>
        <translation>Сверху</translation>
    </message>
    <message>
        <source>下边</source>
        <translation>Снизу</translation>
    </message>
    <message>
        <source>左边</source>
        <translation>Слева</translation>
    </message>
    <message>
        <source>右边</source>
        <translation>Справа</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Применить</translation>
    </message>
    <message>
        <source>还原</source>
        <translation>Сброс</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>所有参数必须是偶数</source>
        <translation>Все значения должны быть чётными</translation>
    </message>
    <message>
        <source>裁剪比例过大</source>
        <translation>Слишком сильная обрезка</translation>
    </message>
</context>
<context>
    <name>SrcGroupListWidget</name>
    <message>
        <source>信号列表</source>
        <translation>Список источников</translation>
    </message>
    <message>
        <source>更多...</source>
        <translation>Ещё...</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>程序已在运行，不能再次启动。</source>
        <translation>Программа уже запущена; запустить её второй раз нельзя.</translation>
    </message>
</context>
<context>
    <name>StateBanner</name>
    <message>
        <source>数据库正被其他程序占用，修改将在其释放后保存</source>
        <translation>База данных занята другой программой; изменения будут сохранены после её освобождения.</translation>
    </message>
    <message>
        <source>数据库暂时无法写入，修改将稍后重试保存</source>
        <translation>Запись в базу данных сейчас невозможна; сохранение изменений будет повторено.</translation>
    </message>
</context>
<context>
    <name>SyncTcpJsonDataProcManager</name>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>有数据文件正在同步,是否立刻更新本机数据?</source>
        <translation>Идёт синхронизация файла данных. Обновить данные этого компьютера сейчас?</translation>
    </message>
    <message>
        <source>更新数据成功，请重启程序!</source>
        <translation>Данные обновлены. Перезапустите программу!</translation>
    </message>
</context>
<context>
    <name>SystemSettingForm</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation>Настройки системы</translation>
    </message>
    <message>
        <source>软件名称</source>
        <translation>Название ПО</translation>
    </message>
    <message>
        <source>软件版本</source>
        <translation>Версия ПО</translation>
    </message>
    <message>
        <source>web地址</source>
        <translation>Веб-адрес</translation>
    </message>
    <message>
        <source>字体默认大小:</source>
        <translation>Размер шрифта:</translation>
    </message>
    <message>
        <source>预览窗口数:</source>
        <translation>Окон просмотра:</translation>
    </message>
    <message>
        <source>间隔预览窗口数:</source>
        <translation>Окон с интервалом:</translation>
    </message>
    <message>
        <source>实时预览窗口数:</source>
        <translation>Окон в реальном времени:</translation>
    </message>
    <message>
        <source>信源</source>
        <translation>Источник</translation>
    </message>
    <message>
        <source>窗口</source>
        <translation>Окно</translation>
    </message>
    <message>
        <source>场景</source>
        <translation>Сцена</translation>
    </message>
    <message>
        <source>预览模式:</source>
        <translation>Режим просмотра:</translation>
    </message>
    <message>
        <source>否</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Да</translation>
    </message>
    <message>
        <source>跨Vlan多网卡模式:</source>
        <translation>Режим нескольких сетевых карт VLAN:</translation>
    </message>
    <message>
        <source>组播和广播</source>
        <translation>Мультикаст и широковещание</translation>
    </message>
    <message>
        <source>组播</source>
        <translation>Мультикаст</translation>
    </message>
    <message>
        <source>广播</source>
        <translation>Широковещание</translation>
    </message>
    <message>
        <source>当前搜索模式: </source>
        <translation>Режим поиска: </translation>
    </message>
    <message>
        <source>快速</source>
        <translation>Быстрый</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Просмотр</translation>
    </message>
    <message>
        <source>场景调用模式: </source>
        <translation>Режим вызова сцены: </translation>
    </message>
    <message>
        <source>隐藏</source>
        <translation>Скрыть</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Показать</translation>
    </message>
    <message>
        <source>屏组节点边界: </source>
        <translation>Границы узлов стены: </translation>
    </message>
    <message>
        <source>管理IP: </source>
        <translation>IP управления: </translation>
    </message>
    <message>
        <source>下发数据</source>
        <translation>Отправить</translation>
    </message>
    <message>
        <source>获取数据</source>
        <translation>Получить</translation>
    </message>
    <message>
        <source>一键配置</source>
        <translation>Настроить всё</translation>
    </message>
    <message>
        <source>重置软件设置</source>
        <translation>Сброс ПО</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>设置的管理IP不合法,请设置合法的IP,多个IP请用,隔开</source>
        <translation>Неверный IP управления. Введите верные IP через ","</translation>
    </message>
    <message>
        <source>保存成功</source>
        <translation>Сохранено</translation>
    </message>
    <message>
        <source>管理IP不存在!</source>
        <translation>Нет IP управления!</translation>
    </message>
    <message>
        <source>管理IP不合法!</source>
        <translation>Неверный IP управления!</translation>
    </message>
    <message>
        <source>请确定管理IP是否正确？此操作将发送配置到管理节点?</source>
        <translation>IP управления верен? Конфигурация будет отправлена на узел управления.</translation>
    </message>
    <message>
        <source>请确定管理IP是否正确？此操作将下载管理节点数据到本地?</source>
        <translation>IP управления верен? Данные узла управления будут загружены на этот ПК.</translation>
    </message>
    <message>
        <source>设置成功</source>
        <translation>Установлено</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>Не удалось сохранить</translation>
    </message>
    <message>
        <source>获取成功</source>
        <translation>Получено</translation>
    </message>
    <message>
        <source>数据版本一样</source>
        <translation>Версия данных та же</translation>
    </message>
    <message>
        <source>获取失败</source>
        <translation>Ошибка получения</translation>
    </message>
    <message>
        <source>此操作将删除该软件所有数据,确定要继续吗?</source>
        <translation>Все данные программы будут удалены. Продолжить?</translation>
    </message>
    <message>
        <source>删除成功, 请重启软件</source>
        <translation>Удалено. Перезапустите программу</translation>
    </message>
</context>
<context>
    <name>TXInfoWidget</name>
    <message>
        <source>序号</source>
        <translation>Номер</translation>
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
        <translation>Имя</translation>
    </message>
    <message>
        <source>主板信息</source>
        <translation>Плата</translation>
    </message>
    <message>
        <source>固件版本</source>
        <translation>Прошивка</translation>
    </message>
</context>
<context>
    <name>TXWidget</name>
    <message>
        <source>IP地址</source>
        <translation>IP-адрес</translation>
    </message>
    <message>
        <source>设备名称</source>
        <translation>Имя устройства</translation>
    </message>
</context>
<context>
    <name>UIData</name>
    <message>
        <source>全屏</source>
        <translation>Во весь экран</translation>
    </message>
    <message>
        <source>unknow-type</source>
        <translation>Неизвестный тип</translation>
    </message>
</context>
<context>
    <name>VirWall1</name>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>屏组数据错误，无法绑定!</source>
        <translation>Ошибка данных стены, привязка невозможна!</translation>
    </message>
    <message>
        <source>绑定失败</source>
        <translation>Не удалось привязать</translation>
    </message>
    <message>
        <source>IP为空，解绑失败!</source>
        <translation>IP пуст, отвязка не удалась!</translation>
    </message>
</context>
<context>
    <name>WallLayout</name>
    <message>
        <source>背景设置</source>
        <translation>Фон</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Импорт</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Применить</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Очистить</translation>
    </message>
    <message>
        <source>选择图片</source>
        <translation>Выбор изображения</translation>
    </message>
</context>
<context>
    <name>WallOsdWidget</name>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>字幕列表</source>
        <translation>Список титров</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>Номер</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Текст</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Применить</translation>
    </message>
    <message>
        <source>隐藏</source>
        <translation>Скрыть</translation>
    </message>
    <message>
        <source>字幕信息</source>
        <translation>Титр</translation>
    </message>
    <message>
        <source>OSD文字</source>
        <translation>Текст OSD</translation>
    </message>
    <message>
        <source>宽</source>
        <translation>Ш</translation>
    </message>
    <message>
        <source>高</source>
        <translation>В</translation>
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
        <translation>Кайти</translation>
    </message>
    <message>
        <source>行楷</source>
        <translation>Синкай</translation>
    </message>
    <message>
        <source>字体选择</source>
        <translation>Шрифт</translation>
    </message>
    <message>
        <source>字体大小(px)</source>
        <translation>Размер (px)</translation>
    </message>
    <message>
        <source>字体颜色</source>
        <translation>Цвет текста</translation>
    </message>
    <message>
        <source>背景色</source>
        <translation>Фон</translation>
    </message>
    <message>
        <source>透明</source>
        <translation>Прозрачный</translation>
    </message>
    <message>
        <source>从右到左</source>
        <translation>Справа налево</translation>
    </message>
    <message>
        <source>从左到右</source>
        <translation>Слева направо</translation>
    </message>
    <message>
        <source>移动速度</source>
        <translation>Скорость</translation>
    </message>
    <message>
        <source>运动方向</source>
        <translation>Направление</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Добавить</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Очистить</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Показать</translation>
    </message>
    <message>
        <source>编号不能重复!</source>
        <translation>Номер уже занят!</translation>
    </message>
    <message>
        <source>编号不能为空!</source>
        <translation>Введите номер!</translation>
    </message>
    <message>
        <source>超出数量!</source>
        <translation>Слишком много!</translation>
    </message>
    <message>
        <source>编号不存在!</source>
        <translation>Такого номера нет!</translation>
    </message>
    <message>
        <source>设置背景颜色</source>
        <translation>Цвет фона</translation>
    </message>
    <message>
        <source>设置字体颜色</source>
        <translation>Цвет текста</translation>
    </message>
    <message>
        <source>字幕x位置不正确</source>
        <translation>Неверная позиция x титра</translation>
    </message>
    <message>
        <source>字幕y位置不正确</source>
        <translation>Неверная позиция y титра</translation>
    </message>
    <message>
        <source>字幕宽度不正确</source>
        <translation>Неверная ширина титра</translation>
    </message>
    <message>
        <source>字幕高度不正确</source>
        <translation>Неверная высота титра</translation>
    </message>
    <message>
        <source>字幕过长导致无法显示，请更改字幕显示位置或者显示大小！</source>
        <translation>Титр слишком длинный: измените его положение или размер!</translation>
    </message>
    <message>
        <source>字幕不允许跨行，请更改字幕显示位置或者显示大小！</source>
        <translation>Титр не может пересекать ряды экранов: измените его положение или размер!</translation>
    </message>
    <message>
        <source>正在上传，请稍候</source>
        <translation>Идёт загрузка, подождите</translation>
    </message>
    <message>
        <source>请先选中字幕先</source>
        <translation>Сначала выберите титр</translation>
    </message>
    <message>
        <source>选中的字幕不存在</source>
        <translation>Выбранный титр не существует</translation>
    </message>
    <message>
        <source>字幕文件写入失败，文件不存在</source>
        <translation>Не удалось записать файл титра</translation>
    </message>
</context>
<context>
    <name>WallTableLogoWidget</name>
    <message>
        <source>输出角标</source>
        <translation>Угловые метки</translation>
    </message>
    <message>
        <source>角标信息</source>
        <translation>Угловая метка</translation>
    </message>
    <message>
        <source>文字内容</source>
        <translation>Текст</translation>
    </message>
</context>
<context>
    <name>WallVirScreen</name>
    <message>
        <source>提示</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>该节点类型不支持底图</source>
        <translation>Этот тип узла не поддерживает фон</translation>
    </message>
    <message>
        <source>加载底图失败，文件不存在</source>
        <translation>Не удалось загрузить фон: файл не найден</translation>
    </message>
    <message>
        <source>加载底图失败，图片分辨率过大或者图片异常</source>
        <translation>Не удалось загрузить фон: изображение слишком большое или повреждено</translation>
    </message>
    <message>
        <source>背景图片不存在</source>
        <translation>Нет фонового изображения</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>Файл не найден</translation>
    </message>
    <message>
        <source>设置成功</source>
        <translation>Установлено</translation>
    </message>
    <message>
        <source>底图上传失败：%1</source>
        <translation>Ошибка загрузки фона: %1</translation>
    </message>
    <message>
        <source>清除成功</source>
        <translation>Очищено</translation>
    </message>
</context>
<context>
    <name>MySwitchButton</name>
    <message>
        <source>on</source>
        <translation>вкл</translation>
    </message>
    <message>
        <source>off</source>
        <translation>выкл</translation>
    </message>
</context>
</TS>
