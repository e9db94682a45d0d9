// The configuration service end to end: the real reader connector over TCP to the reader
// simulator, settings loaded after connect, element writes that reach the reader and read back.
#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <memory>

#include <qcoro/qcorotask.h>

#include "reader/hf/hf_reader_at.h"
#include "reader/uhf/uhf_reader_at.h"
#include "rfid/bool_config_element.h"
#include "rfid/config_element_group.h"
#include "rfid/num_config_element.h"
#include "rfid/string_config_element.h"
#include "services/config/reader_config_notifier.h"
#include "services/connection/device_info_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/frame/application_directory_notifier.h"
#include "services/frame/logging_notifier.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "sim/sim_process.h"
#include "support/recording_message_area.h"
#include "support/temporary_documents.h"

namespace tagbench {
namespace {

using IntElement = rfid::NumConfigElement<int>;

// Drives ReaderConfigNotifier against a simulated reader, with the services it needs built by hand
// in the fixture. A test first calls connectTo, then takes copies of config elements with edited,
// changes them and hands them to changeConfigValue. Results are checked on three sides: the
// notifier's own values, the reader's answers and the recorded error messages. QCoro::waitFor runs
// each coroutine to its end, so those steps finish in order; the TID and RSSI switches are
// followed by a wait for the changed signal instead.
class ConfigSimTest : public testing::Test {
protected:
    ConfigSimTest() { directory.setApplicationTitle(); }

    // Starts the simulator as the model, connects and runs the connect hook as the inventory
    // service does.
    void connectTo(const char* model) {
        // Comes before the settings below, which need sim.port(). The ASSERT macros return from
        // the enclosing function without a value, so this helper has to return void.
        ASSERT_TRUE(sim.start({"--model", model}));
        QCoro::waitFor(connector.setConnectionSettings(
            {device::ConnectionType::tcp, QStringLiteral("127.0.0.1"), sim.port(), std::nullopt,
             115200},
            false));
        QCoro::waitFor(connector.connect());
        ASSERT_EQ(connector.connectionState(), services::DeviceConnectionState::connected)
            << errors();
        // Called by hand, because this fixture has no inventory service to react to the
        // connection. It loads the settings that the tests read right afterwards.
        QCoro::waitFor(notifier.onConnected());
    }

    std::string errors() const {
        return messages.errorTexts().join(QStringLiteral(" | ")).toStdString();
    }

    // A copy of the named element, as the configuration dialog edits it.
    template <typename E = rfid::ConfigElement>
    std::shared_ptr<E> edited(const QString& name) {
        // There may be no list at all; that ends in the same recorded failure as an unknown name.
        const std::optional<rfid::ConfigElementList> elements = notifier.config();
        if (elements) {
            for (const rfid::ConfigElementPtr& element : *elements) {
                if (element->name == name) {
                    // The caller changes this copy and passes it to changeConfigValue. The cast
                    // gives null when the element is not an E, and no failure is recorded for
                    // that.
                    return std::dynamic_pointer_cast<E>(element->copy());
                }
            }
        }
        ADD_FAILURE() << "no element " << name.toStdString();
        return nullptr;
    }

    // Looks the element up on each call, so it shows what the notifier holds now. A missing
    // element gives an empty string and a recorded failure; a missing child, or a child name on an
    // element that is no group, gives a null string without one. After connecting to KESTREL_LR,
    // "Q Value" with "Q Max" gives "15".
    QString valueOf(const QString& name, const QString& child = {}) {
        auto element = edited(name);
        if (!element) {
            return {};
        }
        if (child.isEmpty()) {
            return element->valueText();
        }
        auto group = std::dynamic_pointer_cast<rfid::ConfigElementGroup>(element);
        return group && group->child(child) ? group->child(child)->valueText() : QString();
    }

    // Null when no reader is connected or it is of another family. The raw pointer does not keep
    // the reader alive, so use it only while the connector holds that reader.
    reader::UhfReaderAt* uhf() const {
        return dynamic_cast<reader::UhfReaderAt*>(connector.reader().get());
    }
    reader::HfReaderAt* hf() const {
        return dynamic_cast<reader::HfReaderAt*>(connector.reader().get());
    }

    test::TemporaryDocuments documents;
    services::ApplicationDirectoryNotifier directory;
    services::SnackBarStateNotifier snackBar;
    services::DeviceInfoNotifier deviceInfo;
    services::LoggingNotifier log;
    test::RecordingMessageArea messages{snackBar};
    // Gets pointers to services declared above it. Keep that order: members are destroyed in
    // reverse, so the services outlive the connector.
    services::ReaderDeviceConnector connector{
        services::ReaderDeviceConnector::Services{&snackBar, &directory, &deviceInfo, nullptr}};
    // Counts calls of the notifier's third callback. Loading a UHF reader's settings makes one
    // call, loading an HF reader's makes none.
    int headerReloads = 0;
    // The reader and its name are passed as callbacks, not values, because neither is known yet
    // when the fixture is built.
    services::ReaderConfigNotifier notifier{services::ReaderConfigNotifier::Services{
        [this] { return connector.reader(); },
        [this] { return deviceInfo.deviceInfo().hardwareName.value_or(QString()); },
        [this] { ++headerReloads; }, &snackBar, &log}};
    simtest::SimProcess sim;
};

TEST_F(ConfigSimTest, UhfSettingsAndSwitchesAreLoadedAfterConnect) {
    connectTo("KESTREL_LR");

    EXPECT_EQ(notifier.antennaCount(), 4);
    EXPECT_EQ(notifier.inventoryAntenna(), 1);
    EXPECT_EQ(notifier.outputStates(), (QList<bool>{false, false, false, false}));
    EXPECT_EQ(notifier.inputStates().size(), 4);
    ASSERT_TRUE(notifier.invSettings());
    // Four switches, all off at the start. The last is Fast Start and the middle two belong to TID
    // and RSSI, as the tests below show.
    EXPECT_EQ(notifier.invSettings()->toProtocolString(), "0,0,0,0");
    EXPECT_EQ(headerReloads, 1);
    EXPECT_TRUE(notifier.isConfigAvailable());

    EXPECT_EQ(valueOf("Power Values", "Power Ant 4"), "30");
    EXPECT_EQ(valueOf("Region"), "ETSI");
    EXPECT_EQ(valueOf("Q Value", "Q Start"), "4");
    EXPECT_EQ(valueOf("Q Value", "Q Max"), "15");
    EXPECT_EQ(valueOf("Mux Sequence"), "1,2,3,4");
    EXPECT_EQ(valueOf("Ext. Multiplexer", "Ext. Multiplexer Port 4"), "no");
    EXPECT_EQ(valueOf("Rf Mode"), "222");
    EXPECT_EQ(valueOf("Session"), "AUTO");
    EXPECT_EQ(valueOf("High on Tag Group", "High on Tag Duration"), "200");
    EXPECT_TRUE(messages.errorTexts().isEmpty()) << errors();
}

TEST_F(ConfigSimTest, WrittenValuesReachTheReaderAndReadBack) {
    connectTo("KESTREL_LR");

    auto q = edited<rfid::ConfigElementGroup>("Q Value");
    // The new numbers keep Q Min, Q Start and Q Max in rising order (1, 3, 7). 3 and 7 also differ
    // from the loaded 4 and 15, so the later read-back cannot pass on unchanged values.
    std::dynamic_pointer_cast<IntElement>(q->child("Q Start"))->value = 3;
    std::dynamic_pointer_cast<IntElement>(q->child("Q Min"))->value = 1;
    std::dynamic_pointer_cast<IntElement>(q->child("Q Max"))->value = 7;
    EXPECT_TRUE(QCoro::waitFor(notifier.changeConfigValue(q)));

    auto region = edited("Region");
    region->setValueByString("FCC");
    EXPECT_TRUE(QCoro::waitFor(notifier.changeConfigValue(region)));
    // FCC modes are offered, and accepted, only once the region is FCC.
    auto mode = edited("Rf Mode");
    // Picks by position from the choices that the current config allows; with the region now FCC,
    // position 0 is mode 103. The region must therefore be written first.
    ASSERT_TRUE(mode->selectPossibleValue(*notifier.config(), 0));
    EXPECT_EQ(mode->valueText(), "103");
    EXPECT_TRUE(QCoro::waitFor(notifier.changeConfigValue(mode)));

    auto multiplexer = edited<rfid::ConfigElementGroup>("Ext. Multiplexer");
    multiplexer->child("Ext. Multiplexer Port 2")->setValueByString("8x");
    EXPECT_TRUE(QCoro::waitFor(notifier.changeConfigValue(multiplexer)));

    auto mux = edited("Mux Sequence");
    // Not in rising order, so the read-back also shows that the sequence is kept as written.
    mux->setValueByString("4,2");
    EXPECT_TRUE(QCoro::waitFor(notifier.changeConfigValue(mux)));

    auto inventory = edited<rfid::ConfigElementGroup>("Inventory Settings");
    inventory->child("Fast Start")->setValueByString("true");
    EXPECT_TRUE(QCoro::waitFor(notifier.changeConfigValue(inventory)));
    EXPECT_TRUE(messages.errorTexts().isEmpty()) << errors();

    // Forget everything the writes left in the record and ask the reader again.
    reader::UhfAtReaderSettings& record = uhf()->settings();
    record.qStart.reset();
    record.region.reset();
    record.rfMode.reset();
    record.multiplexer.reset();
    record.inventorySettings.reset();
    // Set to something other than the written "4,2", so a match below must come from the reader.
    record.muxAntenna = {1};
    // Runs the connect hook again on the open connection, which fills the cleared fields from the
    // reader.
    QCoro::waitFor(notifier.onConnected());

    EXPECT_EQ(valueOf("Q Value", "Q Start"), "3");
    EXPECT_EQ(valueOf("Q Value", "Q Min"), "1");
    EXPECT_EQ(valueOf("Q Value", "Q Max"), "7");
    EXPECT_EQ(valueOf("Region"), "FCC");
    EXPECT_EQ(valueOf("Rf Mode"), "103");
    EXPECT_EQ(valueOf("Ext. Multiplexer", "Ext. Multiplexer Port 2"), "8x");
    EXPECT_EQ(valueOf("Mux Sequence"), "4,2");
    EXPECT_EQ(valueOf("Inventory Settings", "Fast Start"), "true");
    EXPECT_EQ(notifier.invSettings()->toProtocolString(), "0,0,0,1");
    EXPECT_TRUE(messages.errorTexts().isEmpty()) << errors();
}

TEST_F(ConfigSimTest, RefusedValuesAndReaderActionsEndAsTheReaderHasThem) {
    connectTo("KESTREL_LR");

    // 103 is an FCC mode; the ETSI reader refuses it and keeps its mode.
    auto mode = edited<IntElement>("Rf Mode");
    // Sets the number directly instead of choosing from the possible values, so the value gets as
    // far as the reader and is refused there.
    mode->value = 103;
    EXPECT_FALSE(QCoro::waitFor(notifier.changeConfigValue(mode)));
    EXPECT_EQ(messages.errorTexts(), QStringList{"Failed to set config Rf Mode"});
    EXPECT_EQ(QCoro::waitFor(uhf()->getRfMode()), 222);

    // The index starts at zero: 2 stands for antenna 3, and 1 in the next toggle is the second
    // output.
    QCoro::waitFor(notifier.toggleAntenna(2));
    EXPECT_EQ(QCoro::waitFor(uhf()->getInvAntenna()), 3);
    QCoro::waitFor(notifier.toggleOutput(1));
    EXPECT_EQ(QCoro::waitFor(uhf()->getOutputStates()), (QList<bool>{false, true, false, false}));

    // Not awaited, so the changed signal marks the point to go on from. The second switch is set
    // only after that, and the reader must end with both on: "0,1,1,0".
    notifier.setWithTid(true);
    QSignalSpy changes(&notifier, &services::ReaderConfigNotifier::changed);
    ASSERT_TRUE(changes.wait(5000));
    notifier.setWithRssi(true);
    ASSERT_TRUE(changes.wait(5000));
    EXPECT_EQ(QCoro::waitFor(uhf()->getInventorySettings()).toProtocolString(), "0,1,1,0");
    EXPECT_TRUE(notifier.withTid());
    EXPECT_TRUE(notifier.withRssi());
    // Still just the error from the refused mode; the toggles and switches have added none.
    EXPECT_EQ(messages.errorTexts(), QStringList{"Failed to set config Rf Mode"});
}

TEST_F(ConfigSimTest, HfModeDecidesTheTreeAndItsValuesReachTheReader) {
    connectTo("BENCHTAG_NFC");

    EXPECT_EQ(notifier.hfReaderMode(), rfid::HfReaderMode::auto_);
    EXPECT_TRUE(notifier.hasBeeper());
    EXPECT_FALSE(notifier.invSettings());
    EXPECT_EQ(headerReloads, 0);
    // Auto mode offers no configuration; choosing iso15 below makes it available.
    EXPECT_FALSE(notifier.isConfigAvailable());

    QCoro::waitFor(notifier.setHfReaderMode(rfid::HfReaderMode::iso15));
    ASSERT_EQ(notifier.hfReaderMode(), rfid::HfReaderMode::iso15);
    QCoro::waitFor(notifier.checkDeviceSettings());
    EXPECT_TRUE(notifier.isConfigAvailable());

    auto afi = edited("AFI");
    afi->setValueByString("7");
    EXPECT_TRUE(QCoro::waitFor(notifier.changeConfigValue(afi)));
    auto radio = edited<rfid::ConfigElementGroup>("CRI");
    radio->child("Radio interface subcarrier")->setValueByString("DOUBLE");
    std::dynamic_pointer_cast<IntElement>(radio->child("Radio interface modulation"))->value = 10;
    EXPECT_TRUE(QCoro::waitFor(notifier.changeConfigValue(radio)));
    QCoro::waitFor(notifier.playPositiveFeedback());
    EXPECT_TRUE(messages.errorTexts().isEmpty()) << errors();

    // Clears what the writes left in the record, so the values read next cannot come from there.
    hf()->settings().afi.reset();
    hf()->settings().radioModulation.reset();
    hf()->settings().radioSubcarrier.reset();
    EXPECT_EQ(QCoro::waitFor(hf()->getAfi()), 7);
    const reader::HfRadioInterface radioRead = QCoro::waitFor(hf()->getRadioInterface());
    EXPECT_EQ(radioRead.modulation, 10);
    EXPECT_EQ(radioRead.subcarrier, "DOUBLE");

    QCoro::waitFor(notifier.setHfReaderMode(rfid::HfReaderMode::iso14a));
    EXPECT_EQ(notifier.hfReaderMode(), rfid::HfReaderMode::iso14a);
    // A list is present but holds no elements in iso14a mode; those edited under iso15 are gone.
    EXPECT_TRUE(notifier.config()->isEmpty());
    EXPECT_TRUE(messages.errorTexts().isEmpty()) << errors();
}

}  // namespace
}  // namespace tagbench
