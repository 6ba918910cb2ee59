#pragma once

#include <QLineEdit>
#include <QString>
#include <QTest>

// Types text into edit key by key, a press and a release for every character, accented letters
// included (QTest's own typing knows only ASCII).
inline void Type(QLineEdit* edit, const QString& text) {
    for (QChar c : text) {
        const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, edit, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, edit, key, QString(c), Qt::NoModifier);
    }
}
