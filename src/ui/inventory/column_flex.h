#pragma once

#include <QList>

namespace tagbench::ui {

// Flex factors of the table columns from their content widths (the widest of the header and the
// kept cells of each column): each width is divided by the number of columns, the narrowest share
// is the unit, and a column gets half its number of units, rounded up. The narrowest column gets
// 1, one twice as wide still 1, one three times as wide 2.
QList<int> columnFlexFactors(const QList<int>& widths);

}  // namespace tagbench::ui
