/*
 * Checks the settings records that describe UHF and HF readers, without a reader or a transport.
 * The tests build records directly, then read their defaults and bounds or fill optional fields
 * and ask isActive() whether enough is known. UHF records become active through region, output
 * power and three Q values, HF records through the mode alone. One table compares the capabilities
 * of five record kinds through their base class, and the last test makes sure that changing one
 * record leaves another untouched.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "reader/config/config_tree_parts.h"
#include "reader/settings/hf_ascii_reader_settings.h"
#include "reader/settings/hf_at_reader_settings.h"
#include "reader/settings/uhf_ascii_reader_settings.h"
#include "reader/settings/uhf_at_reader_settings.h"

using namespace tagbench;

using tagbench::reader::config_tree::integerRange;

namespace {

TEST(UhfAtReaderSettings, FreshRecordWithDefaultArguments) {
    const reader::UhfAtReaderSettings settings;
    EXPECT_EQ(settings.possiblePowerValues, integerRange(0, 9));
    EXPECT_EQ(settings.minPower(), 0);
    EXPECT_EQ(settings.maxPower(), 9);
    EXPECT_EQ(settings.possibleRegionValues, (QStringList{"ETSI", "FCC"}));
    EXPECT_EQ(settings.possibleSessionValues, (QStringList{"AUTO", "0", "1", "2", "3"}));
    EXPECT_EQ(settings.possibleQValues, integerRange(0, 15));
    EXPECT_EQ(settings.antennaCount, 1);
    EXPECT_EQ(settings.inventoryAntenna, 1);
    EXPECT_EQ(settings.muxAntenna, QList<int>{1});
    EXPECT_TRUE(settings.outputStates.isEmpty());
    EXPECT_TRUE(settings.inputStates.isEmpty());
    EXPECT_FALSE(settings.isActive());
    // The operands are tested for presence, not for their value: an optional holding false or 0
    // would already make this fail. Settings the reader has not reported must start out absent.
    EXPECT_FALSE(settings.outputPower || settings.region || settings.qMin || settings.qMax ||
                 settings.qStart || settings.inventorySettings || settings.fastId ||
                 settings.tagFocus || settings.rfMode || settings.multiplexer || settings.session ||
                 settings.highOnTag || settings.highOnTagPin || settings.highOnTagDuration);
}

TEST(UhfReaderSettings, ModelValuesAndPowerBounds) {
    const reader::UhfAtReaderSettings longRange(integerRange(0, 30), {"ETSI"});
    EXPECT_EQ(longRange.possiblePowerValues.size(), 31);
    EXPECT_EQ(longRange.maxPower(), 30);
    EXPECT_EQ(longRange.possibleRegionValues, QStringList{"ETSI"});

    // Bounds are the smallest and largest values, whatever order the model lists them in.
    const reader::UhfAsciiReaderSettings unordered({12, 5, 30, -2, 7}, {"FCC"});
    // The smallest value, -2, stands fourth and the largest, 30, third, so taking the first or
    // last entry would give 12 or 7 instead.
    EXPECT_EQ(unordered.minPower(), -2);
    EXPECT_EQ(unordered.maxPower(), 30);
    const reader::UhfReaderSettings none({}, {});
    // With no power values both bounds fall back to 0, which callers cannot tell from a list
    // holding just 0.
    EXPECT_EQ(none.minPower(), 0);
    EXPECT_EQ(none.maxPower(), 0);
}

// Leaves out one of the five fields in turn, which proves that each is needed, and then adds it to
// show that the five together are enough.
TEST(UhfReaderSettings, ActiveOnlyOnceRegionPowerAndAllQValuesAreKnown) {
    using Fill = std::function<void(reader::UhfReaderSettings&)>;
    const std::pair<const char*, Fill> fields[] = {
        {"region", [](reader::UhfReaderSettings& s) { s.region = QStringLiteral("ETSI"); }},
        {"outputPower", [](reader::UhfReaderSettings& s) { s.outputPower = QList<int>{5}; }},
        {"qStart", [](reader::UhfReaderSettings& s) { s.qStart = 4; }},
        {"qMax", [](reader::UhfReaderSettings& s) { s.qMax = 15; }},
        {"qMin", [](reader::UhfReaderSettings& s) { s.qMin = 0; }},
    };
    // The binding called skip is the fill function of the field left out. It runs once the record
    // has been seen inactive without that field.
    for (const auto& [missing, skip] : fields) {
        reader::UhfAtReaderSettings settings;
        for (const auto& [name, fill] : fields) {
            // This compares pointers, not text. It works because both loops walk the same array,
            // so a field meets its own name at the same address.
            if (name != missing) {
                fill(settings);
            }
        }
        EXPECT_FALSE(settings.isActive()) << "without " << missing;
        skip(settings);
        EXPECT_TRUE(settings.isActive()) << "with " << missing;
    }
    // An empty power list still counts as known.
    reader::UhfAsciiReaderSettings ascii({0}, {"ETSI"});
    for (const auto& [name, fill] : fields) {
        fill(ascii);
    }
    ascii.outputPower = QList<int>{};
    EXPECT_TRUE(ascii.isActive());
}

// The region is matched exactly. A different case, a trailing space, an empty name or ETSI_HIGH
// gets the five shared modes, while FCC gets eleven.
TEST(UhfAtReaderSettings, RfModesPerRegion) {
    const reader::UhfAtReaderSettings settings;
    const QList<int> fcc{103, 120, 222, 223, 241, 244, 285, 302, 323, 344, 345};
    const QList<int> other{222, 223, 241, 244, 285};
    const std::pair<const char*, QList<int>> cases[] = {
        {"FCC", fcc}, {"ETSI", other}, {"ETSI_HIGH", other},
        {"", other},  {"fcc", other},  {"FCC ", other},
    };
    for (const auto& [region, expected] : cases) {
        EXPECT_EQ(settings.possibleRfModeValues(QString::fromLatin1(region)), expected) << region;
    }

    // The caller gets a list of its own: adding 999 to it must not show up in the next answer for
    // FCC.
    QList<int> first = settings.possibleRfModeValues(QStringLiteral("FCC"));
    first.append(999);
    EXPECT_EQ(settings.possibleRfModeValues(QStringLiteral("FCC")), fcc);
}

TEST(ReaderSettings, CapabilitiesPerKind) {
    const QList<rfid::Membank> atRead{rfid::Membank::epc, rfid::Membank::tid, rfid::Membank::user};
    // The TID bank can be read but neither written nor locked, so it is missing here and in the
    // lock list.
    const QList<rfid::Membank> atWrite{rfid::Membank::epc, rfid::Membank::user};
    const QList<rfid::Membank> atLock{rfid::Membank::epc, rfid::Membank::user, rfid::Membank::lock,
                                      rfid::Membank::kill};
    const struct {
        const char* kind;
        std::function<std::unique_ptr<reader::ReaderSettings>()> make;
        bool uhf, hf, report;
        QList<rfid::Membank> read, write, lock;
    } cases[] = {
        {"UhfAt", [] { return std::make_unique<reader::UhfAtReaderSettings>(); }, true, false, true,
         atRead, atWrite, atLock},
        {"UhfAscii",
         [] {
             return std::make_unique<reader::UhfAsciiReaderSettings>(integerRange(0, 9),
                                                                     QStringList{"ETSI"});
         },
         true,
         false,
         false,
         {},
         {},
         {}},
        {"Uhf",
         [] {
             return std::make_unique<reader::UhfReaderSettings>(integerRange(0, 9),
                                                                QStringList{"ETSI"});
         },
         true,
         false,
         false,
         {},
         {},
         {}},
        {"HfAt",
         [] { return std::make_unique<reader::HfAtReaderSettings>(); },
         false,
         true,
         false,
         {},
         {},
         {}},
        {"HfAscii",
         [] { return std::make_unique<reader::HfAsciiReaderSettings>(); },
         false,
         true,
         false,
         {},
         {},
         {}},
    };
    // The calls go through a base class pointer, so this checks what code that knows just
    // ReaderSettings gets to see of the concrete kind.
    for (const auto& c : cases) {
        const auto settings = c.make();
        EXPECT_EQ(settings->isUhfDevice(), c.uhf) << c.kind;
        EXPECT_EQ(settings->isHfDevice(), c.hf) << c.kind;
        EXPECT_EQ(settings->supportsInventoryReport(), c.report) << c.kind;
        EXPECT_EQ(settings->readMembanks(), c.read) << c.kind;
        EXPECT_EQ(settings->writeMembanks(), c.write) << c.kind;
        EXPECT_EQ(settings->lockMembanks(), c.lock) << c.kind;
        // Beeper and pins belong to particular models, never to a family.
        EXPECT_FALSE(settings->hasBeeper() || settings->hasOutputs() || settings->hasInputs())
            << c.kind;
        EXPECT_FALSE(settings->isActive()) << c.kind;
        EXPECT_EQ(settings->antennaCount, 1) << c.kind;
        EXPECT_EQ(settings->inventoryAntenna, 1) << c.kind;
    }
}

TEST(HfReaderSettings, ActiveAsSoonAsTheModeIsKnown) {
    reader::HfAtReaderSettings settings;
    EXPECT_TRUE(settings.tagTypes.isEmpty());
    EXPECT_FALSE(settings.mode || settings.afi || settings.radioModulation ||
                 settings.radioSubcarrier);
    // Other known settings do not make the record active. They are cleared again before the mode
    // is set, so the later change can come from the mode alone.
    settings.afi = 7;
    settings.radioSubcarrier = QStringLiteral("DOUBLE");
    EXPECT_FALSE(settings.isActive());
    settings.afi.reset();
    settings.radioSubcarrier.reset();
    settings.mode = QStringLiteral("ISO14A");
    EXPECT_TRUE(settings.isActive());
    // A null string in the optional is still a present value, so the record stays active.
    settings.mode = QString();
    EXPECT_TRUE(settings.isActive());
}

TEST(ReaderSettings, RecordsAreIndependent) {
    reader::UhfAtReaderSettings first;
    reader::UhfAtReaderSettings second;
    // QList shares its data between copies until one is written to. These writes must detach from
    // anything shared, so that the second record keeps its single antenna and its five sessions.
    first.muxAntenna.append(2);
    first.possibleSessionValues.removeFirst();
    first.inventorySettings = rfid::UhfInvSettings{false, true, false, false};
    EXPECT_EQ(second.muxAntenna, QList<int>{1});
    EXPECT_EQ(second.possibleSessionValues.size(), 5);
    EXPECT_FALSE(second.inventorySettings);
}

}  // namespace
