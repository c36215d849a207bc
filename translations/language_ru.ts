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
    <name>NewWallOsdFrame</name>
    <message>
        <source>字幕</source>
        <translation>Субтитры</translation>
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
</context>
<context>
    <name>SourceCropFrame</name>
    <message>
        <source>裁剪</source>
        <translation>Обрезка</translation>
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
    <name>WallTableLogoFrame</name>
    <message>
        <source>标注</source>
        <translation>Логотип</translation>
    </message>
</context>
</TS>
