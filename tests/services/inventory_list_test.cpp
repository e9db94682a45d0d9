// The indexed tag table and the tag rate counter.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <cctype>
#include <memory>
#include <random>
#include <vector>

#include "rfid/hf_inventory_result.h"
#include "rfid/uhf_inventory_result.h"
#include "services/inventory/inventory_list.h"
#include "services/inventory/tag_rate_counter.h"

namespace tagbench {
namespace {

// Builds a row with an empty second tag field, RSSI 0, antenna 1 and a null time, so the tests
// that use it compare just keys, counts and object identity.
rfid::InventoryResultPtr uhf(const QString& epc, int count = 1) {
    return std::make_shared<rfid::UhfInventoryResult>(rfid::UhfTag{epc, {}, 0}, 1, QDateTime(),
                                                      count);
}

// The count is left to the type's default. The merge cases expect "H:04A1x2" after two sightings,
// which holds only if a fresh HF row starts at 1.
rfid::InventoryResultPtr hf(const QString& uid) {
    return std::make_shared<rfid::HfInventoryResult>(rfid::HfTag{uid, rfid::TagType::unknown},
                                                     QDateTime());
}

// "U:key" for a UHF row, "H:key" for an HF row, each followed by "x" and the count.
QStringList describe(const QList<rfid::InventoryResultPtr>& rows) {
    QStringList texts;
    for (const rfid::InventoryResultPtr& row : rows) {
        const QString kind = dynamic_cast<const rfid::UhfInventoryResult*>(row.get()) ? "U:" : "H:";
        texts << kind + row->tagKey() + "x" + QString::number(row->count);
    }
    return texts;
}

// Tags written as "U:key" or "H:key".
QList<rfid::InventoryResultPtr> batch(const QStringList& tags) {
    QList<rfid::InventoryResultPtr> rows;
    for (const QString& tag : tags) {
        // Whatever does not start with "U:" becomes an HF row, and mid(2) cuts the prefix:
        // "H:04A1" gives an HF row with the key "04A1".
        rows << (tag.startsWith("U:") ? uhf(tag.mid(2)) : hf(tag.mid(2)));
    }
    return rows;
}

struct MergeCase {
    const char* name;
    QList<QStringList> batches;
    QStringList expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MergeCase. It makes a failed case show its name instead of a dump of its contents.
void PrintTo(const MergeCase& c, std::ostream* os) {
    *os << c.name;
}

class MergeRules : public ::testing::TestWithParam<MergeCase> {};

// In "repeat keeps its place", E2 comes in all three batches and E1 in the first and third, so the
// counts end at 3 and 2 while the order stays E1, E2, E3.
TEST_P(MergeRules, MergeBatchesIntoOneRowPerTag) {
    services::InventoryList list;
    for (const QStringList& tags : GetParam().batches) {
        list.merge(batch(tags));
    }
    EXPECT_EQ(describe(list.rows()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeRules,
    ::testing::Values(MergeCase{"new tags append in order",
                                {{"U:E1", "U:E2"}, {"U:E3"}},
                                {"U:E1x1", "U:E2x1", "U:E3x1"}},
                      MergeCase{"same tag twice in one batch", {{"U:E1", "U:E1"}}, {"U:E1x2"}},
                      MergeCase{"repeat keeps its place",
                                {{"U:E1", "U:E2", "U:E3"}, {"U:E2"}, {"U:E2", "U:E1"}},
                                {"U:E1x2", "U:E2x3", "U:E3x1"}},
                      MergeCase{"letter case makes a new tag",
                                {{"U:e200ab"}, {"U:E200AB"}, {"U:e200ab"}},
                                {"U:e200abx2", "U:E200ABx1"}},
                      MergeCase{"kinds never match",
                                {{"U:04A1"}, {"H:04A1"}, {"H:04A1", "U:04A1"}},
                                {"U:04A1x2", "H:04A1x2"}},
                      MergeCase{"empty batch changes nothing", {{"U:E1"}, {}}, {"U:E1x1"}}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "same tag twice in one
        // batch" becomes "same_tag_twice_in_one_batch". Case names must still differ after the
        // replacement.
        std::string name = info.param.name;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST(InventoryListTest, RepeatedSightingTakesTheNewRowAndAddsExactlyOne) {
    services::InventoryList list;
    list.merge({uhf("E1")});
    // The reader's own count on the new row does not matter: a sighting is one.
    const rfid::InventoryResultPtr again = uhf("E1", 7);
    list.merge({again});
    ASSERT_EQ(list.size(), 1);
    // Shared pointers compare by address, so this checks that the list now holds the very object
    // passed in, not a copy or the old row.
    EXPECT_EQ(list.rows().first(), again);
    // The old count of 1 plus one sighting gives 2; the 7 is overwritten in the caller's own
    // object.
    EXPECT_EQ(again->count, 2);
}

TEST(InventoryListTest, ARowCarriesTheHistoryOfItsTag) {
    const QDateTime start(QDate(2024, 3, 7), QTime(9, 0, 0));
    const auto seen = [&](const QString& epc, int rssi, int antenna, int second) {
        return std::make_shared<rfid::UhfInventoryResult>(rfid::UhfTag{epc, {}, rssi}, antenna,
                                                          start.addSecs(second));
    };
    services::InventoryList list;
    list.merge({seen("E1", -40, 1, 0), seen("E2", -70, 2, 1)});
    // E1 comes twice in one batch, so the history has to pass from row to row within a merge as
    // well. Its RSSI values -40, -60 and -50 give the mean -50.0, and its antennas 1, 2 and 2 give
    // the counts 1 and 2.
    list.merge({seen("E1", -60, 2, 5), seen("E1", -50, 2, 9)});
    list.merge({seen("E2", -72, 2, 30)});
    const QStringList headers{"EPC",      "First seen", "Timestamp", "RSSI min", "RSSI mean",
                              "RSSI max", "Ant 1",      "Ant 2",     "Count"};
    EXPECT_EQ(list.rows()[0]->toTableData(headers),
              (QStringList{"E1", "3/7/2024 09:00:00", "3/7/2024 09:00:09", "-60", "-50.0", "-40",
                           "1", "2", "3"}));
    EXPECT_EQ(list.rows()[1]->toTableData(headers),
              (QStringList{"E2", "3/7/2024 09:00:01", "3/7/2024 09:00:30", "-72", "-71.0", "-70",
                           "0", "2", "2"}));
}

// A view takes a mark, and replacedSince() later returns the positions replaced after it, or no
// value once the view is too far behind. The cases pin both sides: a view `kept` replacements
// behind must get them, one 2 * kept + 1 behind must not; nothing is asserted in between.
TEST(InventoryListTest, AViewNotTooFarBehindAlwaysLearnsWhatWasReplaced) {
    constexpr auto kept = static_cast<qsizetype>(services::InventoryList::kKeptReplacements);
    const struct {
        const char* name;
        qsizetype before;  // replacements before the view looked
        qsizetype behind;  // replacements since
        bool known;
    } cases[] = {
        {"nothing new", 10, 0, true},
        {"a few", 10, 5, true},
        {"across the point where old ones are dropped", 2 * kept - 3, 10, true},
        {"as far behind as is kept", 3 * kept, kept, true},
        {"just behind, long after", 5 * kept + 7, 1, true},
        {"further than twice what is kept", 10, 2 * kept + 1, false},
    };
    for (const auto& c : cases) {
        services::InventoryList list;
        // These two rows are appended, not replaced, so from here on every row of repeat() is
        // exactly one replacement.
        list.merge(batch({"U:E1", "U:E2"}));
        const auto repeat = [&](qsizetype times) {
            QList<rfid::InventoryResultPtr> rows;
            for (qsizetype i = 0; i < times; ++i) {
                rows << uhf(i % 2 == 0 ? "E1" : "E2");
            }
            list.merge(rows);
        };
        repeat(c.before);
        const services::InventoryList::Mark looked = list.mark();
        repeat(c.behind);
        const auto replaced = list.replacedSince(looked);
        ASSERT_EQ(replaced.has_value(), c.known) << c.name;
        if (replaced) {
            ASSERT_EQ(static_cast<qsizetype>(replaced->size()), c.behind) << c.name;
            // repeat() starts again at E1 on each call, so the first position after the mark is 0
            // even when an odd number of replacements came before it.
            for (size_t i = 0; i < replaced->size(); ++i) {
                // The positions in order: E1 and E2 took turns, E1 first.
                EXPECT_EQ((*replaced)[i], static_cast<qsizetype>(i % 2)) << c.name;
            }
        }
    }
}

TEST(InventoryListTest, ClearForgetsTheIndex) {
    services::InventoryList list;
    list.merge(batch({"U:E1", "U:E2"}));
    list.clear();
    EXPECT_TRUE(list.rows().isEmpty());
    // Old positions would point past the end or at the wrong row.
    list.merge(batch({"U:E2", "U:E1", "U:E2"}));
    EXPECT_EQ(describe(list.rows()), (QStringList{"U:E2x2", "U:E1x1"}));
}

TEST(InventoryListTest, ClearLetsGoOfTheRowsOverLaterTurnsOfTheEventLoop) {
    services::InventoryList list;
    QList<rfid::InventoryResultPtr> rows;
    for (int i = 0; i < 50'000; ++i) {
        rows << uhf(QString::number(i));
    }
    list.merge(rows);
    // Weak pointers watch the rows without keeping them alive. `rows` must be emptied as well, or
    // the test itself would hold them and nothing could expire.
    const std::weak_ptr<rfid::InventoryResult> first = rows.first();
    const std::weak_ptr<rfid::InventoryResult> last = rows.last();
    rows.clear();
    list.clear();
    EXPECT_TRUE(list.rows().isEmpty());
    // Emptied at once, let go of later: the caller does not wait for 50,000 rows to be freed.
    EXPECT_FALSE(last.expired());
    int turns = 0;
    while (!first.expired() && turns < 100) {
        QCoreApplication::processEvents();
        ++turns;
    }
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(last.expired());
    // A slice a turn: 50,000 rows take more than one.
    EXPECT_GT(turns, 1);
}

TEST(InventoryListTest, ReindexFollowsAKeyChangedInPlace) {
    services::InventoryList list;
    list.merge(batch({"U:E1", "U:E2", "U:E3"}));
    // Writing the key through the shared row goes past the index, so reindex() has to follow
    // before the next merge.
    std::static_pointer_cast<rfid::UhfInventoryResult>(list.rows()[0])->tag.epc = "E3";
    list.reindex();
    // Two rows now share E3; the first one in the table takes the next sighting, and the old
    // key E1 is free again.
    list.merge(batch({"U:E3", "U:E1"}));
    EXPECT_EQ(describe(list.rows()), (QStringList{"U:E3x2", "U:E2x1", "U:E3x1", "U:E1x1"}));
}

// The index must give exactly what a search from the top of the table gives.
TEST(InventoryListTest, AgreesWithALinearSearchOnARandomStream) {
    // The fixed seed gives the same stream on each run with the same standard library, so a
    // failing round can be replayed.
    std::mt19937 random(7);
    // Both ends are included: 0 to 19 give UHF rows and 20 to 40 HF rows, over the same
    // hexadecimal keys. Tags 11 and 31 both have the key "b" but differ in kind.
    std::uniform_int_distribution<int> pick(0, 40);
    std::uniform_int_distribution<int> size(0, 6);
    services::InventoryList list;
    QList<rfid::InventoryResultPtr> reference;
    for (int round = 0; round < 300; ++round) {
        QList<rfid::InventoryResultPtr> rows;
        for (int n = size(random); n > 0; --n) {
            const int tag = pick(random);
            const QString key = QString::number(tag % 20, 16);
            rows << (tag < 20 ? uhf(key) : hf(key));
        }
        list.merge(rows);
        for (const rfid::InventoryResultPtr& row : rows) {
            const bool rowIsUhf = dynamic_cast<const rfid::UhfInventoryResult*>(row.get());
            qsizetype found = -1;
            for (qsizetype i = 0; i < reference.size() && found < 0; ++i) {
                const bool isUhf =
                    dynamic_cast<const rfid::UhfInventoryResult*>(reference[i].get());
                if (isUhf == rowIsUhf && reference[i]->tagKey() == row->tagKey()) {
                    found = i;
                }
            }
            if (found < 0) {
                reference << row;
            } else {
                reference[found] = row;
            }
        }
        // The lists hold shared pointers, so this compares order and identity of the rows, not
        // their counts.
        ASSERT_EQ(list.rows(), reference) << "after round " << round;
    }
}

struct RateCase {
    const char* name;
    std::vector<std::pair<int, int>> batches;  // (wall-clock second, sightings)
    int expected;
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

class RateCounter : public ::testing::TestWithParam<RateCase> {};

// Sightings add up in the open second and become the rate when a batch with another second
// arrives. In "rate follows each change" second 10 gives 3, second 11 gives 4, and the 10
// sightings of second 12 are still open, so the rate is 4.
TEST_P(RateCounter, CountsTheLastCompletedSecondWithBatches) {
    services::TagRateCounter counter;
    counter.reset();
    for (const auto& [second, sightings] : GetParam().batches) {
        counter.add(second, sightings);
    }
    EXPECT_EQ(counter.tagsPerSecond(), GetParam().expected);
}

// In "minute wraps" 59 is followed by 0: a change of second closes the old one, even when the
// number gets smaller, so the rate is 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, RateCounter,
    ::testing::Values(RateCase{"nothing yet", {}, 0},
                      RateCase{"first second only", {{10, 3}, {10, 2}}, 0},
                      // Second 11 had no batch; it does not count as 0.
                      RateCase{"gap second ignored", {{10, 3}, {10, 2}, {12, 4}}, 5},
                      RateCase{"rate follows each change", {{10, 3}, {11, 4}, {12, 1}, {12, 9}}, 4},
                      RateCase{"minute wraps", {{59, 6}, {0, 1}}, 6}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST(TagRateCounterTest, ResetReadsZeroUntilTheNextSecondChange) {
    services::TagRateCounter counter;
    counter.add(10, 3);
    counter.add(11, 1);
    ASSERT_EQ(counter.tagsPerSecond(), 3);
    counter.reset();
    EXPECT_EQ(counter.tagsPerSecond(), 0);
    // Second 11 was open before the reset with one sighting. That one is forgotten: the rate is 5
    // once second 12 begins, not 6.
    counter.add(11, 5);
    EXPECT_EQ(counter.tagsPerSecond(), 0);
    counter.add(12, 1);
    EXPECT_EQ(counter.tagsPerSecond(), 5);
}

}  // namespace
}  // namespace tagbench
