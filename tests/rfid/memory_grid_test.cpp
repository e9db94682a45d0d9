// The address / hex / ASCII layout of bytes read from tag memory.
#include <gtest/gtest.h>
#include <QStringList>

#include "rfid/memory_grid.h"
#include "support/qstring_printer.h"

namespace tagbench {
namespace {

using rfid::MemoryGrid;

QByteArray counting(int length, int first = 0x41) {
    QByteArray bytes;
    for (int i = 0; i < length; ++i) {
        bytes.append(static_cast<char>(first + i));
    }
    return bytes;
}

// One row as the grid shows it: address, then 16 hex cells ("--" for an empty one).
QString rowText(const MemoryGrid& grid, int row) {
    QStringList cells{grid.addressText(row)};
    for (int column = 0; column < MemoryGrid::kBytesPerRow; ++column) {
        const QString hex = grid.hexText(row, column);
        cells << (hex.isEmpty() ? QStringLiteral("--") : hex);
    }
    return cells.join(QLatin1Char(' '));
}

QStringList rows(const MemoryGrid& grid) {
    QStringList texts;
    for (int row = 0; row < grid.rowCount(); ++row) {
        texts << rowText(grid, row);
    }
    return texts;
}

TEST(MemoryGridTest, LaysOutRowsOfSixteenOnAddressesThatAreMultiplesOfSixteen) {
    const QString empty16 = QStringLiteral("-- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --");
    struct Case {
        const char* what;
        QByteArray bytes;
        qint64 start;
        QStringList rows;
    };
    const QList<Case> cases = {
        {"nothing read", {}, 0, {}},
        {"nothing read further on", {}, 0x21, {}},
        {"one byte", counting(1), 0, {"0000 41" + empty16.mid(2)}},
        {"fifteen bytes",
         counting(15),
         0,
         {"0000 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F --"}},
        {"sixteen bytes",
         counting(16),
         0,
         {"0000 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50"}},
        {"seventeen bytes",
         counting(17),
         0,
         {"0000 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50", "0010 51" + empty16.mid(2)}},
        {"an odd start: the first row begins at its column",
         counting(16),
         3,
         {"0000 -- -- -- 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D",
          "0010 4E 4F 50 -- -- -- -- -- -- -- -- -- -- -- -- --"}},
        {"the last byte of a row", counting(1), 0x1F, {"0010 " + empty16.chopped(2) + "41"}},
        {"one byte over a row's end",
         counting(2),
         0x0F,
         {"0000 " + empty16.chopped(2) + "41", "0010 42" + empty16.mid(2)}},
        // UHF banks are counted in 16-bit words: word 2 of the EPC bank (its EPC after CRC and PC)
        // is byte 4.
        {"UHF word 2",
         counting(12, 0x30),
         MemoryGrid::byteAddress(2, 2),
         {"0000 -- -- -- -- 30 31 32 33 34 35 36 37 38 39 3A 3B"}},
        // HF memory is counted in blocks: block 5 of four-byte blocks is byte 20.
        {"HF block 5 of 4 bytes",
         counting(4, 0xFC),
         MemoryGrid::byteAddress(5, 4),
         {"0010 -- -- -- -- FC FD FE FF -- -- -- -- -- -- -- --"}},
        {"addresses past four digits",
         counting(1),
         0x12345,
         {"12340 -- -- -- -- -- 41 -- -- -- -- -- -- -- -- -- --"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MemoryGrid grid(c.bytes, c.start);
        EXPECT_EQ(rows(grid), c.rows);
        EXPECT_EQ(grid.rowCount(), c.rows.size());
    }
}

TEST(MemoryGridTest, ShowsPrintableAsciiAndADotForEveryOtherByte) {
    const QByteArray bytes = QByteArray::fromHex("00 1F 20 41 7E 7F 80 FF 0A 2E");
    const MemoryGrid grid(bytes, 0);
    QString ascii;
    for (int column = 0; column < MemoryGrid::kBytesPerRow; ++column) {
        ascii += grid.asciiText(0, column);
    }
    EXPECT_EQ(ascii, QStringLiteral(".. A~.....")) << ascii.toStdString();
    EXPECT_EQ(grid.asciiText(0, 10), QString());
    EXPECT_EQ(grid.asciiText(1, 0), QString());
}

TEST(MemoryGridTest, MapsCellsToBytesAndCopiesThemAsHexOrText) {
    const MemoryGrid grid(QByteArray("Hi\x01there!", 10), 0x0E);
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.byteIndex(0, 13), std::nullopt);
    EXPECT_EQ(grid.byteIndex(0, 14), 0);
    EXPECT_EQ(grid.byteIndex(1, 0), 2);
    EXPECT_EQ(grid.byteIndex(1, 7), 9);
    EXPECT_EQ(grid.byteIndex(1, 8), std::nullopt);
    EXPECT_EQ(grid.byteIndex(2, 0), std::nullopt);
    EXPECT_EQ(grid.byteIndex(0, 16), std::nullopt);

    EXPECT_EQ(grid.hexOf(grid.allIndices()), "48 69 01 74 68 65 72 65 21 00");
    EXPECT_EQ(grid.textOf(grid.allIndices()), "Hi.there!.");
    EXPECT_EQ(grid.hexOf({1, 2, 8}), "69 01 21");
    EXPECT_EQ(grid.textOf({1, 2, 8}), "i.!");
    EXPECT_EQ(grid.hexOf({-1, 10}), "");
    EXPECT_EQ(MemoryGrid().hexOf(MemoryGrid().allIndices()), "");
}

}  // namespace
}  // namespace tagbench
