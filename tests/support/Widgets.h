#pragma once
// Finding a window's widgets by objectName in tests: a missing widget is a
// failure that names it.
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

namespace scada::test {

template <class T> T *child(const QObject *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

template <class T> T *child(const QObject &parent, const QString &name)
{
    return child<T>(&parent, name);
}

} // namespace scada::test
