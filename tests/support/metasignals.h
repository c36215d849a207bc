#pragma once

// The signals a class declares itself (not those of its bases), as normalised
// signatures in declaration order, for checking what string-based connections name.
#include <QMetaMethod>
#include <QMetaObject>
#include <QStringList>

inline QStringList declaredSignals(const QMetaObject &meta)
{
    QStringList found;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() == QMetaMethod::Signal)
            found << QString::fromLatin1(method.methodSignature());
    }
    return found;
}
