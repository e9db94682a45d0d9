// The table model following the service's list by what the list says changed must end every sync
// exactly where comparing every row ends: the same row objects, cell texts and reported rows.
#include <gtest/gtest.h>
#include <QFont>
#include <QSignalSpy>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "rfid/hf_inventory_result.h"
#include "rfid/uhf_inventory_result.h"
#include "services/inventory/inventory_list.h"
#include "ui/inventory/inventory_table_model.h"

namespace tagbench {
namespace {

const QDateTime kStart(QDate(2024, 3, 7), QTime(9, 0, 0));

// Two models over one list: one follows the list, one is handed its rows.
struct Pair {
    Pair() {
        font.setPointSize(9);
        following.setMeasureFont(font);
        following.setColumns({"EPC", "UID", "Tag Type", "Count"});
        comparing.setColumns(following.columns());
    }

    static std::set<int> renewedRows(const QSignalSpy& spy) {
        std::set<int> rows;
        for (const QList<QVariant>& call : spy) {
            for (const int row : call[0].value<std::vector<int>>()) {
                rows.insert(row);
            }
        }
        return rows;
    }

    void sync(const services::InventoryList& list) {
        QSignalSpy renewedByFollowing(&following, &ui::InventoryTableModel::rowsRenewed);
        QSignalSpy renewedByComparing(&comparing, &ui::InventoryTableModel::rowsRenewed);
        // A huge batch takes several steps.
        int steps = 1;
        while (following.syncRows(list)) {
            ++steps;
        }
        EXPECT_LE(steps, 1 + static_cast<int>(services::InventoryList::kKeptReplacements /
                                              ui::InventoryTableModel::kRowsPerStep));
        comparing.syncRows(list.rows());
        // Every row the list changed is reported, once.
        EXPECT_EQ(renewedRows(renewedByFollowing), renewedRows(renewedByComparing));
        ASSERT_EQ(following.rowCount(), comparing.rowCount());
        // Widths as a model measures them from scratch: a renewed row keeps the widths of the cells
        // whose text it kept, and only those.
        ui::InventoryTableModel fresh;
        fresh.setMeasureFont(font);
        fresh.setColumns(following.columns());
        fresh.syncRows(list.rows());
        for (int row = 0; row < following.rowCount(); ++row) {
            ASSERT_EQ(following.rowAt(row), comparing.rowAt(row)) << "row " << row;
            ASSERT_EQ(following.cellTexts(row), comparing.cellTexts(row)) << "row " << row;
            ASSERT_EQ(following.cellWidths(row), fresh.cellWidths(row)) << "row " << row;
        }
        // In step, the next call has nothing to do.
        QSignalSpy idle(&following, &ui::InventoryTableModel::rowsRenewed);
        following.syncRows(list);
        EXPECT_EQ(idle.count(), 0);
    }

    QFont font;
    ui::InventoryTableModel following;
    ui::InventoryTableModel comparing;
};

TEST(InventoryTableModelTest, FollowingTheListEndsWhereComparingEveryRowEnds) {
    qRegisterMetaType<std::vector<int>>();
    std::mt19937 random(11);
    QStringList epcs;
    for (int i = 0; i < 40; ++i) {
        epcs << QStringLiteral("E%1").arg(i, 4, 10, QLatin1Char('0'));
    }
    const auto uhf = [&](const QString& epc) -> rfid::InventoryResultPtr {
        return std::make_shared<rfid::UhfInventoryResult>(rfid::UhfTag{epc, {}, -40}, 1, kStart);
    };
    const auto hf = [&](int i) -> rfid::InventoryResultPtr {
        return std::make_shared<rfid::HfInventoryResult>(
            rfid::HfTag{QStringLiteral("U%1").arg(i), rfid::TagType::unknown}, kStart);
    };

    services::InventoryList list;
    Pair models;
    const QStringList wide{"EPC", "UID", "Tag Type", "Count"};
    const QStringList narrow{"Count", "EPC"};
    for (int step = 0; step < 400; ++step) {
        const unsigned what = random() % 20;
        if (what == 4) {
            // Another font: every width is measured again, also those of renewed rows.
            models.font.setPointSize(models.font.pointSize() == 9 ? 15 : 9);
            models.following.setMeasureFont(models.font);
        } else if (what == 3) {
            // Other columns: other cells, so no width carries over.
            const QStringList& columns = models.following.columns() == wide ? narrow : wide;
            models.following.setColumns(columns);
            models.comparing.setColumns(columns);
        } else if (what == 0) {
            list.clear();
        } else if (what == 1 && list.size() > 0) {
            // An EPC write changes a listed row's key in place.
            for (const rfid::InventoryResultPtr& row : list.rows()) {
                if (auto* written = dynamic_cast<rfid::UhfInventoryResult*>(row.get())) {
                    written->tag.epc += QLatin1Char('9');
                    break;
                }
            }
            list.reindex();
        } else if (what == 2) {
            // Type detection changes HF rows in place.
            for (const rfid::InventoryResultPtr& row : list.rows()) {
                if (auto* detected = dynamic_cast<rfid::HfInventoryResult*>(row.get())) {
                    detected->tag.tagType = rfid::TagType::MFC_1k;
                }
            }
            list.markAllChanged();
        } else {
            QList<rfid::InventoryResultPtr> batch;
            // Now and then more repeats than the list keeps for views that have not looked.
            const int size = step == 200
                                 ? static_cast<int>(services::InventoryList::kKeptReplacements) + 10
                                 : 1 + static_cast<int>(random() % 30);
            for (int i = 0; i < size; ++i) {
                const unsigned tag = random() % 50;
                batch << (tag < 40 ? uhf(epcs[tag]) : hf(static_cast<int>(tag)));
            }
            list.merge(batch);
        }
        // The views do not look after every change.
        if (random() % 3 != 0) {
            SCOPED_TRACE(step);
            models.sync(list);
            if (testing::Test::HasFatalFailure()) {
                return;
            }
        }
    }
}

TEST(InventoryTableModelTest, ARowRenewedBeforeAFontChangeIsMeasuredInTheNewFont) {
    const auto row = [](const QString& epc) -> rfid::InventoryResultPtr {
        return std::make_shared<rfid::UhfInventoryResult>(rfid::UhfTag{epc, {}, -40}, 1, kStart);
    };
    QFont small;
    small.setPointSize(8);
    QFont large;
    large.setPointSize(20);
    ui::InventoryTableModel model;
    model.setMeasureFont(small);
    model.setColumns({"EPC", "Count"});
    services::InventoryList list;
    list.merge({row("ABCDEF0123")});
    model.syncRows(list);
    const QList<int> before = model.cellWidths(0);

    list.merge({row("ABCDEF0123")});
    model.syncRows(list);
    model.setMeasureFont(large);

    ui::InventoryTableModel fresh;
    fresh.setMeasureFont(large);
    fresh.setColumns(model.columns());
    fresh.syncRows(list.rows());
    EXPECT_EQ(model.cellWidths(0), fresh.cellWidths(0));
    EXPECT_GT(model.cellWidths(0)[0], before[0]);
}

TEST(InventoryTableModelTest, AMarkOfAnotherListIsNeverTakenForOne) {
    const auto row = [](const QString& epc) -> rfid::InventoryResultPtr {
        return std::make_shared<rfid::UhfInventoryResult>(rfid::UhfTag{epc, {}, -40}, 1, kStart);
    };
    ui::InventoryTableModel model;
    model.setColumns({"EPC", "Count"});
    // Two lists with the same history so far: a view that followed one and is handed the other
    // must not trust the first one's mark.
    services::InventoryList first;
    first.merge({row("A"), row("B")});
    services::InventoryList second;
    second.merge({row("C"), row("D")});
    model.syncRows(first);
    second.merge({row("C")});
    model.syncRows(second);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.cellTexts(0), (QStringList{"C", "2"}));
    EXPECT_EQ(model.cellTexts(1), (QStringList{"D", "1"}));
}

TEST(InventoryTableModelTest, AHugeBatchIsTakenInAStepAtATimeInTheOrderItCame) {
    const auto row = [](int tag) -> rfid::InventoryResultPtr {
        return std::make_shared<rfid::UhfInventoryResult>(
            rfid::UhfTag{QStringLiteral("E%1").arg(tag), {}, -40}, 1, kStart);
    };
    ui::InventoryTableModel model;
    model.setColumns({"EPC", "Count"});
    services::InventoryList list;
    QList<rfid::InventoryResultPtr> batch;
    for (int tag = 0; tag < 250; ++tag) {
        batch << row(tag);
    }
    list.merge(batch);
    struct Step {
        int rows;
        bool more;
    };
    // Appended rows, a hundred a step.
    for (const Step step : {Step{100, true}, Step{200, true}, Step{250, false}}) {
        EXPECT_EQ(model.syncRows(list, 100), step.more);
        EXPECT_EQ(model.rowCount(), step.rows);
    }
    // A round over every tag again, and ten new ones: the repeats first, then the new rows.
    for (int tag = 0; tag < 260; ++tag) {
        batch.append(row(tag));
    }
    list.merge(batch.mid(250));
    EXPECT_TRUE(model.syncRows(list, 100));
    EXPECT_EQ(model.cellTexts(99), (QStringList{"E99", "2"}));
    EXPECT_EQ(model.cellTexts(100), (QStringList{"E100", "1"}));
    EXPECT_TRUE(model.syncRows(list, 100));
    EXPECT_EQ(model.cellTexts(199), (QStringList{"E199", "2"}));
    EXPECT_EQ(model.cellTexts(200), (QStringList{"E200", "1"}));
    EXPECT_EQ(model.rowCount(), 250);
    // The last fifty repeats leave room in the step for the new rows.
    EXPECT_FALSE(model.syncRows(list, 100));
    EXPECT_EQ(model.cellTexts(249), (QStringList{"E249", "2"}));
    EXPECT_EQ(model.rowCount(), 260);
    EXPECT_FALSE(model.syncRows(list, 100));
}

}  // namespace
}  // namespace tagbench
