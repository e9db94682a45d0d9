/*
 * Builds the panel's widgets once in the constructor and from then on only updates them.
 * Notifications from the connector, the inventory service and the configuration service all meet
 * in scheduleRebuild(), whose timer runs rebuild(), which reads the services and sets what is
 * visible, enabled and shown. Control runs the other way through clicks: they start detached tasks
 * or call setters on the services, and the outcome comes back as a later notification. One static
 * table of rows describes the inventory buttons; building and refreshing both walk it by index, so
 * its order and the button list must agree.
 */
#include "ui/actions/device_actions_card.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <utility>

#include "rfid/detached_task.h"
#include "rfid/hf_reader_mode.h"
#include "services/config/reader_config_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/inventory/inventory_notifier.h"
#include "services/service_registry.h"
#include "ui/actions/read_rate_chart.h"
#include "ui/commission/commission_popup_button.h"
#include "ui/config/reader_config_popup_button.h"
#include "ui/controls/icons.h"
#include "ui/controls/labeled_switch.h"
#include "ui/controls/led_display.h"
#include "ui/controls/plain_label.h"
#include "ui/controls/text_metrics.h"
#include "ui/frame/theme_palette.h"
#include "ui/inventory/flow_layout.h"

namespace tagbench::ui {

namespace {

// About one frame at 60 Hz.
constexpr int kRefreshIntervalMs = 16;
constexpr int kSpacing = 8;
constexpr int kCountBoxHeight = 80;
constexpr int kCountBoxMinWidth = 80;
constexpr int kCountTextMargin = 32;
constexpr int kCountBoxOuterSpace = 16;
constexpr int kModeLabelGap = 16;
constexpr int kAntennaExtraWidth = 16;

// What the rows depend on, read once per refresh from the connector and the reader's settings.
struct PanelState {
    // Decides whether buttons are enabled, while the other flags decide which rows are visible.
    bool connected = false;
    bool multiAntenna = false;
    // This and the next two come from the reader's offer and stay false while there is none, which
    // hides their rows.
    bool inventoryReport = false;
    bool hf = false;
    bool uhf = false;
};

using Flag = bool (services::InventoryNotifier::*)() const;
using Action = QCoro::Task<void> (services::InventoryNotifier::*)();

// The box shows the operator's choice at once; afterwards it shows the mode the settings report,
// also when the reader refused the switch (which changes nothing the panel would hear of).
QCoro::Task<void> switchHfMode(services::ReaderConfigNotifier* config, rfid::HfReaderMode mode,
                               QPointer<DeviceActionsCard> card) {
    // The task is held in a local and so lives in the coroutine's frame while this function is
    // suspended.
    auto switching = config->setHfReaderMode(mode);
    co_await switching;
    // The panel can be destroyed during the wait; the QPointer is null then and the refresh is
    // skipped.
    if (card) {
        card->rebuild();
    }
}

// One inventory button. A button with a stop action reads "Stop Inventory" and stops while its
// continuous inventory runs.
struct InventoryButtonRow {
    // Serves as the button's text while nothing runs and as the name of the detached task.
    const char* label;
    bool PanelState::*shownWhen;  // nullptr: always
    // Asked on every refresh, and the button is enabled only if the reader is connected too.
    Flag enabledFlag;
    Action start;
    Flag running;  // nullptr: a single-shot action
    // Called only after `running` returned true, so a row that sets `running` must set this as
    // well.
    Action stop;
};

// The click handlers keep references to these rows, so the table has to be static. Its order is
// the order of the buttons on the panel and in inventoryButtons(); a new row also needs the array
// size raised in both places.
const std::array<InventoryButtonRow, 6>& inventoryButtonRows() {
    static const std::array<InventoryButtonRow, 6> rows{{
        {"Inventory", nullptr, &services::InventoryNotifier::inventoryEnabled,
         &services::InventoryNotifier::inventory, nullptr, nullptr},
        {"Cont. Inventory", nullptr, &services::InventoryNotifier::contInventoryEnabled,
         &services::InventoryNotifier::startContInventory,
         &services::InventoryNotifier::isContInventoryRunning,
         &services::InventoryNotifier::stopContInventory},
        {"Mux Inventory", &PanelState::multiAntenna, &services::InventoryNotifier::inventoryEnabled,
         &services::InventoryNotifier::muxInventory, nullptr, nullptr},
        {"Cont. Mux Inventory", &PanelState::multiAntenna,
         &services::InventoryNotifier::contMuxInventoryEnabled,
         &services::InventoryNotifier::startContMuxInventory,
         &services::InventoryNotifier::isContMuxInventoryRunning,
         &services::InventoryNotifier::stopContMuxInventory},
        {"Inventory Report", &PanelState::inventoryReport,
         &services::InventoryNotifier::inventoryEnabled,
         &services::InventoryNotifier::inventoryReport, nullptr, nullptr},
        {"Get Types", &PanelState::hf, &services::InventoryNotifier::inventoryEnabled,
         &services::InventoryNotifier::detectHFTagTypes, nullptr, nullptr},
    }};
    return rows;
}

// Sized in pixels because the box around it has a fixed pixel height.
QFont countFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(36);
    return font;
}

// Alpha 31 of 255 is about 12 % of the text colour, so the line stays faint in light and dark
// themes alike.
QColor dividerColour(const QPalette& palette) {
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlpha(31);
    return colour;
}

// Style sheets take colours as text: black with alpha 31 becomes "rgba(0, 0, 0, 31)".
QString rgba(const QColor& colour) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

// Equal stretches on both sides keep the child in the middle. Adding it to the layout makes the
// returned row its parent, whatever parent it was created with.
QWidget* centred(QWidget* child, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(child);
    layout->addStretch(1);
    return row;
}

// The style sheet fixes the background, so the disabled state needs a rule of its own: the same
// colour with alpha 90.
QPushButton* feedbackButton(const QIcon& icon, const QColor& background, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setIcon(icon);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border-radius: 4px; padding: 6px; }"
                       "QPushButton:disabled { background: %2; }")
            .arg(rgba(background),
                 rgba(QColor(background.red(), background.green(), background.blue(), 90))));
    return button;
}

}  // namespace

// The card keeps references to the three services, which must outlive it. The header declares
// m_countBox before m_count, and that order matters because the label is created with the box as
// its parent.
DeviceActionsCard::DeviceActionsCard(services::ServiceRegistry& services, QWidget* parent)
    : QWidget(parent),
      m_connector(*services.connectionProvider()),
      m_inventory(*services.inventoryProvider()),
      m_config(*services.readerConfigProvider()),
      m_countBox(new QFrame(this)),
      m_count(plainLabel(m_countBox)),
      m_rate(plainLabel(this)),
      m_rebuildTimer(new QTimer(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);

    // The count box keeps its width to the count; it sits in a row with the outer space.
    m_countBox->setObjectName(QStringLiteral("countBox"));
    m_countBox->setFixedHeight(kCountBoxHeight);
    applyCountBoxStyle();
    auto* countLayout = new QHBoxLayout(m_countBox);
    countLayout->setContentsMargins(0, 0, 0, 0);
    m_count->setAlignment(Qt::AlignCenter);
    // Set before the first refreshCount(), which measures the text with this font to find the
    // box's width.
    m_count->setFont(countFont(font()));
    countLayout->addWidget(m_count);
    auto* countRow = new QHBoxLayout;
    countRow->setContentsMargins(kCountBoxOuterSpace, kCountBoxOuterSpace, kCountBoxOuterSpace, 0);
    countRow->addStretch(1);
    countRow->addWidget(m_countBox);
    countRow->addStretch(1);
    column->addLayout(countRow);

    m_rate->setAlignment(Qt::AlignCenter);
    column->addWidget(m_rate);
    column->addWidget(new ReadRateChart(m_inventory, this));

    auto* scroll = new QScrollArea(this);
    // The list follows the viewport's width, which suits the horizontal scroll bar being switched
    // off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A frame for the controls, not a stop of its own: it scrolls to the focused one.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setSpacing(kSpacing);
    scroll->setWidget(list);
    // The stretch gives the list all spare height; the count, rate and chart above it do not
    // scroll.
    column->addWidget(scroll, 1);

    buildInventoryButtons(list);
    for (QPushButton* button : m_inventoryButtons) {
        rows->addWidget(button);
    }

    m_hfModeRow = new QWidget(list);
    auto* modeLayout = new QHBoxLayout(m_hfModeRow);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    modeLayout->setSpacing(kModeLabelGap);
    modeLayout->addWidget(plainLabel(QStringLiteral("Reader Mode:"), m_hfModeRow));
    m_hfMode = new QComboBox(m_hfModeRow);
    m_hfMode->setAccessibleName(QStringLiteral("Reader Mode"));
    for (const auto& mode : rfid::enumValues<rfid::HfReaderMode>()) {
        // The enum value travels as item data, so lookups in either direction do not depend on the
        // order of the items.
        m_hfMode->addItem(QString(mode.text), static_cast<int>(mode.value));
    }
    modeLayout->addWidget(m_hfMode, 1);
    rows->addWidget(m_hfModeRow);
    services::ReaderConfigNotifier* config = &m_config;
    // `activated` fires only when the user picks an item. rebuild() sets the current index as
    // well, and with currentIndexChanged each such refresh could send the mode back to the reader.
    connect(m_hfMode, &QComboBox::activated, this, [this, config](int index) {
        const auto mode = static_cast<rfid::HfReaderMode>(m_hfMode->itemData(index).toInt());
        rfid::startDetached(switchHfMode(config, mode, this),
                            QStringLiteral("setting the HF mode"));
    });

    m_tid = new LabeledSwitch(QStringLiteral("With TID:"), list);
    m_rssi = new LabeledSwitch(QStringLiteral("With RSSI:"), list);
    m_switchRows = new QWidget(list);
    auto* switchLayout = new QVBoxLayout(m_switchRows);
    switchLayout->setContentsMargins(0, 0, 0, 0);
    switchLayout->setSpacing(kSpacing);
    // Wrapping moves each switch out of `list` into its row, so hiding m_switchRows hides both.
    switchLayout->addWidget(centred(m_tid, m_switchRows));
    switchLayout->addWidget(centred(m_rssi, m_switchRows));
    rows->addWidget(m_switchRows);
    connect(m_tid, &LabeledSwitch::toggled, this, [config](bool on) { config->setWithTid(on); });
    connect(m_rssi, &LabeledSwitch::toggled, this, [config](bool on) { config->setWithRssi(on); });

    // Starts empty; rebuildAntennas() fills it once the number of antennas is known.
    m_antennaGroup = new QWidget(list);
    m_antennaLayout =
        new FlowLayout(m_antennaGroup, kSpacing, kSpacing, FlowLayout::RowAlignment::spaceEvenly);
    m_antennaLayout->setContentsMargins(0, kSpacing, 0, kSpacing);
    rows->addWidget(m_antennaGroup);

    m_beeperRow = new QWidget(list);
    auto* beeperLayout = new QHBoxLayout(m_beeperRow);
    beeperLayout->setContentsMargins(0, 0, 0, 0);
    beeperLayout->setSpacing(kSpacing);
    m_positive = feedbackButton(icons::thumbUp(Qt::black), Qt::green, m_beeperRow);
    m_negative = feedbackButton(icons::thumbDown(Qt::black), errorColour(), m_beeperRow);
    for (auto [button, name] :
         {std::pair{m_positive, "Positive feedback"}, std::pair{m_negative, "Negative feedback"}}) {
        // The buttons carry only an icon, so the name is given to screen readers and as a tooltip.
        button->setAccessibleName(QString::fromLatin1(name));
        button->setToolTip(QString::fromLatin1(name));
    }
    beeperLayout->addWidget(m_positive, 1);
    beeperLayout->addWidget(m_negative, 1);
    rows->addWidget(m_beeperRow);
    connect(m_positive, &QPushButton::clicked, this, [config] {
        rfid::startDetached(config->playPositiveFeedback(), QStringLiteral("positive feedback"));
    });
    connect(m_negative, &QPushButton::clicked, this, [config] {
        rfid::startDetached(config->playNegativeFeedback(), QStringLiteral("negative feedback"));
    });

    m_commissionButton = new CommissionPopupButton(services, list);
    rows->addWidget(m_commissionButton);
    m_configButton = new ReaderConfigPopupButton(services, list);
    rows->addWidget(m_configButton);
    // Keeps the rows together at the top when the list is shorter than the viewport.
    rows->addStretch(1);

    m_rebuildTimer->setSingleShot(true);
    m_rebuildTimer->setInterval(kRefreshIntervalMs);
    connect(m_rebuildTimer, &QTimer::timeout, this, &DeviceActionsCard::rebuild);
    connect(&m_connector, &services::ReaderDeviceConnector::changed, this,
            &DeviceActionsCard::scheduleRebuild);
    connect(&m_inventory, &services::InventoryNotifier::changed, this,
            &DeviceActionsCard::scheduleRebuild);
    connect(&m_config, &services::ReaderConfigNotifier::changed, this,
            &DeviceActionsCard::scheduleRebuild);
    // Fills in the first state without waiting for a notification. It has to come last, since it
    // touches nearly every widget created above.
    rebuild();
}

// The widgets and the timer are children of this card or of its children, so QWidget's destructor
// deletes them.
DeviceActionsCard::~DeviceActionsCard() = default;

// Appends one button per table row, in table order; rebuild() relies on button i belonging to row
// i.
void DeviceActionsCard::buildInventoryButtons(QWidget* list) {
    services::InventoryNotifier* inventory = &m_inventory;
    for (const InventoryButtonRow& row : inventoryButtonRows()) {
        auto* button = new QPushButton(QString::fromLatin1(row.label), list);
        connect(button, &QPushButton::clicked, this, [inventory, &row] {
            // Asks the service at the moment of the click instead of trusting the button's text,
            // which can lag behind by one refresh interval.
            const bool stop = row.running && (inventory->*row.running)();
            const Action action = stop ? row.stop : row.start;
            rfid::startDetached((inventory->*action)(), QString::fromLatin1(row.label));
        });
        m_inventoryButtons.append(button);
    }
}

// A running timer is left alone. With notifications at 0, 5 and 10 ms there is one refresh, at
// about 16 ms; restarting the timer each time would let a steady stream of notifications put the
// refresh off for as long as it lasts.
void DeviceActionsCard::scheduleRebuild() {
    if (!m_rebuildTimer->isActive()) {
        m_rebuildTimer->start();
    }
}

// The colour is written into the style sheet as a fixed value, so this must run again whenever the
// palette changes. The selector matches the object name set in the constructor.
void DeviceActionsCard::applyCountBoxStyle() {
    m_countBox->setStyleSheet(
        QStringLiteral("#countBox { border: 2px solid %1; border-radius: 15px; }")
            .arg(rgba(dividerColour(palette()))));
}

void DeviceActionsCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        applyCountBoxStyle();
    }
}

void DeviceActionsCard::rebuild() {
    // A direct call also covers a refresh that is already pending, so the timer need not fire for
    // it.
    m_rebuildTimer->stop();
    PanelState state;
    state.connected = m_connector.connectionState() == services::DeviceConnectionState::connected;
    const int antennaCount = m_config.antennaCount();
    state.multiAntenna = antennaCount > 1;
    if (const std::optional<services::ReaderOffer> offer = m_config.readerOffer()) {
        state.inventoryReport = offer->inventoryReport;
        state.hf = offer->hf;
        state.uhf = offer->uhf;
    }

    refreshCount(static_cast<int>(m_inventory.results().size()));
    m_rate->setText(QStringLiteral("Tags/Second: ") + QString::number(m_inventory.tagsPerSecond()));

    const auto& table = inventoryButtonRows();
    for (size_t i = 0; i < table.size(); ++i) {
        const InventoryButtonRow& row = table[i];
        QPushButton* button = m_inventoryButtons[static_cast<qsizetype>(i)];
        // A row without a condition is always visible; "Get Types", for example, appears only when
        // the offer has `hf` set.
        button->setVisible(!row.shownWhen || state.*row.shownWhen);
        const bool running = row.running && (m_inventory.*row.running)();
        button->setText(running ? QStringLiteral("Stop Inventory")
                                : QString::fromLatin1(row.label));
        // The same flag applies while the button reads "Stop Inventory", so for a continuous row
        // it must stay true during the run or the run could not be stopped here.
        button->setEnabled(state.connected && (m_inventory.*row.enabledFlag)());
    }

    m_hfModeRow->setVisible(state.hf);
    const std::optional<rfid::HfReaderMode> mode = m_config.hfReaderMode();
    // Index -1 leaves the box blank, both when no mode is known and when findData() does not find
    // it.
    m_hfMode->setCurrentIndex(mode ? m_hfMode->findData(static_cast<int>(*mode)) : -1);

    m_switchRows->setVisible(state.uhf);
    m_commissionButton->setVisible(state.uhf);
    // Without inventory settings the switches still show a value but cannot be operated.
    const bool switchesKnown = m_config.invSettings().has_value();
    m_tid->setEnabled(switchesKnown);
    m_rssi->setEnabled(switchesKnown);
    m_tid->setValue(m_config.withTid());
    m_rssi->setValue(m_config.withRssi());

    m_antennaGroup->setVisible(state.multiAntenna);
    // Passing 0 for a reader with a single antenna removes indicators left from one that had
    // several.
    rebuildAntennas(state.multiAntenna ? antennaCount : 0);
    const int selected = m_config.inventoryAntenna();
    for (int i = 0; i < m_antennas.size(); ++i) {
        // Antenna numbers start at 1 and list positions at 0: with antenna 2 selected, position 1
        // turns green. A number outside the list leaves them all grey.
        m_antennas[i]->setColor(i + 1 == selected ? QColor(Qt::green) : QColor(128, 128, 128));
        m_antennas[i]->setStateText(i + 1 == selected ? QStringLiteral("selected")
                                                      : QStringLiteral("not selected"));
    }

    // Visibility depends on the reader having a beeper, and the buttons are enabled only while
    // connected.
    m_beeperRow->setVisible(m_config.hasBeeper());
    m_positive->setEnabled(state.connected);
    m_negative->setEnabled(state.connected);
}

// Unchanged text returns early and saves a new layout. Otherwise the box fits the text plus 32
// pixels, but never less than 80: text 40 pixels wide gives 72 and so 80, text 60 pixels wide
// gives 92.
void DeviceActionsCard::refreshCount(int rows) {
    const QString text = QString::number(rows);
    if (text == m_count->text()) {
        return;
    }
    m_count->setText(text);
    m_countBox->setFixedWidth(
        std::max(kCountBoxMinWidth, textWidth(m_count->font(), text) + kCountTextMargin));
}

// Keeps the existing indicators while the count is the same; rebuild() colours them afterwards.
// Otherwise they are deleted at once, so this must not run inside an indicator's own signal;
// notifications arrive through the timer and therefore later. For the common width, 4 antennas
// measure "Ant 5" and 9 measure "Ant 10".
void DeviceActionsCard::rebuildAntennas(int count) {
    if (count == m_antennas.size()) {
        return;
    }
    qDeleteAll(m_antennas);
    // qDeleteAll() leaves the deleted pointers in the list, so it has to be emptied before new
    // ones are added.
    m_antennas.clear();
    // Every indicator is as wide as the widest label could be, so the group lines up.
    const int width =
        textWidth(font(), QStringLiteral("Ant ") + QString::number(count + 1)) + kAntennaExtraWidth;
    services::ReaderConfigNotifier* config = &m_config;
    for (int i = 0; i < count; ++i) {
        auto* led =
            new LedDisplay(QStringLiteral("Ant ") + QString::number(i + 1), QColor(128, 128, 128),
                           LedDisplay::Direction::vertical, m_antennaGroup);
        led->setFixedWidth(width);
        // Passes the position counted from 0, so "Ant 1" sends 0, whereas inventoryAntenna() is
        // compared with numbers counted from 1.
        connect(led, &LedDisplay::tapped, this, [config, i] {
            rfid::startDetached(config->toggleAntenna(i), QStringLiteral("choosing the antenna"));
        });
        m_antennaLayout->addWidget(led);
        m_antennas.append(led);
    }
}

}  // namespace tagbench::ui
