/*
 * Checks the two steps by which clipboard text becomes UTF-8. One test puts text on the real
 * system clipboard through Qt and reads it back with ClipboardText; the other gives strings
 * straight to Utf8Of, comparing good ones with Qt's own conversion and expecting a user error for
 * broken ones.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <string>

#include "platform/Clipboard.h"
#include "tests/UserErrors.h"

namespace {

TEST(ClipboardText, SystemClipboardTextArrivesWholeAsUtf8) {
    // The NUL stays: dropping what follows it would lose cells without a word.
    const QString text = QString::fromUtf8("Año\tMonto\r\n") + QChar(0) + QString::fromUtf8("resto\t€ 𝄞");
    QGuiApplication::clipboard()->setText(text);
    // The length is given because a std::string made from the literal alone would end at the NUL.
    // The 27 bytes are 12 up to the line end, the NUL, and 14 after it, with € taking three and 𝄞
    // four.
    EXPECT_EQ(ClipboardText(), std::string("Año\tMonto\r\n\0resto\t€ 𝄞", 27));
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(ClipboardText(), "");
}

TEST(ClipboardText, Utf8OfMatchesQtsConversionAndRefusesHalfPairs) {
    // 𝄞 takes two UTF-16 units; after 15 letters they are units 15 and 16, so the pair lies across
    // a multiple of 16.
    const QString texts[] = {"", "abc", QString::fromUtf8("ñ€𝄞\t\r\n\xEF\xBF\xBF"), QString(10000, u'é'),
                             QString(15, u'a') + QString::fromUtf8("𝄞") + QString(40, u'b') +
                                 QString::fromUtf8("ñ€") + QString(17, u'c')};
    for (const QString& t : texts) {
        const QByteArray qt = t.toUtf8();
        EXPECT_EQ(Utf8Of(t), std::string(qt.constData(), static_cast<std::size_t>(qt.size()))) << t.size();
    }
    // The position in the message counts UTF-16 units from 1: the lone half at index 1 is reported
    // as 2, the one at index 2 as 3.
    const char16_t high_alone[] = {u'a', 0xD834, u'b'};
    const char16_t low_alone[] = {u'a', u'b', 0xDD1E};
    const char16_t high_at_end[] = {u'a', 0xD834};
    for (auto [text, position] :
         {std::pair{QString::fromUtf16(high_alone, 3), "2"}, std::pair{QString::fromUtf16(low_alone, 3), "3"},
          std::pair{QString::fromUtf16(high_at_end, 2), "2"}}) {
        EXPECT_TRUE(ThrowsUserError([&] { Utf8Of(text); }, {std::string("carácter ") + position + ")"}))
            << "half a pair at " << position;
    }
}

}  // namespace
