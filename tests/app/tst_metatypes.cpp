// Records crossing threads in queued signals are registered first, under these names
// and in this order.
#include "app/metatypes.h"

#include <QMetaType>
#include <QtTest>

class TestMetaTypes : public QObject
{
    Q_OBJECT
private slots:
    void namesAndOrder()
    {
        registerMetaTypes();
        const char *order[] = {"SearchNode", "UserDefInfo", "ViAttrNode", "VencAttrNode", "RespMsg", "ReqMsg", "AllVencAttrNode"};
        int previous = 0;
        for (const char *name : order) {
            const int id = QMetaType::type(name);
            QVERIFY2(id != QMetaType::UnknownType, name);
            QVERIFY2(id > previous, name);
            previous = id;
        }
        QVERIFY(QMetaType::type("QList<QString>") != QMetaType::UnknownType);
        // A second name of the same record, not a type of its own.
        QCOMPARE(QMetaType::type("VoAttrNode"), QMetaType::type("ViAttrNode"));
    }
};

QTEST_GUILESS_MAIN(TestMetaTypes)
#include "tst_metatypes.moc"
