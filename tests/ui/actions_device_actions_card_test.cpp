// The device actions panel against simulated readers: which rows a reader gets, when its buttons
// are enabled and what they read, the count box, the TID / RSSI switches, the antenna indicators,
// the HF mode and the beeper.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "integration/services_sim_fixture.h"
#include "rfid/hf_reader_mode.h"
#include "support/eventually.h"
#include "ui/actions/device_actions_card.h"
#include "ui/controls/labeled_switch.h"
#include "ui/controls/led_display.h"
#include "ui/controls/text_metrics.h"

namespace tagbench::test {
namespace {

// The order is that of card->inventoryButtons(), because button() uses the enumerator as an index.
// Hidden buttons keep their place in that list: the HF reader shows only three buttons, yet its
// "Get Types" is still reached at index 5.
enum Button { inv, contInv, mux, contMux, report, types };

// Puts the panel on the service registry of the simulator fixture. A test connects a simulated
// reader, calls settle() to bring the panel up to date, and then compares what the panel shows
// with what the services report.
class DeviceActionsCardTest : public ServicesSimTest {
protected:
    void SetUp() override {
        // The card exists before any test calls connectTo(), so each test also covers the change
        // from the disconnected panel to the reader's own rows.
        card = std::make_unique<ui::DeviceActionsCard>(registry);
        card->resize(300, 800);
        card->show();
    }

    void TearDown() override {
        // The card was built on the registry, so it goes first, before the base class tears down
        // its part.
        card.reset();
        ServicesSimTest::TearDown();
    }

    QPushButton* button(Button which) { return card->inventoryButtons()[which]; }

    // Visible buttons as "label" or "label (off)", in the panel's order.
    QStringList shownButtons() {
        QStringList texts;
        for (QPushButton* b : card->inventoryButtons()) {
            // isVisibleTo() asks whether the button is hidden relative to the card, so the answer
            // does not depend on the card's window really being on screen.
            if (b->isVisibleTo(card.get())) {
                texts << b->text() + (b->isEnabled() ? "" : " (off)");
            }
        }
        return texts;
    }

    // The refresh waits for the next frame; this takes it now.
    void settle() {
        // Pending events go first, so that what they change is already in place when rebuild()
        // reads the state. In the opposite order the panel could show the state from before those
        // events.
        QCoreApplication::processEvents();
        card->rebuild();
    }

    std::unique_ptr<ui::DeviceActionsCard> card;
};

TEST_F(DeviceActionsCardTest, DisconnectedOffersNothingButShowsTheCount) {
    // Without a reader the two basic buttons stay in place but are off, while the rows that depend
    // on a reader's abilities are hidden altogether.
    EXPECT_EQ(shownButtons(), (QStringList{"Inventory (off)", "Cont. Inventory (off)"}));
    EXPECT_FALSE(card->hfModeRow()->isVisibleTo(card.get()));
    EXPECT_FALSE(card->tidSwitch()->isVisibleTo(card.get()));
    EXPECT_FALSE(card->antennaGroup()->isVisibleTo(card.get()));
    EXPECT_FALSE(card->beeperRow()->isVisibleTo(card.get()));
    EXPECT_FALSE(card->positiveFeedbackButton()->isEnabled());
    EXPECT_EQ(card->countLabel()->text(), "0");
    EXPECT_EQ(card->rateLabel()->text(), "Tags/Second: 0");
    // 80 by 80 is the least size of the box; CountBoxGrowsWithTheCount covers the text that needs
    // more.
    EXPECT_EQ(card->countBox()->width(), 80);
    EXPECT_EQ(card->countBox()->height(), 80);
}

TEST_F(DeviceActionsCardTest, SingleAntennaUhfReaderWithBeeper) {
    ASSERT_TRUE(connectTo({"--model", "BENCHTAG_UHF_V2_E", "--tags", "7"}));
    settle();
    // With a single antenna there are no mux buttons and no antenna indicators, but the report
    // button is offered.
    EXPECT_EQ(shownButtons(), (QStringList{"Inventory", "Cont. Inventory", "Inventory Report"}));
    EXPECT_FALSE(card->antennaGroup()->isVisibleTo(card.get()));
    EXPECT_FALSE(card->hfModeRow()->isVisibleTo(card.get()));
    EXPECT_TRUE(card->tidSwitch()->isVisibleTo(card.get()));
    EXPECT_TRUE(card->rssiSwitch()->isEnabled());
    EXPECT_TRUE(card->beeperRow()->isVisibleTo(card.get()));
    EXPECT_TRUE(card->negativeFeedbackButton()->isEnabled());

    // "Inventory" fills the table; the count box keeps its least width for one digit.
    QTest::mouseClick(button(inv), Qt::LeftButton);
    // Two waits, because the rows arrive in the service first and the label follows with a later
    // refresh of the panel.
    ASSERT_TRUE(waitUntil([this] { return inventory().results().size() == 7; }));
    ASSERT_TRUE(becomes([&] { return card->countLabel()->text(); }, QString("7")));
    EXPECT_EQ(card->countBox()->width(), 80);

    // The RSSI switch adds its column at once and reaches the reader.
    QTest::mouseClick(card->rssiSwitch()->switchButton(), Qt::LeftButton);
    EXPECT_TRUE(config().withRssi());
    // wait() is satisfied only by a signal that arrives while it is waiting. A change announced
    // during the click itself therefore does not count, and a later one has to come within five
    // seconds.
    QSignalSpy configChanges(&config(), &services::ReaderConfigNotifier::changed);
    ASSERT_TRUE(configChanges.wait(5000));
    ASSERT_TRUE(eventually([&] { return card->rssiSwitch()->value(); }));
    QStringList columns;
    for (const auto& header : inventory().availableHeaders()) {
        columns << header->name;
    }
    EXPECT_TRUE(columns.contains("RSSI"));
    EXPECT_TRUE(messages.errorTexts().isEmpty()) << messages.errorTexts().join('|').toStdString();
}

TEST_F(DeviceActionsCardTest, SwitchesWaitUntilTheReaderReportedThem) {
    // Every answer comes late, so the panel is seen before the switches were read.
    ASSERT_TRUE(connectTo({"--model", "BENCHTAG_UHF_V2_E", "--delay", "150"}, false));
    // Connecting with false returns early enough to catch the panel in between: the switches are
    // already shown but cannot be used until their values have been read.
    settle();
    EXPECT_TRUE(card->tidSwitch()->isVisibleTo(card.get()));
    EXPECT_FALSE(card->tidSwitch()->isEnabled());
    EXPECT_FALSE(card->rssiSwitch()->isEnabled());
    // inventoryEnabled() marks the point where the reader is ready; the switches may follow a
    // little later, hence the second wait.
    ASSERT_TRUE(waitUntil([this] { return inventory().inventoryEnabled(); }));
    ASSERT_TRUE(eventually([&] { return card->tidSwitch()->isEnabled(); }));
    EXPECT_TRUE(card->rssiSwitch()->isEnabled());
}

TEST_F(DeviceActionsCardTest, CountBoxGrowsWithTheCount) {
    ASSERT_TRUE(connectTo({"--model", "MINNOWG2_V2", "--tags", "12345"}));
    settle();
    QTest::mouseClick(button(inv), Qt::LeftButton);
    // This many rows take longer to arrive than in the other tests, so the limit is raised to 20
    // seconds. On failure the row count and error texts tell a slow run from a broken one.
    ASSERT_TRUE(waitUntil([this] { return inventory().results().size() == 12345; }, 20000))
        << inventory().results().size() << " rows; "
        << messages.errorTexts().join('|').toStdString();
    ASSERT_TRUE(becomes([&] { return card->countLabel()->text(); }, QString("12345")));
    // The box is as wide as the text in the label's own font plus 32. The check against 80 makes
    // sure that the text really exceeds the least width; otherwise the last comparison would say
    // nothing about growth.
    const int expected = ui::textWidth(card->countLabel()->font(), "12345") + 32;
    ASSERT_GT(expected, 80);
    EXPECT_EQ(card->countBox()->width(), expected);
}

TEST_F(DeviceActionsCardTest, ContinuousMuxInventoryLeavesOnlyItsStopButton) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_LR", "--rate", "200"}));
    settle();
    EXPECT_EQ(shownButtons(), (QStringList{"Inventory", "Cont. Inventory", "Mux Inventory",
                                           "Cont. Mux Inventory", "Inventory Report"}));
    // The same button starts and stops the run. Only its label changes, to "Stop Inventory", so
    // the index contMux stays valid for the second click.
    QTest::mouseClick(button(contMux), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return inventory().contMuxInventoryEnabled(); }));
    settle();
    EXPECT_EQ(shownButtons(),
              (QStringList{"Inventory (off)", "Cont. Inventory (off)", "Mux Inventory (off)",
                           "Stop Inventory", "Inventory Report (off)"}));
    // Rows must have come in before the stop, so that the test ends a run that was really reading.
    ASSERT_TRUE(waitUntil([this] { return !inventory().results().isEmpty(); }));

    QTest::mouseClick(button(contMux), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !inventory().isContMuxInventoryRunning(); }));
    // The end of the run and the readiness for a new inventory are separate states. The buttons
    // are compared only after both, since they are expected to be enabled again.
    ASSERT_TRUE(waitUntil([this] { return inventory().inventoryEnabled(); }));
    settle();
    EXPECT_EQ(shownButtons(), (QStringList{"Inventory", "Cont. Inventory", "Mux Inventory",
                                           "Cont. Mux Inventory", "Inventory Report"}));
    EXPECT_TRUE(messages.errorTexts().isEmpty()) << messages.errorTexts().join('|').toStdString();
}

TEST_F(DeviceActionsCardTest, AntennaIndicatorTurnsGreenOnceTheReaderTookIt) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_LR"}));
    settle();
    const QList<ui::LedDisplay*>& leds = card->antennaLeds();
    ASSERT_EQ(leds.size(), 4);
    // All indicators share one width, the measured width of "Ant 5" plus 16, whatever number their
    // own label carries.
    const int width = ui::textWidth(card->font(), "Ant 5") + 16;
    QStringList labels;
    for (ui::LedDisplay* led : leds) {
        labels << led->label();
        EXPECT_EQ(led->width(), width);
        EXPECT_TRUE(led->isActive());
    }
    EXPECT_EQ(labels, (QStringList{"Ant 1", "Ant 2", "Ant 3", "Ant 4"}));
    const QColor grey(128, 128, 128);
    // The list counts from 0 and the antennas from 1, so leds[0] is antenna 1, the one in use at
    // the start, and leds[2] is antenna 3.
    EXPECT_EQ(leds[0]->color(), QColor(Qt::green));
    EXPECT_EQ(leds[2]->color(), grey);

    QTest::mouseClick(leds[2]->lamp(), Qt::LeftButton);
    QSignalSpy configChanges(&config(), &services::ReaderConfigNotifier::changed);
    ASSERT_TRUE(configChanges.wait(5000));
    EXPECT_EQ(config().inventoryAntenna(), 3);
    // Only one indicator is green at a time: once antenna 3 has been taken, antenna 1 falls back
    // to grey.
    ASSERT_TRUE(becomes([&] { return leds[2]->color(); }, QColor(Qt::green)));
    EXPECT_EQ(leds[0]->color(), grey);
}

TEST_F(DeviceActionsCardTest, HfReaderOffersTypesAndTheReaderMode) {
    ASSERT_TRUE(connectTo({"--model", "BENCHTAG_NFC"}));
    settle();
    EXPECT_EQ(shownButtons(), (QStringList{"Inventory", "Cont. Inventory", "Get Types"}));
    EXPECT_FALSE(card->tidSwitch()->isVisibleTo(card.get()));
    EXPECT_TRUE(card->beeperRow()->isVisibleTo(card.get()));
    ASSERT_TRUE(card->hfModeRow()->isVisibleTo(card.get()));
    QComboBox* modes = card->hfModeBox();
    QStringList entries;
    for (int i = 0; i < modes->count(); ++i) {
        entries << modes->itemText(i);
    }
    EXPECT_EQ(entries, (QStringList{"AUTO", "ISO15", "ISO14A"}));
    const std::optional<rfid::HfReaderMode> before = config().hfReaderMode();
    // The mode is optional; while the reader has not reported one, the box is expected to show an
    // empty text.
    EXPECT_EQ(modes->currentText(), before ? rfid::displayText(*before) : QString());

    modes->setCurrentIndex(1);
    // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so the
    // test emits it itself. Index 1 is "ISO15" in the entries checked above.
    emit modes->activated(1);
    QSignalSpy configChanges(&config(), &services::ReaderConfigNotifier::changed);
    ASSERT_TRUE(configChanges.wait(5000));
    EXPECT_EQ(config().hfReaderMode(), rfid::HfReaderMode::iso15);
    settle();
    EXPECT_EQ(modes->currentText(), "ISO15");

    EXPECT_TRUE(card->positiveFeedbackButton()->isEnabled());

    QSignalSpy inventoryChanges(&inventory(), &services::InventoryNotifier::changed);
    QTest::mouseClick(button(types), Qt::LeftButton);
    ASSERT_TRUE(inventoryChanges.wait(5000));
    EXPECT_TRUE(messages.errorTexts().isEmpty()) << messages.errorTexts().join('|').toStdString();
}

TEST_F(DeviceActionsCardTest, RefusedModeSwitchShowsTheModeTheReaderKept) {
    // The --fail option makes the simulated reader refuse the command that switches the mode.
    ASSERT_TRUE(connectTo({"--model", "BENCHTAG_NFC", "--fail", "AT+MOD="}));
    settle();
    QComboBox* modes = card->hfModeBox();
    // The mode before the attempt must be AUTO, because the end of the test takes a return to AUTO
    // as proof that the refused choice was dropped.
    ASSERT_EQ(config().hfReaderMode(), rfid::HfReaderMode::auto_);
    ASSERT_EQ(modes->currentText(), "AUTO");

    // As the operator picks it: the box shows the choice until the reader has answered.
    modes->setCurrentIndex(2);
    emit modes->activated(2);
    // The error text marks the reader's refusal. Only after it is the box expected to leave the
    // chosen entry, index 2 or "ISO14A", and it may do so a moment later, so its text is polled.
    ASSERT_TRUE(eventually([&] { return !messages.errorTexts().isEmpty(); }));
    EXPECT_EQ(messages.errorTexts(), QStringList{"Failed to set reader mode"});
    EXPECT_TRUE(becomes([&] { return modes->currentText(); }, QString("AUTO")));
    EXPECT_EQ(config().hfReaderMode(), rfid::HfReaderMode::auto_);
}

}  // namespace
}  // namespace tagbench::test
