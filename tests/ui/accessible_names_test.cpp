// Every control a screen-reader user can reach has a name: the main page before and after
// connecting, the connection, configuration and commissioning dialogs, and every tag operation
// screen of every tag family. The test walks the widget trees and lists each interactive control
// without one.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include "integration/services_sim_fixture.h"
#include "reader/reader.h"
#include "rfid/hf_inventory_result.h"
#include "rfid/uhf_inventory_result.h"
#include "services/config/reader_offer.h"
#include "services/tag_operations/tag_operation_activity.h"
#include "support/eventually.h"
#include "ui/actions/device_actions_card.h"
#include "ui/commission/commission_popup_button.h"
#include "ui/config/reader_config_popup_button.h"
#include "ui/controls/scaffold_dialog.h"
#include "ui/main/connection_control.h"
#include "ui/main/main_layout.h"
#include "ui/tag_operations/tag_operation_display.h"
#include "ui/tag_operations/tag_operation_screens.h"
#include "ui/tag_operations/tag_operations_dialog.h"

namespace tagbench::test {
namespace {

bool isInteractive(const QWidget* widget) {
    // Parts of a composite control (a drop-down's list, a tab bar's arrows), named through the
    // control itself.
    if (qobject_cast<const QScrollBar*>(widget) || qobject_cast<const QHeaderView*>(widget)) {
        return false;
    }
    for (const QWidget* above = widget->parentWidget(); above != nullptr;
         above = above->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox*>(above) || qobject_cast<const QComboBox*>(above) ||
            qobject_cast<const QTabBar*>(above) || qobject_cast<const QAbstractItemView*>(above)) {
            return false;
        }
    }
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QAbstractSlider*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget);
}

QString describe(const QWidget* widget) {
    QStringList path;
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        path.prepend(QString::fromLatin1(w->metaObject()->className()) +
                     (w->objectName().isEmpty() ? QString() : '#' + w->objectName()));
    }
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        text = " text=\"" + button->text() + "\" tooltip=\"" + button->toolTip() + '"';
    }
    return path.join(" > ") + text;
}

// The interactive controls under `root` (shown or not) that a screen reader would read out
// without a name.
QStringList unnamedControls(const QWidget* root) {
    QStringList unnamed;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!isInteractive(widget)) {
            continue;
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (accessible == nullptr || accessible->text(QAccessible::Name).trimmed().isEmpty()) {
            unnamed << describe(widget);
        }
    }
    return unnamed;
}

// Controls under `root` that share their name with another: a screen reader could not tell them
// apart (two "Enter key" fields for key A and key B). Hidden controls count: a screen shows them
// when its mode changes.
QStringList sharedNames(const QWidget* root) {
    QHash<QString, QStringList> byName;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!isInteractive(widget)) {
            continue;
        }
        // The name given to the control; a drop-down without one reads out its current value,
        // which two drop-downs may share without being confused.
        QString name = widget->accessibleName().trimmed();
        if (name.isEmpty()) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            name = accessible ? accessible->text(QAccessible::Name).trimmed() : QString();
        }
        if (!name.isEmpty()) {
            byName[name] << describe(widget);
        }
    }
    QStringList shared;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        if (it.value().size() > 1) {
            shared << '"' + it.key() + "\": " + it.value().join(" | ");
        }
    }
    shared.sort();
    return shared;
}

class AccessibleNamesTest : public ServicesSimTest {
protected:
    void SetUp() override {
        page = std::make_unique<ui::MainLayout>(registry);
        page->resize(1050, 650);
        page->show();
    }

    void TearDown() override {
        page.reset();
        ServicesSimTest::TearDown();
    }

    // Presses the button and walks the dialog it opens over the page, then closes it.
    QStringList unnamedInDialogOf(QAbstractButton* button) {
        EXPECT_TRUE(eventually([&] { return button->isEnabled(); }));
        button->click();
        ui::ScaffoldDialog* dialog = nullptr;
        EXPECT_TRUE(
            eventually([&] { return (dialog = ui::ScaffoldDialog::shownOver(page.get())); }));
        if (dialog == nullptr) {
            return {"no dialog"};
        }
        QStringList unnamed = unnamedControls(dialog);
        QAccessibleInterface* named = QAccessible::queryAccessibleInterface(dialog);
        if (named == nullptr || named->text(QAccessible::Name).trimmed().isEmpty()) {
            unnamed.prepend("the dialog itself: " + describe(dialog));
        }
        dialog->reject();
        EXPECT_TRUE(
            eventually([&] { return ui::ScaffoldDialog::shownOver(page.get()) == nullptr; }));
        return unnamed;
    }

    std::unique_ptr<ui::MainLayout> page;
};

TEST_F(AccessibleNamesTest, TheMainPageAndItsDialogsNameEveryControl) {
    EXPECT_EQ(unnamedControls(page.get()), QStringList()) << "disconnected";

    ASSERT_TRUE(connectTo({"--model", "KESTREL_LR", "--tags", "2"}));
    QCoro::waitFor(inventory().inventory());
    ASSERT_TRUE(eventually([&] { return !page->deviceActions()->antennaLeds().isEmpty(); }));
    EXPECT_EQ(unnamedControls(page.get()), QStringList()) << "connected";

    EXPECT_EQ(unnamedInDialogOf(page->deviceActions()->configButton()), QStringList())
        << "configuration dialog";
    EXPECT_EQ(unnamedInDialogOf(page->deviceActions()->commissionButton()), QStringList())
        << "commissioning view";
    EXPECT_EQ(unnamedInDialogOf(page->connectionControl()->button()), QStringList())
        << "connection dialog";
}

TEST_F(AccessibleNamesTest, EveryTagOperationScreenNamesEveryControl) {
    struct Case {
        const char* model;
        rfid::InventoryResultPtr row;
    };
    const auto hfRow = [](rfid::TagType type) {
        return std::make_shared<rfid::HfInventoryResult>(rfid::HfTag{"E004010000000001", type});
    };
    const Case cases[] = {
        {"KESTREL_LR",
         std::make_shared<rfid::UhfInventoryResult>(rfid::UhfTag{"E2000001", "", 0}, 1)},
        {"BENCHTAG_NFC", hfRow(rfid::TagType::MFC_1k)},
        {"BENCHTAG_NFC", hfRow(rfid::TagType::NTAG_213)},
        {"BENCHTAG_NFC", hfRow(rfid::TagType::ISO15)},
        {"BENCHTAG_NFC", hfRow(rfid::TagType::MF_UL)},
    };
    QString connectedModel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row->toString().toStdString());
        // One connection per model: the screens of a made-up tag may still complain about it
        // while the next connection is made.
        if (connectedModel != c.model) {
            QCoro::waitFor(connector().disconnect());
            sim.stop();
            ASSERT_TRUE(connectTo({"--model", c.model}));
            connectedModel = c.model;
        }
        // As the dialog's button does: the screens act on the selected row.
        inventory().selectData(c.row);
        const auto activity = std::make_shared<services::TagOperationActivity>();
        const services::ReaderOffer offer = services::offerOf(connector().reader()->settings());
        ui::TagOperationsDialog dialog(
            ui::tagOperationScreens(registry, &offer, c.row.get(), activity));
        dialog.setTarget(c.row.get());
        ASSERT_FALSE(dialog.screens().isEmpty());
        EXPECT_EQ(unnamedControls(&dialog), QStringList());
        // Per screen: each is a page of its own.
        for (const ui::TagOperationDisplay* screen : dialog.screens()) {
            EXPECT_EQ(sharedNames(screen), QStringList()) << screen->tab().toStdString();
        }
    }
}

}  // namespace
}  // namespace tagbench::test
