#pragma once

#include "rfid/config_element.h"

namespace tagbench::reader {
class HfReader;
}

namespace tagbench::reader::config_tree {

// AFI and the radio interface; they exist only in ISO 15693 mode, so any other mode (or an
// unknown one) has no elements.
rfid::ConfigElementList hfElements(HfReader& reader);

}  // namespace tagbench::reader::config_tree
