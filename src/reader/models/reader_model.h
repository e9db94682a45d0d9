#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tagbench::reader {

enum class ReaderFamily { uhfAt, uhfAscii, hfAt, hfAscii };

enum class RegionChoice { none, etsiAndFcc, etsiOnly, fccOnly };

// One supported reader model: how it identifies itself, which reader class drives it and what
// its settings record reports. Everything else a model does comes from its family's reader.
struct ReaderModel {
    std::string_view hardwareName;  // upper case, as the catalogue compares it
    std::string_view className;
    std::string_view settingsClassName;
    ReaderFamily family;
    int maxPower;  // UHF: the model accepts the power levels 0 to maxPower
    RegionChoice regions;
    bool hasBeeper;
    int antennas;
    int pins;  // inputs and outputs each; a model with pins has both

    constexpr bool isUhf() const {
        return family == ReaderFamily::uhfAt || family == ReaderFamily::uhfAscii;
    }
};

// The catalogue: every model the program connects to.
inline constexpr std::array<ReaderModel, 18> readerModels{{
    // clang-format off
    // hardware name        model class              settings class                   family                   power  regions                    beeper antennas pins
    {"KESTRELMX",         "ReaderKestrelMx",       "KestrelMxReaderSettings",       ReaderFamily::uhfAscii,  9,  RegionChoice::etsiAndFcc, false, 1, 0},
    {"BENCHTAG_UHF",      "ReaderBenchTagUhf",     "BenchTagUhfReaderSettings",     ReaderFamily::uhfAscii,  9,  RegionChoice::etsiAndFcc, true,  1, 0},
    {"MINNOWG2",          "ReaderMinnowG2",        "MinnowG2ReaderSettings",        ReaderFamily::uhfAscii,  9,  RegionChoice::etsiAndFcc, false, 1, 0},
    {"KESTREL_LR",        "ReaderKestrelLR",       "KestrelLrReaderSettings",       ReaderFamily::uhfAt,     30, RegionChoice::etsiAndFcc, false, 4, 4},
    {"KESTREL_FL",        "ReaderKestrelFL",       "KestrelFlReaderSettings",       ReaderFamily::uhfAt,     30, RegionChoice::etsiAndFcc, false, 2, 4},
    {"MINNOWG2_V2",       "ReaderMinnowG2V2",      "MinnowG2V2ReaderSettings",      ReaderFamily::uhfAt,     21, RegionChoice::etsiAndFcc, false, 1, 2},
    {"MINNOWG2-MINI_V2",  "ReaderMinnowG2MiniV2",  "MinnowG2MiniV2ReaderSettings",  ReaderFamily::uhfAt,     9,  RegionChoice::etsiAndFcc, false, 1, 1},
    {"VXG2",              "ReaderVXG2",            "VXG2ReaderSettings",            ReaderFamily::uhfAt,     9,  RegionChoice::etsiOnly,   false, 1, 0},
    {"VXG2_E",            "ReaderVXG2E",           "VXG2EReaderSettings",           ReaderFamily::uhfAt,     9,  RegionChoice::etsiOnly,   false, 1, 0},
    {"VXG2_F",            "ReaderVXG2F",           "VXG2FReaderSettings",           ReaderFamily::uhfAt,     9,  RegionChoice::fccOnly,    false, 1, 0},
    {"BENCHTAG_UHF_V2_E", "ReaderBenchTagUhfV2E",  "BenchTagUhfV2EReaderSettings",  ReaderFamily::uhfAt,     9,  RegionChoice::etsiOnly,   true,  1, 0},
    {"BENCHTAG_UHF_V2_F", "ReaderBenchTagUhfV2F",  "BenchTagUhfV2FReaderSettings",  ReaderFamily::uhfAt,     9,  RegionChoice::fccOnly,    true,  1, 0},
    {"BENCHTAG_ISO",      "ReaderBenchTagIso",     "BenchTagIsoReaderSettings",     ReaderFamily::hfAscii,   0,  RegionChoice::none,       false, 1, 0},
    {"HERON_MX",          "ReaderHeronMx",         "HeronMxReaderSettings",         ReaderFamily::hfAscii,   0,  RegionChoice::none,       false, 1, 0},
    {"MINNOW15",          "ReaderMinnow15",        "Minnow15ReaderSettings",        ReaderFamily::hfAscii,   0,  RegionChoice::none,       false, 1, 0},
    {"BENCHTAG_NFC",      "ReaderBenchTagNfc",     "BenchTagNfcReaderSettings",     ReaderFamily::hfAt,      0,  RegionChoice::none,       true,  1, 0},
    {"VX_NFC",            "ReaderVxNfc",           "VxNfcReaderSettings",           ReaderFamily::hfAt,      0,  RegionChoice::none,       false, 1, 0},
    {"MINNOW_NFC",        "ReaderMinnowNfc",       "MinnowNfcReaderSettings",       ReaderFamily::hfAt,      0,  RegionChoice::none,       false, 1, 0},
    // clang-format on
}};

// The row of a hardware name; a name that is not in the catalogue does not compile.
consteval std::size_t modelRow(std::string_view hardwareName) {
    for (std::size_t row = 0; row < readerModels.size(); ++row) {
        if (readerModels[row].hardwareName == hardwareName) {
            return row;
        }
    }
    throw "not a hardware name of the catalogue";
}

}  // namespace tagbench::reader
