#include "ui/inventory/column_flex.h"

#include <algorithm>
#include <numeric>

#include "rfid/table_header_element.h"

namespace tagbench::ui {

namespace {

// Shares `room` among the columns in proportion to their weights; the last one listed takes
// what rounding leaves.
void share(QList<int>& widths, const QList<int>& columns, const QList<int>& weights, int room) {
    if (columns.isEmpty() || room <= 0) {
        return;
    }
    qint64 total = 0;
    for (int c : columns) {
        total += std::max(0, weights[c]);
    }
    int given = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const int c = columns[i];
        const int part = i + 1 == columns.size() || total == 0
                             ? room - given
                             : int(qint64(room) * std::max(0, weights[c]) / total);
        widths[c] += part;
        given += part;
    }
}

}  // namespace

QList<int> columnFlexFactors(const QList<int>& widths) {
    QList<int> flex;
    if (widths.isEmpty()) {
        return flex;
    }
    const int n = static_cast<int>(widths.size());
    QList<int> shares;
    shares.reserve(n);
    for (int width : widths) {
        shares.append(std::max(0, width) / n);
    }
    // Columns narrower than their count of columns (empty names and cells) would make the unit 0.
    const int unit = std::max(1, *std::min_element(shares.cbegin(), shares.cend()));
    flex.reserve(n);
    for (int share : shares) {
        flex.append(std::max(1, (share / unit + 1) / 2));
    }
    return flex;
}

QList<int> fitColumnWidths(const ColumnFit& fit, int available) {
    const auto n = fit.needed.size();
    QList<int> widths(n, 0);
    if (n == 0 || fit.flex.size() != n) {
        return widths;
    }
    available = std::max(0, available);
    QList<int> all(n);
    std::iota(all.begin(), all.end(), 0);
    const qint64 total = std::accumulate(fit.needed.cbegin(), fit.needed.cend(), qint64{0});
    if (total <= available) {
        widths = fit.needed;
        share(widths, all, fit.flex, available - int(total));
        return widths;
    }
    const bool keeps = fit.kept >= 0 && fit.kept < n;
    QList<int> others;
    qint64 othersNeed = 0;
    for (int c : all) {
        if (!keeps || c != fit.kept) {
            others.append(c);
            othersNeed += fit.needed[c];
        }
    }
    const int held = keeps ? std::min({fit.needed[fit.kept], fit.keptLimit, available}) : 0;
    if (keeps && othersNeed + held <= available) {
        // Only the kept column is too long (a long tag number): the others show in full.
        for (int c : others) {
            widths[c] = fit.needed[c];
        }
        widths[fit.kept] = available - int(othersNeed);
        return widths;
    }
    if (keeps) {
        widths[fit.kept] = held;
    }
    share(widths, others, fit.needed, available - held);
    if (others.isEmpty() && keeps) {
        widths[fit.kept] = available;
    }
    return widths;
}

int keptColumnOf(const QStringList& names) {
    for (rfid::TableColumn column : {rfid::TableColumn::epc, rfid::TableColumn::uid}) {
        const auto found = names.indexOf(rfid::protocolWord(column));
        if (found >= 0) {
            return int(found);
        }
    }
    return -1;
}

bool elidesInTheMiddle(QStringView name) {
    const rfid::TableColumn numbers[] = {rfid::TableColumn::epc, rfid::TableColumn::tid,
                                         rfid::TableColumn::uid};
    return std::find(std::begin(numbers), std::end(numbers), rfid::tableColumnFromName(name)) !=
           std::end(numbers);
}

}  // namespace tagbench::ui
