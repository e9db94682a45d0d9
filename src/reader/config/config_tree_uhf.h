#pragma once

#include "rfid/config_element.h"

namespace tagbench::reader {
class UhfReader;
}

namespace tagbench::reader::config_tree {

// What "Q Start" offers.
enum class QStartChoice {
    // Every Q value the reader accepts.
    anyQValue,
    // The range between the edited "Q Min" and "Q Max"; empty while min is above max, since no
    // start value can make that pair valid.
    betweenMinAndMax,
};

// "Power Values", "Region", "Q Value" and "Mux Sequence", as far as the model has them: the
// whole plain UHF tree, and the first rows of the AT tree.
rfid::ConfigElementList uhfElements(UhfReader& reader, QStartChoice qStart);

}  // namespace tagbench::reader::config_tree
