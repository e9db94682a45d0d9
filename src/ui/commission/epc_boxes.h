#pragma once

#include <QString>
#include <optional>

class QComboBox;
class QWidget;

namespace tagbench::ui {

// The drop-downs of the EPC screens. The scheme box lists the EPC schemes by their tag-URI names
// ("sgtin-96"), after a first entry "Default" (the input's own scheme, else the 96-bit one of its
// kind) when `withDefault`; the filter box lists "Default" (the tag URI's filter, else 0) and the
// filter values 0 to 7.
QComboBox* schemeBox(bool withDefault, QWidget* parent);
QComboBox* filterBox(QWidget* parent);

// The chosen scheme's name, empty for "Default".
QString chosenScheme(const QComboBox* box);
// The chosen filter value, nothing for "Default".
std::optional<int> chosenFilter(const QComboBox* box);

}  // namespace tagbench::ui
