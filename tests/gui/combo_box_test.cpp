/*
 * Drives the completion that EnableInlineCompletion adds to a combo box by sending keys to its
 * line edit, then reads the text and the selection. The completed part is left selected, so the
 * next key replaces it; that is what lets typing go on and lets Backspace take the completion
 * away.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <vector>

#include "platform/ComboBox.h"
#include "tests/gui/Keys.h"

namespace {

struct TypingCase {
    QStringList items;
    QString keys;      // typed over the whole text, selected
    QString text;      // then the box shows this
    QString selected;  // with this part selected
};

// With the items 01 to 12, the key 1 first matches 10, so the box shows 10 with the 0 selected.
// Typing 12 replaces that 0 and leaves nothing to complete.
TEST(InlineCompletion, CompletesFromTheFirstMatchingItemKeepingTheTypedLetters) {
    QStringList months;
    for (int m = 1; m <= 12; ++m) months << QString::asprintf("%02d", m);
    const std::vector<TypingCase> cases = {
        {months, "1", "10", "0"},
        {months, "12", "12", ""},
        {months, "01", "01", ""},
        {months, "0", "01", "1"},
        {months, "3", "3", ""},       // begins no item
        {{"ABC"}, "abc", "abc", ""},  // typed letters keep their case
        {{"ABC"}, "a", "aBC", "BC"},
        {{"J-01", "j-02"}, "j", "j-01", "-01"},  // first in list order, ignoring case
        {{"Beta", "Alfa"}, "x", "x", ""},
        {{"Año 2024"}, "año", "año 2024", " 2024"},
    };
    for (const auto& c : cases) {
        QComboBox box;
        box.addItems(c.items);
        EnableInlineCompletion(&box);
        // The old text is selected whole so that the first key replaces it; otherwise the keys
        // would be added to it and match no item.
        box.setEditText(QStringLiteral("vieja"));
        box.lineEdit()->selectAll();
        Type(box.lineEdit(), c.keys);
        EXPECT_EQ(box.currentText(), c.text) << "keys " << c.keys.toStdString();
        EXPECT_EQ(box.lineEdit()->selectedText(), c.selected) << "keys " << c.keys.toStdString();
    }
}

TEST(InlineCompletion, DeletingDoesNotCompleteAndEnterAddsNoItem) {
    QComboBox box;
    box.addItems({"10", "11"});
    EnableInlineCompletion(&box);
    box.lineEdit()->selectAll();
    Type(box.lineEdit(), "1");
    ASSERT_EQ(box.currentText(), "10");
    // Were the text completed again after a deletion, the 0 would come straight back and could
    // never be removed.
    QTest::keyClick(box.lineEdit(), Qt::Key_Backspace);  // takes the selected "0"
    EXPECT_EQ(box.currentText(), "1");
    // 15 begins no item, so it stays as typed. Enter in an editable combo box adds the text to the
    // list by default; the count of 2 shows that this is turned off.
    Type(box.lineEdit(), "5");
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(box.currentText(), "15");
    EXPECT_EQ(box.count(), 2);
}

}  // namespace
