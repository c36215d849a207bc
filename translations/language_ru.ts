<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="zh_CN">
<context>
    <name>AllGridSettingFrame</name>
    <message>
        <source>分屏模式</source>
        <translation>Режимы деления</translation>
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
    <name>DialogBGWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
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
    <name>NewPlanFrame</name>
    <message>
        <source>预案</source>
        <translation>Планы</translation>
    </message>
</context>
<context>
    <name>NewSceneFrame</name>
    <message>
        <source>保存场景</source>
        <translation>Сохранить сцену</translation>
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
    <name>ScenePreviewFrame</name>
    <message>
        <source>场景预览</source>
        <translation>Просмотр сцены</translation>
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
        <source>设置</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>屏组管理</source>
        <translation>Стены</translation>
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
</context>
<context>
    <name>StandInFrame</name>
    <message>
        <source>关闭</source>
        <translation>Закрыть</translation>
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
    <name>WallLayoutFrame</name>
    <message>
        <source>背景图</source>
        <translation>Фон</translation>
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
</TS>
