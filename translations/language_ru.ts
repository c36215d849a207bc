<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="zh_CN">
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
