#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include "ui/controls/hex_filter.h"
#include "ui/controls/text_highlighter.h"
#include "ui/controls/text_metrics.h"

namespace tagbench {
namespace {

// Joins the runs with bars and puts highlighted ones in brackets, so the borders between runs show
// up in the comparison: "Tag" highlighted followed by a plain blank gives "[Tag]| ". An empty list
// gives an empty string.
QString describe(const QList<ui::TextRun>& runs) {
    QStringList parts;
    for (const ui::TextRun& run : runs) {
        parts << (run.highlighted ? "[" + run.text + "]" : run.text);
    }
    return parts.join('|');
}

TEST(HighlightRuns, SplitsTheTextAtEveryCaseInsensitiveMatchKeepingTheCaseAsWritten) {
    struct Case {
        QString text;
        QString pattern;
        QString runs;  // highlighted runs in brackets
    };
    // Matches that touch stay separate runs with no empty run between them, as "abcabc" shows. An
    // empty pattern matches nothing and leaves the text as one plain run.
    const QList<Case> cases{
        {"Tag tAG TAG", "tag", "[Tag]| |[tAG]| |[TAG]"},
        {"E200 1234", "zz", "E200 1234"},
        {"E200 1234", "", "E200 1234"},
        {"", "tag", ""},
        {"abcabc", "ABC", "[abc]|[abc]"},
        {"xaaay", "aa", "x|[aa]|ay"},  // left to right, matches do not overlap
        {"E2003412", "e2003412", "[E2003412]"},
        {"ab", "abc", "ab"},  // a pattern longer than the text
        // Characters whose lower case is longer than themselves keep the runs in place.
        {QString::fromUtf8("\u0130x tag"), "TAG", QString::fromUtf8("\u0130x |[tag]")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(ui::highlightRuns(c.text, c.pattern)), c.runs)
            << c.text.toStdString() << " / " << c.pattern.toStdString();
    }
}

// Counts the pixels of the highlight colour in the rendered widget.
int yellowPixels(ui::TextHighlighter& widget) {
    // grab() renders the widget off screen, so it need not be shown first.
    const QImage image = widget.grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only exact yellow counts; pixels where glyph edges blend into the background are
            // left out.
            if (image.pixelColor(x, y) == QColor(Qt::yellow)) {
                ++count;
            }
        }
    }
    return count;
}

TEST(TextHighlighterWidget, PaintsMatchesOnYellowAndNothingElse) {
    ui::TextHighlighter widget("E200 ABCD 0000", "");
    widget.resize(400, 24);
    EXPECT_EQ(yellowPixels(widget), 0);

    widget.setPattern("abcd");
    const int oneMatch = yellowPixels(widget);
    EXPECT_GT(oneMatch, 0);

    widget.setPattern("0");
    EXPECT_GT(yellowPixels(widget), 0);

    widget.setPattern("zz");
    EXPECT_EQ(yellowPixels(widget), 0);

    // Cut short: a match beyond the visible part is not painted, one inside is.
    widget.setText("ABCD" + QString(200, 'x') + "tail");
    // The match starts after 204 characters, too far right for a widget 400 pixels wide.
    widget.setPattern("tail");
    EXPECT_EQ(yellowPixels(widget), 0);
    widget.setPattern("abcd");
    EXPECT_GT(yellowPixels(widget), 0);
}

// A long number cut in the middle keeps both its ends: matches at the start and at the end are
// painted, one in the cut middle is not; cut at the end, only the start shows.
TEST(PaintHighlightedText, CutInTheMiddleShowsBothEnds) {
    const QString text = "ABCD" + QString(100, 'x') + "MID" + QString(100, 'x') + "tail";
    struct Case {
        Qt::TextElideMode mode;
        const char* pattern;
        bool painted;
    };
    const Case cases[] = {
        {Qt::ElideMiddle, "abcd", true}, {Qt::ElideMiddle, "tail", true},
        {Qt::ElideMiddle, "mid", false}, {Qt::ElideRight, "abcd", true},
        {Qt::ElideRight, "tail", false}, {Qt::ElideRight, "mid", false},
    };
    for (const Case& c : cases) {
        QImage image(200, 24, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        ui::paintHighlightedText(&painter, image.rect(), text, c.pattern, QPalette(), c.mode);
        painter.end();
        int yellow = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                yellow += image.pixelColor(x, y) == QColor(Qt::yellow) ? 1 : 0;
            }
        }
        EXPECT_EQ(yellow > 0, c.painted) << c.mode << " " << c.pattern;
    }
}

TEST(TextMetrics, MeasuresOneLineThatGrowsWithTheText) {
    QFont font = QApplication::font();
    EXPECT_EQ(ui::textWidth(font, ""), 0);
    const int shortWidth = ui::textWidth(font, "EPC");
    EXPECT_GT(shortWidth, 0);
    EXPECT_GT(ui::textWidth(font, "EPC EPC"), shortWidth);
    // A line break does not cut the measure short.
    EXPECT_GT(ui::textWidth(font, "EPC\nEPC"), shortWidth);
    // Relies on a font sized in points; for one sized in pixels pointSizeF() returns -1.
    font.setPointSizeF(font.pointSizeF() * 2);
    EXPECT_GT(ui::textWidth(font, "EPC"), shortWidth);
}

class HexFilterTest : public ::testing::Test {
protected:
    HexFilterTest() {
        m_edit.setValidator(&m_filter);
        m_edit.show();
        m_edit.setFocus();
    }

    // A line edit does not own its validator. Declared before m_edit, the filter is destroyed
    // after it.
    ui::HexFilteringTextInputFormatter m_filter;
    QLineEdit m_edit;
};

TEST_F(HexFilterTest, TypedCharactersThatAreNotHexDigitsLeaveTheFieldUnchanged) {
    QTest::keyClicks(&m_edit, "0a");
    ASSERT_EQ(m_edit.text(), "0a");
    for (const char* typed : {"g", "Z", " ", "-", ":", "x"}) {
        QTest::keyClicks(&m_edit, typed);
        EXPECT_EQ(m_edit.text(), "0a") << typed;
    }
    QTest::keyClicks(&m_edit, "F9e");
    EXPECT_EQ(m_edit.text(), "0aF9e");
}

TEST_F(HexFilterTest, PastedTextKeepsOnlyItsHexDigitsAtTheCursor) {
    m_edit.setText("0011");
    m_edit.setCursorPosition(2);
    // Filtering leaves "E2003f", six digits, which go in at position 2 between "00" and "11". The
    // cursor ends behind them, at 2 + 6 = 8.
    QApplication::clipboard()->setText("E2-00 zz:3f");
    m_edit.paste();
    EXPECT_EQ(m_edit.text(), "00E2003f11");
    EXPECT_EQ(m_edit.cursorPosition(), 8);
}

TEST(HexFilter, ValidateDropsEveryNonHexCharacterAndMovesTheCursorWithIt) {
    ui::HexFilteringTextInputFormatter filter;
    QString input = "a-b c";
    // validate() edits both arguments in place. Two of the four characters before the cursor, the
    // dash and the blank, are dropped, so the position becomes 4 - 2 = 2.
    int pos = 4;  // after "a-b "
    EXPECT_EQ(filter.validate(input, pos), QValidator::Acceptable);
    EXPECT_EQ(input, "abc");
    EXPECT_EQ(pos, 2);
}

}  // namespace
}  // namespace tagbench
