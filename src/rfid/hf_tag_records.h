#pragma once

#include "rfid/ntag_mirror_mode.h"

namespace tagbench::rfid {

// Small records of the HF tag operations.

// Access-condition bits C1, C2, C3 of one Mifare Classic block.
struct MfcAccessBits {
    bool c1 = false;
    bool c2 = false;
    bool c3 = false;
};

// Content of a Mifare Classic value block.
struct MfcValueBlock {
    int value = 0;
    int address = 0;
};

struct NtagAccessConfiguration {
    int page = 0;
    bool readProtection = false;
    int authLimit = 0;
};

struct NtagMirrorConfiguration {
    NtagMirrorMode mode = NtagMirrorMode::off;
    int page = 0;
    int byte = 0;
};

struct NtagCounterConfiguration {
    bool enabled = false;
    bool passwordProtected = false;
};

}  // namespace tagbench::rfid
