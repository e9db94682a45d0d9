// Texts from a reader are shown as they stand. A reader that puts markup into its identity and
// its error texts (and rows whose EPC, TID and UID carry markup) must not make any label or
// tooltip of the window or of its dialogs render it: a label left to guess its format shows
// "<b>" as bold and loads "<img src=...>" from the local disk.
#include <gtest/gtest.h>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <memory>

#include <qcoro/qcorotask.h>

#include "integration/services_sim_fixture.h"
#include "rfid/hf_inventory_result.h"
#include "rfid/uhf_inventory_result.h"
#include "services/connection/device_info_notifier.h"
#include "services/tag_operations/uhf_tag_operations.h"
#include "support/eventually.h"
#include "ui/actions/device_actions_card.h"
#include "ui/config/reader_config_popup_button.h"
#include "ui/controls/led_display.h"
#include "ui/controls/scaffold_dialog.h"
#include "ui/frame/message_bar.h"
#include "ui/frame/orvanto_app.h"
#include "ui/inventory/inventory_control.h"
#include "ui/locate/locate_button.h"
#include "ui/main/main_layout.h"
#include "ui/main/status_bar.h"
#include "ui/main_window.h"
#include "ui/tag_operations/tag_operation_popup_button.h"

namespace tagbench::test {
namespace {

// What the simulator plants with --markup, and what the test plants itself where a reader's
// text has to pass a check on the way (the hardware name picks the model; EPCs, TIDs and UIDs
// are hexadecimal).
const QString kFirmwareName = QStringLiteral("<b>KESTREL_LR_FW</b>");
const QString kFirmwareVariant = QStringLiteral("<i>fw</i>");
const QString kHardwareVariant = QStringLiteral("<u>hw</u>");
const QString kReaderError = QStringLiteral("<b>Refused</b> by the <i>reader</i>");
const QString kHardwareName = QStringLiteral("<b>KESTREL_LR</b>");
const QString kEpc = QStringLiteral("<b>E200</b><img src=/nonexistent.png>");
const QString kTid = QStringLiteral("<i>E280</i>");
const QString kUid = QStringLiteral("<i>E004</i><b>01</b>");

bool holdsMarkup(const QString& text) {
    for (const char* tag : {"<b>", "<i>", "<u>"}) {
        if (text.contains(QLatin1String(tag))) {
            return true;
        }
    }
    return false;
}

bool rendersMarkup(Qt::TextFormat format, const QString& text) {
    switch (format) {
        case Qt::RichText:
        case Qt::MarkdownText:
            return true;
        case Qt::AutoText:
            return Qt::mightBeRichText(text);
        case Qt::PlainText:
            break;
    }
    return false;
}

QString describe(const QWidget* widget) {
    QStringList path;
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        path.prepend(QString::fromLatin1(w->metaObject()->className()) +
                     (w->objectName().isEmpty() ? QString() : '#' + w->objectName()));
    }
    return path.join(QStringLiteral(" > "));
}

// Every text holding markup under a widget, by whether it is shown as it stands.
struct Walk {
    QStringList rendered;  // what a label or tooltip would interpret
    QStringList literal;   // what is shown as text

    void visit(QWidget* root) {
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* widget : std::as_const(widgets)) {
            if (const auto* label = qobject_cast<const QLabel*>(widget)) {
                note(widget, QStringLiteral("text"), label->textFormat(), label->text());
            }
            // Tooltips are interpreted whenever they look like markup.
            note(widget, QStringLiteral("tooltip"), Qt::AutoText, widget->toolTip());
            if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget)) {
                note(widget, QStringLiteral("text"), Qt::PlainText, edit->toPlainText());
            }
        }
    }

    void note(const QWidget* widget, const QString& what, Qt::TextFormat format,
              const QString& text) {
        if (!holdsMarkup(text)) {
            return;
        }
        if (rendersMarkup(format, text)) {
            rendered << describe(widget) + ' ' + what + "=\"" + text + '"';
        } else {
            literal << text;
        }
    }

    // How many texts shown as they stand hold `needle`.
    qsizetype literally(const QString& needle) const {
        return std::count_if(literal.cbegin(), literal.cend(),
                             [&needle](const QString& text) { return text.contains(needle); });
    }
};

class PlainTextTest : public ServicesSimTest {
protected:
    void SetUp() override {
        // The window's message bar takes the messages, as it does for the operator.
        registry.snackBarProvider()->detachMessageArea(&messages);
        app = std::make_unique<ui::OrvantoApp>(
            registry, [this](services::ServiceRegistry& services) -> QWidget* {
                page = new ui::MainLayout(services);
                return page;
            });
        app->window().resize(1050, 650);
        app->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        ASSERT_TRUE(eventually([this] { return registry.snackBarProvider()->hasMessageArea(); }));
        QObject::connect(
            app->window().messageBar(), &ui::MessageBar::messageShown, page,
            [this](const services::OperatorMessage& message) { shown << message.text; });
    }

    void TearDown() override {
        QCoro::waitFor(connector().disconnect());
        app.reset();
        ServicesSimTest::TearDown();
    }

    // Presses the button, walks the dialog it opens over the page, and closes it.
    void walkDialogOf(QAbstractButton* button, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(eventually([&] { return button->isEnabled(); }));
        button->click();
        ui::ScaffoldDialog* dialog = nullptr;
        ASSERT_TRUE(eventually([&] { return (dialog = ui::ScaffoldDialog::shownOver(page)); }));
        walk.visit(dialog);
        dialog->reject();
        ASSERT_TRUE(eventually([&] { return ui::ScaffoldDialog::shownOver(page) == nullptr; }));
    }

    rfid::InventoryResultPtr firstRow() {
        EXPECT_FALSE(inventory().results().isEmpty());
        return inventory().results().value(0);
    }

    std::unique_ptr<ui::OrvantoApp> app;
    ui::MainLayout* page = nullptr;
    QStringList shown;
    Walk walk;
};

TEST_F(PlainTextTest, MarkupFromTheReaderIsShownAsTextEverywhere) {
    ASSERT_TRUE(
        connectTo({"--model", "KESTREL_LR", "--tags", "2", "--markup", "--fail", "AT+WRT"}));
    QCoro::waitFor(inventory().inventory());
    const auto uhf = std::dynamic_pointer_cast<rfid::UhfInventoryResult>(firstRow());
    ASSERT_NE(uhf, nullptr);

    // A write the reader refuses: its error text reaches the message bar and the history.
    inventory().selectData(uhf);
    QCoro::waitFor(
        registry.uhfTagOperationsProvider()->writeUhfTagData(rfid::Membank::user, 0, "ABCD"));
    ASSERT_TRUE(eventually([&] { return !shown.filter(kReaderError).isEmpty(); }))
        << shown.join(" | ").toStdString();

    // No event in between: the message is still on the bar for the walk of the window.
    registry.deviceInfoProvider()->setHwName(kHardwareName);
    uhf->tag.tid = kTid;
    inventory().setTagEpc(uhf, kEpc);
    walk.visit(&app->window());

    QTest::mouseClick(page->statusBar()->errorLed()->lamp(), Qt::LeftButton);
    ui::ScaffoldDialog* history = nullptr;
    ASSERT_TRUE(eventually([&] { return (history = ui::ScaffoldDialog::shownOver(page)); }));
    walk.visit(history);
    history->reject();
    ASSERT_TRUE(eventually([&] { return ui::ScaffoldDialog::shownOver(page) == nullptr; }));

    walkDialogOf(page->deviceActions()->configButton(), "configuration dialog");
    inventory().selectData(uhf);
    walkDialogOf(page->inventoryControl()->tagOperationsButton(), "UHF tag operations");
    inventory().selectData(uhf);
    walkDialogOf(page->inventoryControl()->locateButton(), "locate view");

    // An HF tag's UID, in its tag operations dialog.
    QCoro::waitFor(connector().disconnect());
    sim.stop();
    ASSERT_TRUE(connectTo({"--model", "BENCHTAG_NFC", "--tags", "1", "--markup"}));
    QCoro::waitFor(inventory().inventory());
    const auto hf = std::dynamic_pointer_cast<rfid::HfInventoryResult>(firstRow());
    ASSERT_NE(hf, nullptr);
    hf->tag.uid = kUid;
    inventory().selectData(hf);
    walkDialogOf(page->inventoryControl()->tagOperationsButton(), "HF tag operations");

    EXPECT_EQ(walk.rendered, QStringList());
    // Each planted text was on screen somewhere, so the walk has looked at it. The serial number
    // is shown nowhere, the TID only in the table, which paints its cells as text.
    for (const QString& planted : {kFirmwareName, kFirmwareVariant, kHardwareVariant, kReaderError,
                                   kHardwareName, kEpc, kUid}) {
        EXPECT_GT(walk.literally(planted) + walk.rendered.filter(planted).size(), 0)
            << planted.toStdString();
    }
}

}  // namespace
}  // namespace tagbench::test
