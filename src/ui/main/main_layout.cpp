/*
 * Builds the page from its panels and ties the keyboard shortcuts to their buttons. The panels are
 * created first, then arranged in rows, and the shortcuts are bound last because they need the
 * finished widgets. Most keys press an existing button, so key and mouse take the same path; the
 * filter key instead moves the focus. The protocol console starts hidden and is switched by
 * toggleConsole.
 */
#include "ui/main/main_layout.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "services/service_registry.h"
#include "ui/actions/device_actions_card.h"
#include "ui/console/protocol_console_panel.h"
#include "ui/controls/app_logo.h"
#include "ui/controls/drop_down_names.h"
#include "ui/inventory/inventory_control.h"
#include "ui/locate/locate_button.h"
#include "ui/main/connection_control.h"
#include "ui/main/main_shortcuts.h"
#include "ui/main/status_bar.h"

namespace tagbench::ui {

MainLayout::MainLayout(services::ServiceRegistry& services, QWidget* parent)
    : QWidget(parent),
      m_connectionControl(new ConnectionControl(services, this)),
      m_inventory(new InventoryControl(services, this)),
      m_actions(new DeviceActionsCard(services, this)),
      m_statusBar(new StatusBar(services, this)),
      m_consolePanel(new ProtocolConsolePanel(services, this)) {
    installDropDownNames();
    auto* top = new QHBoxLayout;
    top->addWidget(m_connectionControl);
    top->addStretch(1);
    top->addWidget(new AppLogo(*services.themeProvider(), this));

    m_actions->setFixedWidth(kActionsWidth);
    auto* middle = new QHBoxLayout;
    // The stretch gives the inventory all the width that the fixed-width actions leave.
    middle->addWidget(m_inventory, 1);
    middle->addWidget(m_actions);
    // Hidden explicitly, so the first toggleConsole finds isHidden true and opens it.
    m_consolePanel->hide();

    auto* consoleButton = new QToolButton(this);
    consoleButton->setText(QStringLiteral("Console"));
    consoleButton->setCheckable(true);
    connect(consoleButton, &QToolButton::clicked, this, &MainLayout::toggleConsole);
    m_consoleButton = consoleButton;
    m_statusBar->addControl(consoleButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 8, 20, 0);
    layout->addLayout(top);
    // Shown, the console takes two fifths of the height the inventory had.
    layout->addLayout(middle, 3);
    // The 3 to 2 split counts only while the console is shown: of 500 pixels it then gets 200.
    // Hidden, it takes no share and the middle row has them all.
    layout->addWidget(m_consolePanel, 2);
    layout->addWidget(m_statusBar);
    // Must follow the creation of the console button, whose pointer is null until then.
    bindShortcuts();
}

void MainLayout::bindShortcuts() {
    bindShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_K), m_connectionControl->button(),
                 QStringLiteral("Open the connection dialog"));
    // Positions 0, 1 and 3 are used below, so the card must supply at least four buttons, and
    // reordering them there would change what F5 and F6 press.
    const QList<QPushButton*>& inventory = m_actions->inventoryButtons();
    bindShortcut(this, QKeySequence(Qt::Key_F5), inventory.at(0), QStringLiteral("Inventory"));
    // Whichever continuous inventory runs (the other is disabled meanwhile), or the plain one.
    bindShortcut(this, QKeySequence(Qt::Key_F6), {inventory.at(1), inventory.at(3)},
                 QStringLiteral("Start or stop the continuous inventory"));
    bindShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_E), m_inventory->exportButton(),
                 QStringLiteral("Export the table, or start or stop logging"));
    bindShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_G), m_inventory->locateButton(),
                 QStringLiteral("Locate the selected tag"));
    bindShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_L), m_inventory->clearButton(),
                 QStringLiteral("Clear the table"));
    bindShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_T), m_consoleButton,
                 QStringLiteral("Protocol console"));
    // A line edit has no click to trigger, so the key runs an action. Selecting the old text lets
    // typing replace it at once.
    QLineEdit* filter = m_inventory->filterField();
    bindShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_F), filter,
                 QStringLiteral("Filter the table; Escape clears the filter"), [filter] {
                     filter->setFocus(Qt::ShortcutFocusReason);
                     filter->selectAll();
                 });
}

void MainLayout::toggleConsole() {
    // Tests the explicit hidden flag rather than isVisible, which would also be false while the
    // window itself is not shown.
    const bool show = m_consolePanel->isHidden();
    m_consolePanel->setVisible(show);
    // A click has already flipped the checkable button, while a direct call has not. Setting it
    // from the panel's state keeps the two in step either way.
    m_consoleButton->setChecked(show);
    if (show) {
        // Comes after the panel is shown, because a hidden field cannot take the focus yet.
        m_consolePanel->commandField()->setFocus();
    }
}

}  // namespace tagbench::ui
