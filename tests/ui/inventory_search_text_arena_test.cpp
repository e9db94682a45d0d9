// The block of search texts: what a row holds is what it was last given, whether the text was
// rewritten in place, moved to the end or compacted with the rest.
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "ui/inventory/search_text_arena.h"

namespace tagbench {
namespace {

std::string utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

TEST(SearchTextArenaTest, RowsKeepTheirLastTextThroughMovesAndCompaction) {
    ui::SearchTextArena arena;
    constexpr int kRows = 2'000;
    arena.reset(kRows);
    std::vector<QString> texts(kRows);
    for (int row = 0; row < kRows; ++row) {
        texts[row] = QStringLiteral("3034%1x1").arg(row, 8, 16, QLatin1Char('0'));
        arena.set(row, texts[row]);
    }
    const size_t firstBytes = arena.bytes();
    // A new count of the same length is written in place.
    texts[5] = QStringLiteral("3034%1x2").arg(5, 8, 16, QLatin1Char('0'));
    arena.set(5, texts[5]);
    EXPECT_EQ(arena.bytes(), firstBytes);
    // Texts that keep outgrowing their room move to the end, and the left-over room is compacted
    // away before it outweighs the texts.
    size_t most = 0;
    for (int round = 1; round <= 40; ++round) {
        for (int row = 0; row < kRows; row += 3) {
            texts[row] += QStringLiteral("ünï%1").arg(round);
            arena.set(row, texts[row]);
        }
        most = std::max(most, arena.bytes());
    }
    size_t live = 0;
    for (int row = 0; row < kRows; ++row) {
        live += static_cast<size_t>(texts[row].toUtf8().size());
    }
    EXPECT_LE(most, 2 * (live + 4 * kRows) + (1 << 20) + 4096);

    struct Probe {
        int row;
        QString needle;
        bool found;
    };
    const Probe probes[] = {
        {0, QStringLiteral("3034"), true},       {0, QStringLiteral("ünï40"), true},
        {1, QStringLiteral("ünï"), false},       {5, QStringLiteral("x2"), true},
        {5, QStringLiteral("x1"), false},        {1999, QStringLiteral("000007cf"), true},
        {3, QStringLiteral("x1ünï1ünï2"), true}, {4, QStringLiteral(""), true},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(arena.contains(p.row, utf8(p.needle)), p.found)
            << "row " << p.row << " " << p.needle.toStdString();
    }
    for (int row = 0; row < kRows; ++row) {
        ASSERT_TRUE(arena.contains(row, utf8(texts[row]))) << "row " << row;
    }
}

TEST(SearchTextArenaTest, RowsWithoutATextMatchNothing) {
    ui::SearchTextArena arena;
    arena.reset(1);
    arena.addRows(2);
    arena.set(2, QStringLiteral("abc"));
    EXPECT_FALSE(arena.known(0));
    EXPECT_FALSE(arena.contains(1, ""));
    EXPECT_TRUE(arena.contains(2, "bc"));
    arena.reset(3);
    EXPECT_FALSE(arena.known(2));
}

}  // namespace
}  // namespace tagbench
