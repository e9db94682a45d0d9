#include <gtest/gtest.h>
#include <QList>

#include "rfid/hex_string.h"
#include "rfid/tid_decoder.h"
#include "support/qstring_printer.h"

namespace tagbench {
namespace {

TEST(TidDecoder, NamesTheClassMaskDesignerAndModelWhereTheListKnowsThem) {
    struct Case {
        const char* tid;
        QString text;  // empty: nothing decoded
    };
    const QList<Case> cases{
        {"E2801160200074CF",
         "Class GS1 EPCglobal (E2h) \u00b7 Mask designer Impinj (001h) \u00b7 "
         "Model Monza R6 (160h) \u00b7 Extended TID"},
        {"E2003412",
         "Class GS1 EPCglobal (E2h) \u00b7 Mask designer Alien Technology (003h) "
         "\u00b7 Model Higgs 3 (412h)"},
        // The extended-TID bit is not part of the mask designer.
        {"E2806894",
         "Class GS1 EPCglobal (E2h) \u00b7 Mask designer NXP Semiconductors (006h) "
         "\u00b7 Model 894h \u00b7 Extended TID"},
        // A mask designer and a model the list does not know stay numbers.
        {"E21FF123", "Class GS1 EPCglobal (E2h) \u00b7 Mask designer 1FFh \u00b7 Model 123h"},
        // A known model number under another designer is not that model.
        {"E2002160",
         "Class GS1 EPCglobal (E2h) \u00b7 Mask designer Texas Instruments (002h) "
         "\u00b7 Model 160h"},
        {"E004", "Class ISO/IEC 7816-6 (E0h) \u00b7 Mask designer NXP Semiconductors (04h)"},
        {"E0FF01", "Class ISO/IEC 7816-6 (E0h) \u00b7 Mask designer FFh"},
        {"E28011", ""},  // too short for the GS1 class
        {"E0", ""},
        {"3000", ""},  // no class of the list
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tid);
        const std::optional<rfid::TidInfo> info =
            rfid::decodeTid(rfid::hexStringToBytes(QString::fromLatin1(c.tid)));
        EXPECT_EQ(info ? info->toText() : QString(), c.text);
    }
}

}  // namespace
}  // namespace tagbench
