// The merge index: one position per key, found again whatever the hashes and however often it
// grew, in a few words per key.
#include <gtest/gtest.h>

#include <QString>
#include <map>
#include <vector>

#include "services/inventory/merge_index.h"

namespace tagbench {
namespace {

struct IndexCase {
    const char* name;
    int keys;
    // Hashes are the key modulo this: small values make every lookup walk past others.
    std::uint32_t hashes;
};

void PrintTo(const IndexCase& c, std::ostream* os) {
    *os << c.name;
}

class MergeIndexCases : public ::testing::TestWithParam<IndexCase> {};

TEST_P(MergeIndexCases, FindsEveryKeyAtItsFirstPosition) {
    const IndexCase& c = GetParam();
    services::MergeIndex index;
    // Position -> key, as the table holds them; every key is listed twice, the second time at a
    // later position that must not be recorded.
    std::vector<int> listed;
    const auto findOrAdd = [&](int key) {
        const auto position = static_cast<qsizetype>(listed.size());
        const qsizetype found =
            index.findOrAdd(static_cast<std::uint32_t>(key) % c.hashes, position,
                            [&](qsizetype at) { return listed[static_cast<size_t>(at)] == key; });
        if (found < 0) {
            listed.push_back(key);
        }
        return found;
    };
    std::map<int, qsizetype> expected;
    for (int key = 0; key < c.keys; ++key) {
        ASSERT_EQ(findOrAdd(key), -1) << "key " << key;
        expected[key] = static_cast<qsizetype>(listed.size()) - 1;
    }
    for (int key = c.keys - 1; key >= 0; --key) {
        ASSERT_EQ(findOrAdd(key), expected[key]) << "key " << key;
    }
    EXPECT_EQ(index.size(), c.keys);
    // At most half full, and never more than twice what that needs.
    EXPECT_GE(index.slotCount(), static_cast<size_t>(2 * c.keys));
    EXPECT_LE(index.slotCount(), static_cast<size_t>(4 * c.keys) + 64);

    index.clear();
    EXPECT_EQ(index.size(), 0);
    listed.clear();
    EXPECT_EQ(findOrAdd(1), -1);
    EXPECT_EQ(findOrAdd(1), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, MergeIndexCases,
                         ::testing::Values(IndexCase{"one", 1, 1000},
                                           IndexCase{"manyDistinct", 50'000, 1u << 31},
                                           IndexCase{"fewHashes", 3'000, 7},
                                           IndexCase{"oneHash", 500, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tagbench
