// The filter and sort of the tag table, which follow the service's list incrementally: after
// every batch, filter change and sort change the kept lines and column widths must be exactly
// what filtering and sorting the whole list from scratch gives.
#include <gtest/gtest.h>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <algorithm>
#include <memory>
#include <random>

#include "rfid/uhf_inventory_result.h"
#include "services/inventory/inventory_list.h"
#include "ui/inventory/inventory_filter_proxy.h"
#include "ui/inventory/inventory_table_model.h"

namespace tagbench {
namespace {

const QStringList kColumns{"EPC", "TID", "Timestamp", "Count"};
const QDateTime kStart(QDate(2024, 3, 7), QTime(9, 0, 0));

QString hex(std::mt19937& random, int digits) {
    QString text;
    for (int i = 0; i < digits; ++i) {
        text += QLatin1Char("0123456789ABCDEF"[random() % 16]);
    }
    return text;
}

// A random stream of sightings of a small population, merged as the inventory service does; a
// moving stream sees each tag at a random signal on a random one of three antennas.
class Stream {
public:
    explicit Stream(unsigned seed, bool moving = false) : m_random(seed), m_moving(moving) {
        for (int i = 0; i < 60; ++i) {
            // Short EPCs of varying length, so that widths and matches differ from row to row.
            m_tags.append(rfid::UhfTag{hex(m_random, 2 + static_cast<int>(m_random() % 10)),
                                       hex(m_random, 4), -40});
        }
    }

    const QList<rfid::InventoryResultPtr>& nextBatch() {
        QList<rfid::InventoryResultPtr> batch;
        const int size = 1 + static_cast<int>(m_random() % 12);
        for (int i = 0; i < size; ++i) {
            rfid::UhfTag tag = m_tags[static_cast<qsizetype>(m_random() % m_tags.size())];
            m_seconds += static_cast<int>(m_random() % 2);
            int antenna = 1;
            if (m_moving) {
                tag.rssi = -30 - static_cast<int>(m_random() % 50);
                antenna = 1 + static_cast<int>(m_random() % 3);
            }
            batch.append(std::make_shared<rfid::UhfInventoryResult>(tag, antenna,
                                                                    kStart.addSecs(m_seconds)));
        }
        m_list.merge(batch);
        return m_list.rows();
    }

    // An EPC write: a listed row changes its key in place.
    const QList<rfid::InventoryResultPtr>& rewriteEpc() {
        const rfid::InventoryResultPtr& row =
            m_list.rows()[static_cast<qsizetype>(m_random() % m_list.rows().size())];
        static_cast<rfid::UhfInventoryResult&>(*row).tag.epc = hex(m_random, 6);
        m_list.reindex();
        return m_list.rows();
    }

private:
    std::mt19937 m_random;
    bool m_moving = false;
    QList<rfid::UhfTag> m_tags;
    services::InventoryList m_list;
    int m_seconds = 0;
};

struct Expected {
    std::vector<int> lines;
    QList<int> widths;
};

// Filter and sort the whole table from scratch.
Expected fromScratch(const ui::InventoryTableModel& model, const QString& filter,
                     std::optional<int> sortColumn, bool ascending) {
    Expected expected;
    const QString lower = filter.toLower();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString joined = model.rowAt(row)->toTableData(model.columns()).join(QString());
        if (joined.toLower().contains(lower)) {
            expected.lines.push_back(row);
        }
    }
    if (sortColumn) {
        const QString column = model.columns()[*sortColumn];
        std::stable_sort(expected.lines.begin(), expected.lines.end(), [&](int a, int b) {
            const int order = model.rowAt(a)->compareTo(*model.rowAt(b), column);
            return ascending ? order < 0 : order > 0;
        });
    }
    for (int c = 0; c < model.columnCount(); ++c) {
        int widest = model.headerWidth(c);
        for (int row : expected.lines) {
            widest = std::max(widest, model.cellWidths(row)[c]);
        }
        expected.widths.append(widest);
    }
    return expected;
}

std::vector<int> shownLines(const ui::InventoryFilterProxy& proxy) {
    std::vector<int> lines;
    for (int line = 0; line < proxy.rowCount(); ++line) {
        lines.push_back(proxy.mapToSource(proxy.index(line, 0)).row());
    }
    return lines;
}

TEST(InventoryFilterProxyTest, FollowsBatchesFilterAndSortChangesAsIfBuiltFromScratch) {
    struct Case {
        const char* name;
        std::optional<int> sortColumn;
        bool ascending;
    };
    const Case cases[] = {
        {"service order", std::nullopt, true},
        {"Count descending", 3, false},
        {"EPC ascending", 0, true},
        {"Timestamp descending", 2, false},
    };
    // Typed one key at a time, then taken back, replaced and cleared: narrower, wider and unrelated
    // filters, and filters that a renewed row's new count or time starts or stops matching.
    const QStringList filters{"", "a", "a1", "a1", "a", "", "1", "12", "b", "3", "", "0:0", "9"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::InventoryTableModel model;
        model.setColumns(kColumns);
        ui::InventoryFilterProxy proxy(&model);
        proxy.sortBy(c.sortColumn, c.ascending);
        Stream stream(7);
        for (int step = 0; step < 150; ++step) {
            model.syncRows(step % 25 == 24 ? stream.rewriteEpc() : stream.nextBatch());
            if (step % 10 == 9) {
                proxy.setFilterText(filters[(step / 10) % filters.size()]);
            }
            // Proportions are asked for now and then, as the table does.
            const bool widths = step % 7 == 0;
            const Expected expected =
                fromScratch(model, proxy.filterText(), c.sortColumn, c.ascending);
            ASSERT_EQ(shownLines(proxy), expected.lines)
                << "step " << step << ", filter " << proxy.filterText().toStdString();
            if (widths) {
                ASSERT_EQ(proxy.keptColumnWidths(), expected.widths) << "step " << step;
            }
        }
        // A sort chosen on a full table, then back to the service's order.
        proxy.sortBy(1, true);
        EXPECT_EQ(shownLines(proxy), fromScratch(model, proxy.filterText(), 1, true).lines);
        proxy.sortBy(std::nullopt, true);
        EXPECT_EQ(shownLines(proxy), fromScratch(model, proxy.filterText(), {}, true).lines);
        EXPECT_EQ(proxy.keptColumnWidths(),
                  fromScratch(model, proxy.filterText(), {}, true).widths);
    }
}

TEST(InventoryFilterProxyTest, FiltersAndSortsTheHistoryColumnsAsIfBuiltFromScratch) {
    const QStringList columns{"EPC",      "First seen", "RSSI min", "RSSI mean",
                              "RSSI max", "Ant 2",      "Count"};
    // Sorted by the mean, the lowest signal, the second antenna's count and the first sighting.
    const std::pair<int, bool> sorts[] = {{3, true}, {2, false}, {5, false}, {1, true}};
    const QStringList filters{"-4", "-4.", "-45", ".5", "", "09:00:0", "-7", "2"};
    for (const auto& [column, ascending] : sorts) {
        SCOPED_TRACE(columns[column].toStdString());
        ui::InventoryTableModel model;
        model.setColumns(columns);
        ui::InventoryFilterProxy proxy(&model);
        proxy.sortBy(column, ascending);
        Stream stream(11, true);
        for (int step = 0; step < 120; ++step) {
            model.syncRows(stream.nextBatch());
            if (step % 8 == 7) {
                proxy.setFilterText(filters[(step / 8) % filters.size()]);
            }
            const Expected expected = fromScratch(model, proxy.filterText(), column, ascending);
            ASSERT_EQ(shownLines(proxy), expected.lines)
                << "step " << step << ", filter " << proxy.filterText().toStdString();
            if (step % 5 == 0) {
                ASSERT_EQ(proxy.keptColumnWidths(), expected.widths) << "step " << step;
            }
        }
        // The stream did reach the columns: rows seen on several antennas at several signals.
        bool spread = false;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QStringList cells = model.cellTexts(row);
            spread = spread || (cells[2] != cells[4] && cells[5] != "0" && cells[5] != cells[6]);
        }
        EXPECT_TRUE(spread);
        // A sort chosen on the full table, by each numeric column both ways: ties keep the
        // service's order.
        for (int numeric = 2; numeric < columns.size(); ++numeric) {
            for (const bool up : {true, false}) {
                proxy.sortBy(numeric, up);
                EXPECT_EQ(shownLines(proxy),
                          fromScratch(model, proxy.filterText(), numeric, up).lines)
                    << columns[numeric].toStdString() << (up ? " ascending" : " descending");
            }
        }
    }
}

rfid::UhfTag tag(const QString& epc) {
    return rfid::UhfTag{epc, QString(), -40};
}

rfid::InventoryResultPtr sighting(const QString& epc) {
    return std::make_shared<rfid::UhfInventoryResult>(tag(epc), 1, kStart);
}

TEST(InventoryFilterProxyTest, LinesHeldByTheViewFollowTheirRowAcrossResortsAndFilters) {
    ui::InventoryTableModel model;
    model.setColumns({"EPC", "Count"});
    ui::InventoryFilterProxy proxy(&model);
    proxy.sortBy(1, false);  // "Count" descending
    services::InventoryList list;
    list.merge({sighting("AA"), sighting("AB"), sighting("BB"), sighting("AB")});
    model.syncRows(list.rows());
    // AB (2), then AA and BB (1) in the service's order.
    ASSERT_EQ(shownLines(proxy), (std::vector<int>{1, 0, 2}));
    const QPersistentModelIndex held = proxy.index(2, 1);  // BB

    // BB is seen twice more and moves to the top.
    list.merge({sighting("BB"), sighting("BB")});
    model.syncRows(list.rows());
    ASSERT_EQ(shownLines(proxy), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(held.row(), 0);
    EXPECT_EQ(held.column(), 1);
    EXPECT_EQ(proxy.mapToSource(held).row(), 2);

    // Filtered out, the held line is gone; the other held line moves up.
    const QPersistentModelIndex aa = proxy.index(2, 0);
    proxy.setFilterText("a");
    EXPECT_FALSE(held.isValid());
    EXPECT_EQ(aa.row(), 1);
}

TEST(InventoryFilterProxyTest, UnsortedAppendsAreInsertedLinesAndOnlyFilterChangesRelayout) {
    ui::InventoryTableModel model;
    model.setColumns({"EPC", "Count"});
    ui::InventoryFilterProxy proxy(&model);
    proxy.setFilterText("a");
    services::InventoryList list;
    list.merge({sighting("A1"), sighting("B1")});
    model.syncRows(list.rows());

    QSignalSpy inserted(&proxy, &QAbstractItemModel::rowsInserted);
    QSignalSpy relayouts(&proxy, &QAbstractItemModel::layoutChanged);
    QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);
    // A repeat of a kept tag and two new tags, one of them kept: the views see one changed line
    // and one line added at the end, and lay out nothing again.
    list.merge({sighting("A1"), sighting("A2"), sighting("B2")});
    model.syncRows(list.rows());
    EXPECT_EQ(relayouts.count(), 0);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 1);
    EXPECT_EQ(inserted.first().at(2).toInt(), 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 0);
    EXPECT_EQ(shownLines(proxy), (std::vector<int>{0, 2}));

    // A filter change lays the lines out again; so does a renewed row that starts matching: A1's
    // third sighting makes its joined text "a13".
    proxy.setFilterText("a13");
    EXPECT_EQ(relayouts.count(), 1);
    EXPECT_TRUE(shownLines(proxy).empty());
    list.merge({sighting("A1")});
    model.syncRows(list.rows());
    EXPECT_EQ(relayouts.count(), 2);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(shownLines(proxy), std::vector<int>{0});
}

}  // namespace
}  // namespace tagbench
