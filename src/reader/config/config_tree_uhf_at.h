#pragma once

#include "rfid/config_element.h"

namespace tagbench::reader {
class UhfReaderAt;
}

namespace tagbench::reader::config_tree {

// The plain UHF rows (with "Q Start" following "Q Min" and "Q Max"), then the external
// multiplexer, RF mode, inventory switches, Impinj switches, session and high-on-tag rows.
rfid::ConfigElementList uhfAtElements(UhfReaderAt& reader);

}  // namespace tagbench::reader::config_tree
