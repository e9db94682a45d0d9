#pragma once

#include <QList>
#include <QStringList>
#include <QStringView>

namespace tagbench::ui {

// Flex factors of the table columns from their content widths (the widest of the header and the
// kept cells of each column): each width is divided by the number of columns, the narrowest share
// is the unit, and a column gets half its number of units, rounded up. The narrowest column gets
// 1, one twice as wide still 1, one three times as wide 2.
QList<int> columnFlexFactors(const QList<int>& widths);

// How the columns of a table share its width.
struct ColumnFit {
    // Each column's widest text (header or cell) with its padding.
    QList<int> needed;
    QList<int> flex;
    // The column that holds its width first when space is short (-1: none), and how much of it
    // it holds then.
    int kept = -1;
    int keptLimit = 0;
    // Columns that give up their width before the others (true), e.g. a second tag number that
    // reads well cut in the middle; missing entries count as false.
    QList<bool> givesWay;
};

// Pixel widths that fill `available`. When every column fits, each gets what it needs and the
// room left over is shared by the flex factors. When space is short, the kept column holds up to
// its limit, then the other columns get what they need, those that give way last; the group that
// no longer fits shares what is left by need and cuts its texts. Room left at the end goes to the
// kept column.
QList<int> fitColumnWidths(const ColumnFit& fit, int available);

// The column of the tag's own number (EPC, else UID), which keeps its width first; -1 for none.
int keptColumnOf(const QStringList& names);
// Tag numbers (EPC, TID, UID) are cut in the middle, so that both ends stay readable.
bool elidesInTheMiddle(QStringView name);

}  // namespace tagbench::ui
