// Small files written and read whole, for the tests of the page writer.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

namespace norvale::testing {

inline void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

inline QByteArray read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

}  // namespace norvale::testing
