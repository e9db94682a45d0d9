#include "ui/main/main_layout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "services/service_registry.h"
#include "ui/actions/device_actions_card.h"
#include "ui/controls/app_logo.h"
#include "ui/inventory/inventory_control.h"
#include "ui/main/connection_control.h"
#include "ui/main/status_bar.h"

namespace tagbench {

MainLayout::MainLayout(ServiceRegistry& services, QWidget* parent)
    : QWidget(parent),
      m_connectionControl(new ConnectionControl(services, this)),
      m_statusBar(new StatusBar(services, this)) {
    auto* top = new QHBoxLayout;
    top->addWidget(m_connectionControl);
    top->addStretch(1);
    top->addWidget(new AppLogo(*services.themeProvider(), this));

    auto* actions = new DeviceActionsCard(services, this);
    actions->setFixedWidth(kActionsWidth);
    auto* middle = new QHBoxLayout;
    middle->addWidget(new InventoryControl(services, this), 1);
    middle->addWidget(actions);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 8, 20, 0);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addWidget(m_statusBar);
}

}  // namespace tagbench
