<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="zh_CN">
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
    <name>UIData</name>
    <message>
        <source>全屏</source>
        <translation>Весь экран</translation>
    </message>
    <message>
        <source>unknow-type</source>
        <translation>Неизвестный тип</translation>
    </message>
</context>
</TS>
