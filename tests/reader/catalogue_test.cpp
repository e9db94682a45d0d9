// The reader catalogue: which class and which capabilities each hardware name gets.
#include <gtest/gtest.h>
#include <QList>
#include <QStringList>
#include <memory>

#include <qcoro/qcorotask.h>

#include "reader/hf/hf_reader_ascii.h"
#include "reader/hf/hf_reader_at.h"
#include "reader/models/reader_catalogue.h"
#include "reader/models/reader_models.h"
#include "reader/uhf/uhf_reader_ascii.h"
#include "reader/uhf/uhf_reader_at.h"
#include "support/fake_transport.h"
#include "support/task_outcome.h"

namespace tagbench {
namespace {

using test::FakeTransport;

// The cast yields null for a null reader or an unrelated class, so both give false. A class
// derived from T also counts, which lets one reader pass both the model check and the family
// check. Each instantiation is a plain function, so the tables below can store it as a function
// pointer.
template <typename T>
bool isA(const reader::Reader* reader) {
    return dynamic_cast<const T*>(reader) != nullptr;
}

// The upper bound is included: range(9) holds the ten values 0 to 9, and range(-1) would be empty.
QList<int> range(int last) {
    QList<int> values;
    for (int v = 0; v <= last; ++v) {
        values << v;
    }
    return values;
}

// What each model must be, written down independently of the catalogue's own table.
struct ModelCase {
    // Also becomes the test's name once dashes are replaced, so two rows must not end up with the
    // same text.
    const char* hardwareName;
    bool (*isModel)(const reader::Reader*);
    bool (*isFamily)(const reader::Reader*);
    // The sign selects the branch of the test: zero or more expects UHF settings, a negative value
    // HF settings.
    int maxPower;  // -1 for HF models
    // Compared as an ordered list, and only for UHF rows; HF rows leave it empty.
    QStringList regions;
    bool beeper;
    int antennas;
    int pins;  // inputs and outputs each
};

// These lists must stay above kModels: objects at namespace scope in one source file are
// initialized from top to bottom, and the rows copy them.
const QStringList etsiFcc{"ETSI", "FCC"};
const QStringList etsi{"ETSI"};
const QStringList fcc{"FCC"};

const ModelCase kModels[] = {
    {"KESTRELMX", isA<reader::ReaderKestrelMx>, isA<reader::UhfReaderAscii>, 9, etsiFcc, false, 1,
     0},
    {"BENCHTAG_UHF", isA<reader::ReaderBenchTagUhf>, isA<reader::UhfReaderAscii>, 9, etsiFcc, true,
     1, 0},
    {"MINNOWG2", isA<reader::ReaderMinnowG2>, isA<reader::UhfReaderAscii>, 9, etsiFcc, false, 1, 0},
    {"KESTREL_LR", isA<reader::ReaderKestrelLR>, isA<reader::UhfReaderAt>, 30, etsiFcc, false, 4,
     4},
    {"KESTREL_FL", isA<reader::ReaderKestrelFL>, isA<reader::UhfReaderAt>, 30, etsiFcc, false, 2,
     4},
    {"MINNOWG2_V2", isA<reader::ReaderMinnowG2V2>, isA<reader::UhfReaderAt>, 21, etsiFcc, false, 1,
     2},
    {"MINNOWG2-MINI_V2", isA<reader::ReaderMinnowG2MiniV2>, isA<reader::UhfReaderAt>, 9, etsiFcc,
     false, 1, 1},
    {"VXG2", isA<reader::ReaderVXG2>, isA<reader::UhfReaderAt>, 9, etsi, false, 1, 0},
    {"VXG2_E", isA<reader::ReaderVXG2E>, isA<reader::UhfReaderAt>, 9, etsi, false, 1, 0},
    {"VXG2_F", isA<reader::ReaderVXG2F>, isA<reader::UhfReaderAt>, 9, fcc, false, 1, 0},
    {"BENCHTAG_UHF_V2_E", isA<reader::ReaderBenchTagUhfV2E>, isA<reader::UhfReaderAt>, 9, etsi,
     true, 1, 0},
    {"BENCHTAG_UHF_V2_F", isA<reader::ReaderBenchTagUhfV2F>, isA<reader::UhfReaderAt>, 9, fcc, true,
     1, 0},
    {"BENCHTAG_ISO",
     isA<reader::ReaderBenchTagIso>,
     isA<reader::HfReaderAscii>,
     -1,
     {},
     false,
     1,
     0},
    {"HERON_MX", isA<reader::ReaderHeronMx>, isA<reader::HfReaderAscii>, -1, {}, false, 1, 0},
    {"MINNOW15", isA<reader::ReaderMinnow15>, isA<reader::HfReaderAscii>, -1, {}, false, 1, 0},
    {"BENCHTAG_NFC", isA<reader::ReaderBenchTagNfc>, isA<reader::HfReaderAt>, -1, {}, true, 1, 0},
    {"VX_NFC", isA<reader::ReaderVxNfc>, isA<reader::HfReaderAt>, -1, {}, false, 1, 0},
    {"MINNOW_NFC", isA<reader::ReaderMinnowNfc>, isA<reader::HfReaderAt>, -1, {}, false, 1, 0},
};

// Empty on purpose of the parameter alone: each row runs as its own test, and the test body builds
// its own transport and reader.
class CatalogueModels : public testing::TestWithParam<ModelCase> {};

TEST_P(CatalogueModels, BuildsTheModelOverTheTransportWithItsCapabilities) {
    const ModelCase& model = GetParam();
    // Declared before the reader so that it is destroyed after it; the reader keeps a pointer to
    // this object.
    FakeTransport transport;
    const std::unique_ptr<reader::Reader> reader =
        reader::getReaderImplementationByName(&transport, QString::fromLatin1(model.hardwareName));
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(model.isModel(reader.get()));
    EXPECT_TRUE(model.isFamily(reader.get()));
    EXPECT_EQ(reader->transport(), &transport);
    EXPECT_EQ(transport.connectCalls(), 0) << "the catalogue must not connect the reader";

    const reader::ReaderSettings& settings = reader->settings();
    const bool uhf = model.maxPower >= 0;
    // Taken from the class of the reader that was built, not from the row, since the row has no
    // field for the command family.
    const bool at = isA<reader::UhfReaderAt>(reader.get()) || isA<reader::HfReaderAt>(reader.get());
    EXPECT_EQ(settings.hasBeeper(), model.beeper);
    EXPECT_EQ(settings.hasOutputs(), model.pins > 0);
    EXPECT_EQ(settings.hasInputs(), model.pins > 0);
    // Answers that report more antennas or pins than these are refused.
    EXPECT_EQ(settings.modelAntennas(), model.antennas);
    EXPECT_EQ(settings.modelPins(), model.pins);
    EXPECT_EQ(settings.isUhfDevice(), uhf);
    EXPECT_EQ(settings.isHfDevice(), !uhf);
    // Both conditions are needed: KESTREL_LR (UHF, AT) expects true, while KESTRELMX (UHF, ASCII)
    // and BENCHTAG_NFC (HF, AT) expect false.
    EXPECT_EQ(settings.supportsInventoryReport(), uhf && at);
    EXPECT_FALSE(settings.isActive());
    if (uhf) {
        // A cast to a reference throws std::bad_cast on the wrong type, so a UHF model with
        // another kind of settings record fails here instead of passing on a null pointer.
        const auto& uhfSettings = dynamic_cast<const reader::UhfReaderSettings&>(settings);
        // The list must match in content and order: a maximum of 30 means the 31 steps 0, 1, ...
        // 30.
        EXPECT_EQ(uhfSettings.possiblePowerValues, range(model.maxPower));
        EXPECT_EQ(uhfSettings.possibleRegionValues, model.regions);
        EXPECT_EQ(uhfSettings.possibleQValues, range(15));
    } else {
        const auto& hfSettings = dynamic_cast<const reader::HfReaderSettings&>(settings);
        EXPECT_TRUE(hfSettings.tagTypes.isEmpty());
        EXPECT_FALSE(hfSettings.mode.has_value());
    }
}

// GoogleTest accepts only letters, digits and underscores in a parameterized test's name, so
// MINNOWG2-MINI_V2 runs as MINNOWG2_MINI_V2. That still differs from MINNOWG2_V2, as the names
// must be unique.
INSTANTIATE_TEST_SUITE_P(AllModels, CatalogueModels, testing::ValuesIn(kModels),
                         [](const testing::TestParamInfo<ModelCase>& info) {
                             std::string name = info.param.hardwareName;
                             for (char& c : name) {
                                 if (c == '-') {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

TEST(Catalogue, MatchesTheWholeNameInAnyCase) {
    struct NameCase {
        const char* name;
        bool (*isModel)(const reader::Reader*);  // nullptr: no reader
    };
    // The accepted names vary only in case. The refused ones are near misses: a space at either
    // end, a mere prefix (KESTREL, VXG), a longer name and the empty string, so neither trimming
    // nor partial matching may creep in.
    const NameCase cases[] = {
        {"kestrel_lr", isA<reader::ReaderKestrelLR>},
        {"Kestrel_Lr", isA<reader::ReaderKestrelLR>},
        {"minnowg2-mini_v2", isA<reader::ReaderMinnowG2MiniV2>},
        {"vxg2", isA<reader::ReaderVXG2>},
        {"vxg2_e", isA<reader::ReaderVXG2E>},
        {"heron_mx", isA<reader::ReaderHeronMx>},
        {"KESTREL_LR ", nullptr},
        {" KESTREL_LR", nullptr},
        {"KESTREL", nullptr},
        {"KESTREL_LR_X", nullptr},
        {"VXG", nullptr},
        {"", nullptr},
    };
    FakeTransport transport;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reader =
            reader::getReaderImplementationByName(&transport, QString::fromLatin1(c.name));
        // A null check function marks a name that must give no reader; the loop moves on before
        // the pointer would be called.
        if (!c.isModel) {
            EXPECT_EQ(reader, nullptr);
            continue;
        }
        ASSERT_NE(reader, nullptr);
        EXPECT_TRUE(c.isModel(reader.get()));
    }
    // Same capabilities, still two models.
    const auto vxg2 = reader::getReaderImplementationByName(&transport, QStringLiteral("VXG2"));
    // The VXG2 and VXG2_E rows hold equal values, so only the class can tell a mix-up of the two
    // apart.
    EXPECT_FALSE(isA<reader::ReaderVXG2E>(vxg2.get()));
}

TEST(Catalogue, EveryCallMakesANewReaderWithANewSettingsRecord) {
    FakeTransport transport;
    const auto first =
        reader::getReaderImplementationByName(&transport, QStringLiteral("KESTREL_LR"));
    const auto second =
        reader::getReaderImplementationByName(&transport, QStringLiteral("KESTREL_LR"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both readers are alive at this point, so different addresses really mean different objects.
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(&first->settings(), &second->settings());

    // Changes the first reader's record in place; had the readers shared a record or a list, the
    // change would show in the others.
    auto& firstSettings = dynamic_cast<reader::UhfReaderSettings&>(first->settings());
    firstSettings.region = QStringLiteral("FCC");
    firstSettings.possiblePowerValues.clear();
    const auto& secondSettings = dynamic_cast<const reader::UhfReaderSettings&>(second->settings());
    EXPECT_FALSE(secondSettings.region.has_value());
    // 31 is the count of the values 0 to 30.
    EXPECT_EQ(secondSettings.possiblePowerValues.size(), 31);
    // The second reader existed before the change. This one is built after it, which also catches
    // a change that leaked into whatever the catalogue builds from.
    const auto third =
        reader::getReaderImplementationByName(&transport, QStringLiteral("KESTREL_LR"));
    EXPECT_EQ(dynamic_cast<const reader::UhfReaderSettings&>(third->settings())
                  .possiblePowerValues.size(),
              31);
}

TEST(Catalogue, AsciiModelConnectsButItsOperationsAreUnimplemented) {
    FakeTransport transport;
    const auto reader =
        reader::getReaderImplementationByName(&transport, QStringLiteral("HERON_MX"));
    // The catalogue returns the base type; the inventory and read calls below go through the HF
    // interface. The pointer stays owned by `reader`.
    auto* heron = dynamic_cast<reader::HfReader*>(reader.get());
    ASSERT_NE(heron, nullptr);
    EXPECT_TRUE(QCoro::waitFor(heron->connect()));
    EXPECT_TRUE(transport.isConnected());

    auto inventory = heron->inventory();
    const std::exception_ptr failure = test::failureOf(inventory);
    // Must stop the test when there was no failure, because rethrowing a null exception_ptr is
    // undefined behaviour.
    ASSERT_NE(failure, nullptr);
    EXPECT_THROW(std::rethrow_exception(failure), reader::UnimplementedException);
    auto read = heron->read(0);
    const std::exception_ptr readFailure = test::failureOf(read);
    ASSERT_NE(readFailure, nullptr);
    EXPECT_THROW(std::rethrow_exception(readFailure), reader::UnimplementedException);
    // Covers connecting as well as both operations: none of them may have written anything to the
    // transport.
    EXPECT_TRUE(transport.writes().isEmpty());

    QCoro::waitFor(heron->disconnect());
    EXPECT_FALSE(transport.isConnected());
}

}  // namespace
}  // namespace tagbench
