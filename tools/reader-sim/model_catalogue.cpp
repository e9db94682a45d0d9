/*
 * Holds the table of simulated models and looks a model up by its hardware name. The table is
 * built on first use and stays until the program exits, so the references and pointers handed out
 * remain valid, which PtyServer relies on when it keeps a reference to its model.
 */
#include "model_catalogue.h"

namespace tagbench::sim {

namespace {

const QList<QByteArray> kEtsiFcc{"ETSI", "FCC"};
const QList<QByteArray> kEtsi{"ETSI"};
const QList<QByteArray> kFcc{"FCC"};

}  // namespace

// Names in the table have to be in upper case, because find() converts only the name it is given.
// HF rows carry 0 for both power limits and an empty region list.
const QList<ModelInfo>& ModelCatalogue::models() {
    using P = Protocol;
    using B = Band;
    // name, protocol, band, antennas, power range, regions, beeper, pins
    static const QList<ModelInfo> table{
        {"KESTRELMX", P::Ascii, B::Uhf, 1, 0, 9, kEtsiFcc, false, 0},
        {"BENCHTAG_UHF", P::Ascii, B::Uhf, 1, 0, 9, kEtsiFcc, true, 0},
        {"MINNOWG2", P::Ascii, B::Uhf, 1, 0, 9, kEtsiFcc, false, 0},
        {"KESTREL_LR", P::At, B::Uhf, 4, 0, 30, kEtsiFcc, false, 4},
        {"KESTREL_FL", P::At, B::Uhf, 2, 0, 30, kEtsiFcc, false, 4},
        {"MINNOWG2_V2", P::At, B::Uhf, 1, 0, 21, kEtsiFcc, false, 2},
        {"MINNOWG2-MINI_V2", P::At, B::Uhf, 1, 0, 9, kEtsiFcc, false, 1},
        {"VXG2", P::At, B::Uhf, 1, 0, 9, kEtsi, false, 0},
        {"VXG2_E", P::At, B::Uhf, 1, 0, 9, kEtsi, false, 0},
        {"VXG2_F", P::At, B::Uhf, 1, 0, 9, kFcc, false, 0},
        {"BENCHTAG_UHF_V2_E", P::At, B::Uhf, 1, 0, 9, kEtsi, true, 0},
        {"BENCHTAG_UHF_V2_F", P::At, B::Uhf, 1, 0, 9, kFcc, true, 0},
        {"BENCHTAG_ISO", P::Ascii, B::Hf, 1, 0, 0, {}, false, 0},
        {"HERON_MX", P::Ascii, B::Hf, 1, 0, 0, {}, false, 0},
        {"MINNOW15", P::Ascii, B::Hf, 1, 0, 0, {}, false, 0},
        {"BENCHTAG_NFC", P::At, B::Hf, 1, 0, 0, {}, true, 0},
        {"VX_NFC", P::At, B::Hf, 1, 0, 0, {}, false, 0},
        {"MINNOW_NFC", P::At, B::Hf, 1, 0, 0, {}, false, 0},
    };
    return table;
}

// Whole names are compared: "kestrel_lr" becomes "KESTREL_LR" and matches, while "KESTREL" alone
// gives nullptr.
const ModelInfo* ModelCatalogue::find(const QByteArray& name) {
    const QByteArray wanted = name.toUpper();
    for (const ModelInfo& model : models()) {
        if (model.hardwareName == wanted) {
            return &model;
        }
    }
    return nullptr;
}

}  // namespace tagbench::sim
