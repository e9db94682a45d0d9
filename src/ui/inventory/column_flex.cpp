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
    const qint64 total = std::accumulate(fit.needed.cbegin(), fit.needed.cend(), qint64{0});
    if (total <= available) {
        QList<int> all(n);
        std::iota(all.begin(), all.end(), 0);
        widths = fit.needed;
        share(widths, all, fit.flex, available - int(total));
        return widths;
    }
    // Short of space: the kept column first, up to its limit; then the other columns, those that
    // give way last, each group in full while it fits, else sharing what is left by need.
    const bool keeps = fit.kept >= 0 && fit.kept < n;
    int left = available;
    if (keeps) {
        widths[fit.kept] = std::min({fit.needed[fit.kept], fit.keptLimit, available});
        left -= widths[fit.kept];
    }
    for (const bool yielding : {false, true}) {
        QList<int> group;
        qint64 need = 0;
        for (int c = 0; c < n; ++c) {
            if ((!keeps || c != fit.kept) && fit.givesWay.value(c, false) == yielding) {
                group.append(c);
                need += fit.needed[c];
            }
        }
        if (need <= left) {
            for (int c : group) {
                widths[c] = fit.needed[c];
            }
            left -= int(need);
        } else {
            share(widths, group, fit.needed, left);
            left = 0;
        }
    }
    // Room the others did not take goes to the kept column beyond its limit (a long number).
    if (keeps) {
        widths[fit.kept] += left;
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
