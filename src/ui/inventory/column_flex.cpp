#include "ui/inventory/column_flex.h"

#include <algorithm>

namespace tagbench::ui {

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

}  // namespace tagbench::ui
