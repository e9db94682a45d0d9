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
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <functional>

#include "integration/services_sim_fixture.h"
#include "reader/reader.h"
#include "rfid/hf_inventory_result.h"
#include "rfid/uhf_inventory_result.h"
#include "services/config/reader_offer.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "services/tag_operations/tag_operation_activity.h"
#include "support/eventually.h"
#include "ui/actions/device_actions_card.h"
#include "ui/commission/commission_popup_button.h"
#include "ui/config/reader_config_popup_button.h"
#include "ui/controls/custom_tab_bar_view.h"
#include "ui/controls/scaffold_dialog.h"
#include "ui/inventory/inventory_control.h"
#include "ui/locate/locate_button.h"
#include "ui/main/connection_control.h"
#include "ui/main/main_layout.h"
#include "ui/main/message_history_view.h"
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

// A stop of Tab that is not a part of a composite control named through the control.
bool isFocusStop(const QWidget* widget, const QWidget* root) {
    if ((widget->focusPolicy() & Qt::TabFocus) == 0 || widget->focusProxy() != nullptr ||
        !widget->isVisibleTo(root)) {
        return false;
    }
    for (const QWidget* above = widget->parentWidget(); above != nullptr;
         above = above->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox*>(above) || qobject_cast<const QComboBox*>(above) ||
            qobject_cast<const QTabBar*>(above)) {
            return false;
        }
    }
    return true;
}

// What a screen reader hears as the control's name when it is only the control's value (a
// drop-down without a name reads out its current choice, a spin box its number), else empty.
QString valueAsName(const QWidget* widget, const QString& name) {
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        return name == combo->currentText().trimmed() ? combo->currentText() : QString();
    }
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) {
        return name == spin->text().trimmed() ? spin->text() : QString();
    }
    return {};
}

// The interactive controls under `root` (shown or not) and its other stops of Tab that a screen
// reader would read out without a name, or with their value for a name.
QStringList unnamedControls(const QWidget* root) {
    QStringList unnamed;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!isInteractive(widget) && !isFocusStop(widget, root)) {
            continue;
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        const QString name = accessible ? accessible->text(QAccessible::Name).trimmed() : QString();
        if (name.isEmpty()) {
            unnamed << describe(widget);
        } else if (const QString value = valueAsName(widget, name); !value.isEmpty()) {
            unnamed << describe(widget) + " named by its value \"" + value + '"';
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

// False when the widget, or a parent of it below `top`, lies wholly outside its own parent: on a
// page slid out of sight.
bool onShownPage(const QWidget* widget, const QWidget* top) {
    for (const QWidget* w = widget; w != nullptr && w != top; w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (parent != nullptr && !w->geometry().intersects(parent->rect())) {
            return false;
        }
    }
    return true;
}

// Of a group of radio buttons Tab stops at the chosen one only; the arrow keys choose.
bool unchosenRadio(const QWidget* widget) {
    const auto* radio = qobject_cast<const QRadioButton*>(widget);
    if (radio == nullptr || !radio->autoExclusive() || radio->isChecked()) {
        return false;
    }
    for (const QRadioButton* other :
         radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
        if (other->isChecked()) {
            return true;
        }
    }
    return false;
}

// The widgets under `root` that Tab should stop at: shown on the page in sight, enabled, taking
// the focus by Tab, not handing it to another widget.
QList<QWidget*> focusStops(const QWidget* root) {
    QList<QWidget*> stops;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
            widget->focusProxy() == nullptr && onShownPage(widget, root) &&
            !unchosenRadio(widget)) {
            stops << widget;
        }
    }
    return stops;
}

// Walks `root` with Tab (or Shift+Tab) pressed on the focused widget, from its first focus stop
// until the focus comes back there. Lists a key that left the focus where it was or moved it out of
// sight or out of `root`, and the stops the walk never reached.
QStringList tabWalkProblems(QWidget* root, bool forward) {
    const QList<QWidget*> stops = focusStops(root);
    if (stops.isEmpty()) {
        return {};
    }
    QWidget* first = stops.first();
    first->setFocus(Qt::TabFocusReason);
    if (QApplication::focusWidget() != first) {
        return {"the first stop takes no focus: " + describe(first)};
    }
    QStringList problems;
    QList<QWidget*> reached{first};
    const Qt::Key key = forward ? Qt::Key_Tab : Qt::Key_Backtab;
    for (qsizetype step = 0; step <= stops.size(); ++step) {
        QWidget* from = QApplication::focusWidget();
        QTest::keyClick(from, key);
        QWidget* to = QApplication::focusWidget();
        // With one stop the focus rightly stays.
        if (to == from && stops.size() > 1) {
            problems << "the key stays in " + describe(from);
            break;
        }
        if (to == nullptr || !stops.contains(to)) {
            problems << "from " + describe(from) + " the key goes to " +
                            (to != nullptr ? describe(to) : QStringLiteral("nothing"));
            break;
        }
        if (to == first) {
            break;
        }
        reached << to;
    }
    if (!problems.isEmpty()) {
        return problems;
    }
    for (QWidget* stop : stops) {
        if (!reached.contains(stop)) {
            problems << "never reached: " + describe(stop);
        }
    }
    return problems;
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

    // Presses the button, hands the dialog it opens over the page to `check`, then closes it.
    QStringList problemsInDialogOf(QAbstractButton* button,
                                   const std::function<QStringList(ui::ScaffoldDialog*)>& check) {
        EXPECT_TRUE(eventually([&] { return button->isEnabled(); }));
        button->click();
        ui::ScaffoldDialog* dialog = nullptr;
        EXPECT_TRUE(
            eventually([&] { return (dialog = ui::ScaffoldDialog::shownOver(page.get())); }));
        if (dialog == nullptr) {
            return {"no dialog"};
        }
        const QStringList problems = check(dialog);
        dialog->reject();
        EXPECT_TRUE(
            eventually([&] { return ui::ScaffoldDialog::shownOver(page.get()) == nullptr; }));
        return problems;
    }

    // Walks the dialog the button opens over the page.
    QStringList unnamedInDialogOf(QAbstractButton* button) {
        return problemsInDialogOf(button, [](ui::ScaffoldDialog* dialog) {
            QStringList unnamed = unnamedControls(dialog) + sharedNames(dialog);
            QAccessibleInterface* named = QAccessible::queryAccessibleInterface(dialog);
            if (named == nullptr || named->text(QAccessible::Name).trimmed().isEmpty()) {
                unnamed.prepend("the dialog itself: " + describe(dialog));
            }
            return unnamed;
        });
    }

    // Builds the tag operations dialog for a tag of each family, connected to a simulated
    // reader of a model that has them, and hands it to `check`.
    void forEachTagOperationsDialog(const std::function<void(ui::TagOperationsDialog&)>& check) {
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
            // One connection per model: the screens of a made-up tag may still complain about
            // it while the next connection is made.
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
            check(dialog);
        }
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
    inventory().selectData(inventory().results().first());
    EXPECT_EQ(unnamedInDialogOf(page->inventoryControl()->locateButton()), QStringList())
        << "locate view";
    EXPECT_EQ(unnamedInDialogOf(page->connectionControl()->button()), QStringList())
        << "connection dialog";
}

QStringList tabWalksBothWays(QWidget* root) {
    QStringList problems;
    for (const QString& problem : tabWalkProblems(root, true)) {
        problems << "Tab: " + problem;
    }
    for (const QString& problem : tabWalkProblems(root, false)) {
        problems << "Shift+Tab: " + problem;
    }
    return problems;
}

TEST_F(AccessibleNamesTest, TabAndShiftTabGoRoundTheMainPageAndItsDialogs) {
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    EXPECT_EQ(tabWalksBothWays(page.get()), QStringList()) << "disconnected";

    ASSERT_TRUE(connectTo({"--model", "KESTREL_LR", "--tags", "2"}));
    QCoro::waitFor(inventory().inventory());
    ASSERT_TRUE(eventually([&] { return !page->deviceActions()->antennaLeds().isEmpty(); }));
    EXPECT_EQ(tabWalksBothWays(page.get()), QStringList()) << "connected";
    page->toggleConsole();
    EXPECT_EQ(tabWalksBothWays(page.get()), QStringList()) << "with the console";
    page->toggleConsole();

    const auto walk = [](ui::ScaffoldDialog* dialog) { return tabWalksBothWays(dialog); };
    EXPECT_EQ(problemsInDialogOf(page->deviceActions()->configButton(), walk), QStringList())
        << "configuration dialog";
    EXPECT_EQ(problemsInDialogOf(page->deviceActions()->commissionButton(), walk), QStringList())
        << "commissioning view";

    // The message history, as a tap on the error lamp shows it.
    registry.snackBarProvider()->showInfo("a message in the history");
    ui::ScaffoldDialog history(page.get(),
                               new ui::MessageHistoryView(*registry.snackBarProvider()));
    history.open();
    EXPECT_EQ(tabWalksBothWays(&history), QStringList()) << "message history";
    history.close();

    inventory().selectData(inventory().results().first());
    EXPECT_EQ(problemsInDialogOf(page->inventoryControl()->locateButton(), walk), QStringList())
        << "locate view";

    EXPECT_EQ(problemsInDialogOf(page->connectionControl()->button(), walk), QStringList())
        << "connection dialog";
}

TEST_F(AccessibleNamesTest, EveryTagOperationScreenNamesEveryControl) {
    forEachTagOperationsDialog([&](ui::TagOperationsDialog& dialog) {
        EXPECT_EQ(unnamedControls(&dialog), QStringList());
        // Per screen: each is a page of its own.
        for (const ui::TagOperationDisplay* screen : dialog.screens()) {
            EXPECT_EQ(sharedNames(screen), QStringList()) << screen->tab().toStdString();
        }
    });
}

TEST_F(AccessibleNamesTest, TabAndShiftTabGoRoundEveryTagOperationScreen) {
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    forEachTagOperationsDialog([&](ui::TagOperationsDialog& dialog) {
        // Shown as the program shows it: over the window, which holds Tab inside the dialog.
        ui::ScaffoldDialog scaffold(page.get(), &dialog);
        scaffold.open();
        for (int index = 0; index < dialog.tabBar()->count(); ++index) {
            SCOPED_TRACE(dialog.tabBar()->tabText(index).toStdString());
            dialog.tabBar()->setCurrentIndex(index);
            ASSERT_TRUE(eventually([&] {
                return dialog.pages()->shownIndex() == index && !dialog.pages()->isMoving();
            }));
            EXPECT_EQ(tabWalkProblems(&scaffold, true), QStringList()) << "Tab";
            EXPECT_EQ(tabWalkProblems(&scaffold, false), QStringList()) << "Shift+Tab";
        }
        scaffold.close();
        // The scaffold does not own what it was handed here.
        dialog.setParent(nullptr);
    });
}

}  // namespace
}  // namespace tagbench::test
