#include "ui/main/main_layout.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "services/service_registry.h"
#include "ui/actions/device_actions_card.h"
#include "ui/controls/app_logo.h"
#include "ui/inventory/inventory_control.h"
#include "ui/main/connection_control.h"
#include "ui/main/main_shortcuts.h"
#include "ui/main/status_bar.h"

namespace tagbench {

MainLayout::MainLayout(ServiceRegistry& services, QWidget* parent)
    : QWidget(parent),
      m_connectionControl(new ConnectionControl(services, this)),
      m_inventory(new InventoryControl(services, this)),
      m_actions(new DeviceActionsCard(services, this)),
      m_statusBar(new StatusBar(services, this)) {
    auto* top = new QHBoxLayout;
    top->addWidget(m_connectionControl);
    top->addStretch(1);
    top->addWidget(new AppLogo(*services.themeProvider(), this));

    m_actions->setFixedWidth(kActionsWidth);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_inventory, 1);
    middle->addWidget(m_actions);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 8, 20, 0);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addWidget(m_statusBar);
    bindShortcuts();
}

void MainLayout::bindShortcuts() {
    bindShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_K), m_connectionControl->button(),
                 QStringLiteral("Open the connection dialog"));
    const QList<QPushButton*>& inventory = m_actions->inventoryButtons();
    bindShortcut(this, QKeySequence(Qt::Key_F5), inventory.at(0), QStringLiteral("Inventory"));
    bindShortcut(this, QKeySequence(Qt::Key_F6), inventory.at(1),
                 QStringLiteral("Start or stop the continuous inventory"));
    bindShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_E), m_inventory->exportButton(),
                 QStringLiteral("Export the table, or start or stop logging"));
    bindShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_L), m_inventory->clearButton(),
                 QStringLiteral("Clear the table"));
    QLineEdit* filter = m_inventory->filterField();
    bindShortcut(this, QKeySequence(Qt::CTRL | Qt::Key_F), filter,
                 QStringLiteral("Filter the table; Escape clears the filter"), [filter] {
                     filter->setFocus(Qt::ShortcutFocusReason);
                     filter->selectAll();
                 });
}

}  // namespace tagbench
