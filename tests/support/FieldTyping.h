#pragma once
// A one-line field typed over as a user does it: a click into it, its text
// selected and deleted, the new text typed, and Tab to leave it (which
// commits the field and may raise its question).
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QString>
#include <QTest>

namespace kl::test {

inline void typeOverAndLeave(QLineEdit* line, const QString& text) {
    ASSERT_NE(line, nullptr);
    QTest::mouseClick(line, Qt::LeftButton);
    line->setFocus();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Tab);
}

}  // namespace kl::test
