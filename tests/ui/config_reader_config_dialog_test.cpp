// The configuration dialog on a small tree of elements with a recording writer: pages and rows,
// edits that stay on copies until Save, and which elements Save writes, in which order.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <memory>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "reader/config/config_tree_parts.h"
#include "rfid/bool_config_element.h"
#include "rfid/config_element_group.h"
#include "rfid/list_config_element.h"
#include "rfid/num_config_element.h"
#include "rfid/string_config_element.h"
#include "support/qstring_printer.h"
#include "ui/config/config_element_value_changer.h"
#include "ui/config/reader_config_dialog.h"
#include "ui/config/validated_text_field.h"
#include "ui/controls/custom_tab_bar_view.h"
#include "ui/controls/scaffold_dialog.h"

using tagbench::reader::config_tree::integerRange;

namespace tagbench {
namespace {

using IntElement = rfid::NumConfigElement<int>;
using IntList = rfid::ListConfigElement<int>;

// Sets the category and hands back the same element with its concrete type, so an element can be
// created and categorised within one initializer. Without a category it lands on the "Other" page.
template <typename E>
std::shared_ptr<E> categorised(std::shared_ptr<E> element, std::optional<QString> category) {
    element->category = std::move(category);
    return element;
}

// Offers the whole numbers from first to last, both included, whatever the siblings hold. The
// element is edited as text; callers that want a drop-down call setIsEnum(true) on the result.
std::shared_ptr<IntElement> bounded(const QString& name, int value, int first, int last) {
    auto element = std::make_shared<IntElement>(name, value);
    element->possibleValues = [first, last](const rfid::ConfigElementList&) {
        return integerRange(first, last);
    };
    return element;
}

// A text element edited through a drop-down. The values are captured by copy, since the function
// that offers them outlives this call.
std::shared_ptr<rfid::StringConfigElement> picked(const QString& name, const QString& value,
                                                  QStringList values,
                                                  std::optional<QString> category) {
    auto element = std::make_shared<rfid::StringConfigElement>(
        name, value, rfid::StringConfigElement::Setter(), true);
    element->possibleValues = [values](const rfid::ConfigElementList&) { return values; };
    element->category = std::move(category);
    return element;
}

// The "Q Value" shape: a start value offered between the two bounds beside it.
std::shared_ptr<rfid::ConfigElementGroup> qGroup() {
    // The bounds are looked up by name among the siblings whenever the values are asked for, so an
    // edited bound takes effect at once: with Q Min at 6 the start offers 6 to 15. A missing
    // sibling falls back to 0 or 15. The names must match those of the elements below.
    auto start = std::make_shared<IntElement>(QStringLiteral("Q Start"), 4);
    start->possibleValues = [](const rfid::ConfigElementList& siblings) {
        return integerRange(
            rfid::siblingValue<IntElement>(siblings, QStringLiteral("Q Min")).value_or(0),
            rfid::siblingValue<IntElement>(siblings, QStringLiteral("Q Max")).value_or(15));
    };
    start->setIsEnum(true);
    auto min = bounded(QStringLiteral("Q Min"), 0, 0, 15);
    min->setIsEnum(true);
    auto max = bounded(QStringLiteral("Q Max"), 15, 0, 15);
    max->setIsEnum(true);
    // The order of the children is the order of the values in the writer's record: start, min,
    // max, so "4/0/15". The last argument asks for dividers around the group.
    auto group = std::make_shared<rfid::ConfigElementGroup>(
        QStringLiteral("Q Value"), rfid::ConfigElementList{start, min, max},
        rfid::ConfigElementGroup::Setter(), true);
    group->category = QStringLiteral("Inventory Options");
    return group;
}

// A switch and a pin that may be edited only while the switch is on.
std::shared_ptr<rfid::ConfigElementGroup> highOnTagGroup() {
    auto on = std::make_shared<rfid::BoolConfigElement>(QStringLiteral("High on Tag"), false);
    auto pin = std::make_shared<IntElement>(QStringLiteral("High on Tag Pin"), 1);
    // The switch starts off, so the pin's field is disabled until a test turns the switch on.
    pin->isEnabled = [](const rfid::ConfigElementList& siblings) {
        return rfid::siblingValue<rfid::BoolConfigElement>(siblings, QStringLiteral("High on Tag"))
            .value_or(false);
    };
    auto group = std::make_shared<rfid::ConfigElementGroup>(
        QStringLiteral("High on Tag Group"), rfid::ConfigElementList{on, pin},
        rfid::ConfigElementGroup::Setter(), true);
    group->category = QStringLiteral("Advanced Settings");
    return group;
}

// The tests depend on this order: it decides the page numbers and the order of the writes, and the
// tests reach into the given list by index (0 Region, 1 Q Value, 3 Session). Each call builds new
// elements, so edits in one tree cannot show up in another.
rfid::ConfigElementList readerTree() {
    auto mux = std::make_shared<IntList>(QStringLiteral("Mux Sequence"), QList<int>{1},
                                         IntList::Setter(), rfid::parseIntItem);
    mux->possibleValues = [](const rfid::ConfigElementList&) { return integerRange(1, 4); };
    mux->category = QStringLiteral("Antenna/Mux");
    return {
        picked(QStringLiteral("Region"), QStringLiteral("ETSI"), {"ETSI", "FCC"},
               QStringLiteral("Inventory Options")),
        qGroup(),
        mux,
        picked(QStringLiteral("Session"), QStringLiteral("AUTO"), {"AUTO", "0", "1", "2", "3"},
               QStringLiteral("Advanced Settings")),
        highOnTagGroup(),
        categorised(std::make_shared<rfid::StringConfigElement>(QStringLiteral("Note"),
                                                                QStringLiteral("bench")),
                    std::nullopt),
    };
}

// Records every write as "name=value" (a group as its children's values) and answers false for
// the refused names. A closed gate holds every write until it is opened.
class Writer : public QObject {
    Q_OBJECT
public:
    // A static coroutine that takes its arguments by value: they live in the coroutine's frame, so
    // the element stays alive while a closed gate holds the write.
    static QCoro::Task<bool> write(Writer* writer, rfid::ConfigElementPtr element) {
        QString value = element->valueText();
        // A group is recorded by its direct children's values, joined with slashes, so a test sees
        // what each child held at the time of the write.
        if (const auto* group = dynamic_cast<const rfid::ConfigElementGroup*>(element.get())) {
            QStringList children;
            for (const rfid::ConfigElementPtr& child : group->children()) {
                children << child->valueText();
            }
            value = children.join(QLatin1Char('/'));
        }
        // Recorded before the gate and before the refusal, so the list holds the writes that were
        // started, including held and refused ones.
        writer->written << element->name + QLatin1Char('=') + value;
        if (writer->gateClosed) {
            co_await qCoro(writer, &Writer::gateOpened);
        }
        // The refused names are read only when the write ends, so a test may set them after the
        // dialog is open.
        co_return !writer->refused.contains(element->name);
    }

    ui::ReaderConfigDialog::WriteElement function() {
        // The lambda is not a coroutine itself; it only passes the pointer on, so the suspended
        // write does not depend on the lambda's captures. The writer must outlive the dialog that
        // holds this function.
        return [this](rfid::ConfigElementPtr element) { return write(this, std::move(element)); };
    }

    void openGate() {
        // Opened before the signal is sent: resuming the held write can start the next one
        // straight away, and that one must not stop at the gate.
        gateClosed = false;
        emit gateOpened();
    }

    QStringList written;
    QStringList refused;
    bool gateClosed = false;

signals:
    void gateOpened();
};

class ReaderConfigDialogTest : public testing::Test {
protected:
    // Replaces any dialog from before, so a test can open several in turn. What the writer, the
    // notices and the errors have collected is not cleared here.
    void open(rfid::ConfigElementList elements) {
        // Copied before the move below. The copy shares its elements with the list the dialog
        // receives, which lets a test check that the originals stay as they were.
        given = elements;
        dialog = std::make_unique<ui::ReaderConfigDialog>(
            std::move(elements), writer.function(),
            [this](const QString& text) { notices << text; },
            [this](const QString& text) { errors << text; });
        dialog->show();
    }

    // Finds top-level elements in the dialog's working copies; a child of a group is not found and
    // gives null.
    rfid::ConfigElementPtr workingElement(const QString& name) const {
        for (const rfid::ConfigElementPtr& element : dialog->workingList()) {
            if (element->name == name) {
                return element;
            }
        }
        return nullptr;
    }

    ui::ConfigElementValueChanger* editor(int page, const QString& name) const {
        ui::ConfigElementValueChanger* found = dialog->editor(page, name);
        // An ASSERT cannot be used in a function that returns a value, so a missing editor is
        // reported here by name and the null is returned.
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }

    void choose(int page, const QString& name, const QString& value) {
        QComboBox* box = editor(page, name)->dropDown();
        ASSERT_TRUE(box) << name.toStdString();
        const int index = box->findText(value);
        ASSERT_GE(index, 0) << value.toStdString();
        box->setCurrentIndex(index);
        // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so
        // it is sent by hand to stand for the operator's pick.
        emit box->activated(index);
    }

    // Works key by key, so every text on the way passes through the field: typing "35" first shows
    // "3", which may be valid and get applied. An empty text just leaves the field cleared.
    void retype(int page, const QString& name, const QString& text) {
        QLineEdit* edit = editor(page, name)->textField()->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // Presses Save and waits until the dialog asks to be closed.
    void save() {
        // The spy must exist before the click, since the writes may finish and the close request
        // may come within it. wait() sees only later signals, so it is called only if none has
        // arrived yet.
        QSignalSpy closed(dialog.get(), &ui::ReaderConfigDialog::closeRequested);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        if (closed.isEmpty()) {
            ASSERT_TRUE(closed.wait(2000));
        }
        EXPECT_EQ(closed.size(), 1);
    }

    // Declared before the dialog, as are the lists below: members are destroyed in reverse order,
    // so the dialog, whose callbacks use them, goes first.
    Writer writer;
    QStringList notices;
    QStringList errors;
    rfid::ConfigElementList given;
    std::unique_ptr<ui::ReaderConfigDialog> dialog;
};

// Page numbers for readerTree() only; they follow from the order in which its categories first
// appear, with "Other" last.
constexpr int kInventoryOptions = 0;
constexpr int kAntennaMux = 1;
constexpr int kAdvanced = 2;
constexpr int kOther = 3;

TEST_F(ReaderConfigDialogTest, CategoriesBecomeTabsInOrderOfFirstAppearanceAndOtherComesLast) {
    open(readerTree());
    EXPECT_EQ(dialog->categories(),
              (QStringList{"Inventory Options", "Antenna/Mux", "Advanced Settings", "Other"}));
    ASSERT_TRUE(dialog->tabBar());
    ASSERT_EQ(dialog->tabBar()->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dialog->tabBar()->tabText(i), dialog->categories()[i]);
    }
    EXPECT_TRUE(dialog->tabBar()->font().bold());
    EXPECT_EQ(dialog->pageView()->count(), 4);
    EXPECT_EQ(dialog->width(), 400);
    EXPECT_EQ(dialog->saveButton()->text(), "Save");
    EXPECT_TRUE(dialog->saveButton()->isEnabled());

    // Rows: plain elements by name, groups by their children.
    EXPECT_TRUE(dialog->editor(kInventoryOptions, "Region"));
    EXPECT_TRUE(dialog->editor(kInventoryOptions, "Q Start"));
    EXPECT_TRUE(dialog->editor(kInventoryOptions, "Q Max"));
    // A group has no row under its own name, only its children do.
    EXPECT_FALSE(dialog->editor(kInventoryOptions, "Q Value"));
    EXPECT_TRUE(dialog->editor(kAntennaMux, "Mux Sequence"));
    EXPECT_TRUE(dialog->editor(kAdvanced, "High on Tag Pin"));
    EXPECT_TRUE(dialog->editor(kOther, "Note"));
    // The search is limited to the given page: Region exists, but on another one.
    EXPECT_FALSE(dialog->editor(kOther, "Region"));
}

TEST_F(ReaderConfigDialogTest, WithoutCategoriesThereIsOnePageAndNoTabBar) {
    open({std::make_shared<rfid::StringConfigElement>(QStringLiteral("A"), QStringLiteral("x")),
          std::make_shared<IntElement>(QStringLiteral("B"), 1)});
    // Elements without any category all go to the single page "Other", which needs no tab to reach
    // it.
    EXPECT_EQ(dialog->categories(), QStringList{"Other"});
    EXPECT_FALSE(dialog->tabBar());
    EXPECT_EQ(dialog->pageView()->count(), 1);
    EXPECT_TRUE(dialog->editor(0, "A"));
    EXPECT_TRUE(dialog->editor(0, "B"));
}

// Counts divider rows for groups in different positions. For a, G, H, b there is one row before G,
// one shared between G and H and one after H: 3 rows, not 4.
TEST_F(ReaderConfigDialogTest, DividersFramePageGroupsExceptAtThePageEdgesAndBetweenGroups) {
    const auto plain = [](const char* name) {
        return std::make_shared<IntElement>(QString::fromLatin1(name), 1);
    };
    const auto group = [](const char* name, bool withDividers) {
        return std::make_shared<rfid::ConfigElementGroup>(
            QString::fromLatin1(name),
            rfid::ConfigElementList{
                std::make_shared<IntElement>(QString::fromLatin1(name) + " child", 1)},
            rfid::ConfigElementGroup::Setter(), withDividers);
    };
    struct Case {
        const char* what;
        rfid::ConfigElementList elements;
        int dividerRows;
    };
    const Case cases[] = {
        {"group alone", {group("G", true)}, 0},
        {"group between plain rows", {plain("a"), group("G", true), plain("b")}, 2},
        {"group first", {group("G", true), plain("b")}, 1},
        {"group last", {plain("a"), group("G", true)}, 1},
        {"group right after a group",
         {plain("a"), group("G", true), group("H", true), plain("b")},
         3},
        {"group without dividers", {plain("a"), group("G", false), plain("b")}, 0},
    };
    for (const Case& c : cases) {
        open(c.elements);
        const QList<QFrame*> frames = dialog->pageView()->page(0)->findChildren<QFrame*>();
        int lines = 0;
        // Labels and other widgets are QFrames too, so only frames shaped as horizontal lines are
        // counted.
        for (const QFrame* frame : frames) {
            lines += frame->frameShape() == QFrame::HLine ? 1 : 0;
        }
        // Each divider row is made of three lines, hence the factor.
        EXPECT_EQ(lines, 3 * c.dividerRows) << c.what;
    }
}

TEST_F(ReaderConfigDialogTest, EditsStayOnCopiesUntilSaveWritesTheChangedElementsInOrder) {
    open(readerTree());
    choose(kInventoryOptions, "Region", "FCC");
    choose(kAdvanced, "Session", "2");
    EXPECT_TRUE(writer.written.isEmpty()) << "nothing is written before Save";
    // The working copy has the new value while the element that was passed in keeps the old one,
    // so the edit did not go through to the original.
    EXPECT_EQ(workingElement("Region")->valueText(), "FCC");
    EXPECT_EQ(given[0]->valueText(), "ETSI") << "the given elements are never edited";
    EXPECT_EQ(given[3]->valueText(), "AUTO");

    save();
    // Groups always count as changed; the unchanged list and text are skipped.
    EXPECT_EQ(writer.written, (QStringList{"Region=FCC", "Q Value=4/0/15", "Session=2",
                                           "High on Tag Group=false/1"}));
    EXPECT_EQ(notices, QStringList{"Reader config set successfully"});
}

TEST_F(ReaderConfigDialogTest, SavingWithoutEditsStillWritesEveryEnabledGroup) {
    auto disabledGroup = highOnTagGroup();
    // Renamed so that a write of it would stand out in the record from the enabled group of the
    // same shape.
    disabledGroup->name = QStringLiteral("Disabled Group");
    // Being disabled outweighs the rule that groups always count as changed.
    disabledGroup->isEnabled = [](const rfid::ConfigElementList&) { return false; };
    rfid::ConfigElementList elements = readerTree();
    elements.append(disabledGroup);
    open(elements);
    save();
    EXPECT_EQ(writer.written, (QStringList{"Q Value=4/0/15", "High on Tag Group=false/1"}));
    EXPECT_EQ(notices, QStringList{"Reader config set successfully"});
}

TEST_F(ReaderConfigDialogTest, AFailedWriteStopsTheRestAndShowsNoNotice) {
    open(readerTree());
    choose(kInventoryOptions, "Region", "FCC");
    choose(kAdvanced, "Session", "1");
    // Region comes before Q Value in the tree and is written; Session comes after it and must not
    // be tried.
    writer.refused = {"Q Value"};
    // save() also checks that the dialog asks to be closed, so a refused write ends the dialog
    // just as a successful one does, only without the notice.
    save();
    EXPECT_EQ(writer.written, (QStringList{"Region=FCC", "Q Value=4/0/15"}));
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(ReaderConfigDialogTest, SaveReadsSavingAndIsDisabledUntilTheWritesAreDone) {
    open(readerTree());
    writer.gateClosed = true;
    QSignalSpy closed(dialog.get(), &ui::ReaderConfigDialog::closeRequested);
    QLineEdit* pin = editor(kAdvanced, "High on Tag Pin")->textField()->lineEdit();
    // Turning the switch on enables the pin first. Otherwise its field would be disabled anyway,
    // and the later check would prove nothing about saving.
    QTest::mouseClick(editor(kAdvanced, "High on Tag")->toggle(), Qt::LeftButton);
    ASSERT_TRUE(pin->isEnabled());
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isSaving());
    EXPECT_EQ(dialog->saveButton()->text(), "Saving...");
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    // The closed gate holds the first group's write, so the second group must not have been
    // started yet.
    EXPECT_EQ(writer.written.size(), 1) << "one write at a time";
    EXPECT_TRUE(closed.isEmpty());
    // The dialog closes once saved, so nothing can be edited meanwhile.
    EXPECT_FALSE(pin->isEnabled());
    EXPECT_FALSE(dialog->pageView()->isEnabled());

    writer.openGate();
    // The close request may come while the gate is being opened; waiting for another one would
    // then run into the timeout.
    ASSERT_TRUE(closed.size() == 1 || closed.wait(2000));
    EXPECT_EQ(writer.written.size(), 2);
    EXPECT_EQ(notices, QStringList{"Reader config set successfully"});
}

TEST_F(ReaderConfigDialogTest, GroupEditsFollowTheirSiblingsAndAreWrittenWithTheGroup) {
    open(readerTree());
    choose(kInventoryOptions, "Q Min", "6");
    QComboBox* start = editor(kInventoryOptions, "Q Start")->dropDown();
    ASSERT_TRUE(start);
    // The list was offered as 0 to 15 and is now 6 to 15, which makes the 10 entries checked next.
    EXPECT_EQ(start->itemText(0), "6") << "the start follows the edited bound";
    EXPECT_EQ(start->count(), 10);
    choose(kInventoryOptions, "Q Start", "7");

    QLineEdit* pin = editor(kAdvanced, "High on Tag Pin")->textField()->lineEdit();
    EXPECT_FALSE(pin->isEnabled());
    // The pin has to be enabled by its switch before the text can be typed into its field.
    QTest::mouseClick(editor(kAdvanced, "High on Tag")->toggle(), Qt::LeftButton);
    EXPECT_TRUE(pin->isEnabled()) << "the pin follows the switch beside it";
    retype(kAdvanced, "High on Tag Pin", "3");

    // The original group still holds the old bound: copying the tree covers the children of
    // groups, not just the top level.
    const auto* original = static_cast<const rfid::ConfigElementGroup*>(given[1].get());
    EXPECT_EQ(original->child("Q Min")->valueText(), "0");
    save();
    // Each group is written once with all its edits, not once per edited child.
    EXPECT_EQ(writer.written, (QStringList{"Q Value=7/6/15", "High on Tag Group=true/3"}));
}

TEST_F(ReaderConfigDialogTest, RefusedTextIsNeverAppliedAndRetypedListsCountAsChanged) {
    open(readerTree());
    // On the way to the refused text, "1,4" was valid: that is the last value applied, yet the
    // field shows "1,44" and its error, so Save writes nothing at all.
    retype(kAntennaMux, "Mux Sequence", "1,44");
    ui::ValidatedTextField* mux = editor(kAntennaMux, "Mux Sequence")->textField();
    EXPECT_EQ(mux->errorText(), "Only the following values are valid: 1, 2, 3, 4");
    EXPECT_EQ(workingElement("Mux Sequence")->valueText(), "1,4");
    // Clicked directly instead of through save(), which would wait for a close request that does
    // not come while a field shows an error.
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(writer.written.isEmpty()) << writer.written.join(' ').toStdString();
    EXPECT_EQ(errors, QStringList{"Nothing was saved: Mux Sequence is not valid (Only the "
                                  "following values are valid: 1, 2, 3, 4)"});

    // The same items typed anew are a new list: the element is written.
    writer.written.clear();
    open(readerTree());
    retype(kAntennaMux, "Mux Sequence", "1");
    save();
    EXPECT_TRUE(writer.written.contains("Mux Sequence=1"))
        << writer.written.join(' ').toStdString();

    // Only refused text since opening: the element keeps its value and nothing is written.
    writer.written.clear();
    open(readerTree());
    retype(kAntennaMux, "Mux Sequence", "5");
    mux = editor(kAntennaMux, "Mux Sequence")->textField();
    // None of the values 1 to 4 starts with 5, so the key is refused and the field stays empty
    // after the Backspace, though the error is still shown.
    EXPECT_EQ(mux->text(), "") << "5 cannot be typed";
    EXPECT_EQ(mux->errorText(), "Only the following values are valid: 1, 2, 3, 4");
    EXPECT_EQ(workingElement("Mux Sequence")->valueText(), "1");
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(writer.written.isEmpty()) << writer.written.join(' ').toStdString();
}

// Four antennas at full power, and a number that offers nothing.
rfid::ConfigElementList powerTree() {
    // No category is set anywhere, so everything is on page 0. The antennas are plain bounded
    // numbers and are therefore typed, not picked.
    rfid::ConfigElementList antennas;
    for (int antenna = 1; antenna <= 4; ++antenna) {
        antennas.append(bounded(QStringLiteral("Power Ant %1").arg(antenna), 30, 0, 30));
    }
    auto power = std::make_shared<rfid::ConfigElementGroup>(
        QStringLiteral("Power Values"), antennas, rfid::ConfigElementGroup::Setter(), true);
    return {power, std::make_shared<IntElement>(QStringLiteral("Volume"), 3)};
}

// Each case breaks one field, checks that Save does nothing but report it, then corrects the field
// in the same dialog and saves for good.
TEST_F(ReaderConfigDialogTest, AFieldShowingAnErrorKeepsSaveFromWritingAndNamesTheField) {
    const struct {
        const char* field;
        const char* typed;
        const char* shown;
    } cases[] = {
        // "3" was valid on the way: without the check Save would write 3.
        {"Power Ant 1", "35", "Value must be between 0 and 30"},
        // Nothing offered, yet an empty number is no value to write.
        {"Volume", "", "Volume takes a whole number from -2147483648 to 2147483647, not \"\""},
    };
    for (const auto& c : cases) {
        writer.written.clear();
        errors.clear();
        notices.clear();
        open(powerTree());
        QSignalSpy closed(dialog.get(), &ui::ReaderConfigDialog::closeRequested);
        retype(0, c.field, c.typed);
        ui::ValidatedTextField* field = editor(0, c.field)->textField();
        // The checks below make sense only if the field really shows its error, so a different
        // message ends the test here.
        ASSERT_EQ(field->errorText(), QString::fromUtf8(c.shown)) << c.field;

        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        EXPECT_TRUE(writer.written.isEmpty())
            << c.field << ": " << writer.written.join(' ').toStdString();
        EXPECT_EQ(
            errors,
            QStringList{
                QStringLiteral("Nothing was saved: %1 is not valid (%2)").arg(c.field, c.shown)});
        EXPECT_TRUE(notices.isEmpty());
        // No close request may come, because the same dialog is used again below for the
        // correction.
        EXPECT_TRUE(closed.isEmpty()) << "the dialog stays open to put the field right";
        EXPECT_FALSE(dialog->isSaving());

        // Put right, the field's value is what Save writes.
        retype(0, c.field, "25");
        save();
        // Volume is recorded by itself, while an antenna is recorded within its group:
        // "25/30/30/30" shows that only the first one changed.
        const QString expected = QString::fromLatin1(c.field) == "Volume"
                                     ? QStringLiteral("Volume=25")
                                     : QStringLiteral("Power Values=25/30/30/30");
        // Looks for one entry and does not compare the whole list, as the power group is written
        // along with Volume even when nothing in it was edited.
        EXPECT_TRUE(writer.written.contains(expected)) << writer.written.join(' ').toStdString();
        EXPECT_EQ(notices, QStringList{"Reader config set successfully"});
    }
}

TEST_F(ReaderConfigDialogTest, AChangedElementDisabledByItsSiblingsIsNotWritten) {
    auto on = std::make_shared<rfid::BoolConfigElement>(QStringLiteral("Beep"), true);
    auto volume = std::make_shared<IntElement>(QStringLiteral("Volume"), 3);
    volume->isEnabled = [](const rfid::ConfigElementList& siblings) {
        return rfid::siblingValue<rfid::BoolConfigElement>(siblings, QStringLiteral("Beep"))
            .value_or(false);
    };
    open({on, volume});
    // Volume has to be edited first: once Beep is off its field is disabled. That leaves a changed
    // element which is disabled when Save runs. Here the siblings are simply the other top-level
    // elements.
    retype(0, "Volume", "5");
    QTest::mouseClick(editor(0, "Beep")->toggle(), Qt::LeftButton);
    EXPECT_FALSE(editor(0, "Volume")->textField()->lineEdit()->isEnabled());
    save();
    EXPECT_EQ(writer.written, QStringList{"Beep=false"});
}

TEST_F(ReaderConfigDialogTest, NewElementsDropEveryEdit) {
    open(readerTree());
    choose(kInventoryOptions, "Region", "FCC");
    // The new tree is equal to the first one, so an edit that survived would show as FCC in the
    // working copy or in the drop-down.
    dialog->setElements(readerTree());
    EXPECT_EQ(workingElement("Region")->valueText(), "ETSI");
    EXPECT_EQ(editor(kInventoryOptions, "Region")->dropDown()->currentText(), "ETSI");
}

TEST_F(ReaderConfigDialogTest, AChangedValueIsMarkedWithItsTabUntilItIsBackToTheReadersValue) {
    open(readerTree());
    const QString mark = QStringLiteral(" \u2022");
    // The tab texts without marks are exactly the category names, so they serve as the state to
    // return to.
    const QStringList unmarkedTabs = dialog->categories();
    const auto tabs = [this] {
        QStringList texts;
        for (int i = 0; i < dialog->tabBar()->count(); ++i) {
            texts << dialog->tabBar()->tabText(i);
        }
        return texts;
    };
    // Puts the label's text and its boldness into one string, so a single comparison covers both;
    // "none" stands for a row without a label.
    const auto shown = [this](int page, const QString& name) {
        const QLabel* label = dialog->label(page, name);
        return label ? label->text() + (label->font().bold() ? "|bold" : "") : QString("none");
    };
    EXPECT_EQ(tabs(), unmarkedTabs);
    EXPECT_EQ(shown(kInventoryOptions, "Region"), "Region");

    choose(kInventoryOptions, "Region", "FCC");
    EXPECT_TRUE(dialog->isChanged(kInventoryOptions, "Region"));
    EXPECT_EQ(shown(kInventoryOptions, "Region"), "Region" + mark + "|bold");
    EXPECT_EQ(tabs(), (QStringList{"Inventory Options" + mark, "Antenna/Mux", "Advanced Settings",
                                   "Other"}));
    // A value inside a group is marked on its own row.
    choose(kInventoryOptions, "Q Start", "5");
    EXPECT_EQ(shown(kInventoryOptions, "Q Start"), "Q Start" + mark + "|bold");
    EXPECT_EQ(shown(kInventoryOptions, "Q Max"), "Q Max");
    choose(kAdvanced, "Session", "2");
    EXPECT_EQ(tabs()[2], "Advanced Settings" + mark);

    // Back to what the reader holds: no longer marked; the tab keeps its mark while another row
    // of its page is changed.
    choose(kInventoryOptions, "Region", "ETSI");
    EXPECT_FALSE(dialog->isChanged(kInventoryOptions, "Region"));
    EXPECT_EQ(shown(kInventoryOptions, "Region"), "Region");
    // Region is back to its own value, but Q Start on the same page is still 5, so the tab stays
    // marked.
    EXPECT_EQ(tabs()[0], "Inventory Options" + mark);
    // 4 is the value Q Start began with, and with it the last change on the page is gone.
    choose(kInventoryOptions, "Q Start", "4");
    EXPECT_EQ(tabs()[0], "Inventory Options");

    // New elements start unmarked.
    dialog->setElements(readerTree());
    // Session was still changed when the new elements came, so this shows that its mark is dropped
    // as well.
    EXPECT_EQ(tabs(), unmarkedTabs);
    EXPECT_FALSE(dialog->isChanged(kAdvanced, "Session"));
}

TEST_F(ReaderConfigDialogTest, CancelClosesWithoutWritingAnything) {
    // This test shows the dialog over a real window and waits for its result, so the fixture's own
    // dialog stays null and its helpers cannot be used here.
    QWidget window;
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* shownDialog = new ui::ReaderConfigDialog(
        readerTree(), writer.function(), [this](const QString& text) { notices << text; },
        [this](const QString& text) { errors << text; });
    auto closed = ui::showScaffoldDialog(&window, shownDialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownDialog->isVisible(); }));
    QComboBox* region = shownDialog->editor(kInventoryOptions, "Region")->dropDown();
    ASSERT_TRUE(region);
    region->setCurrentIndex(region->findText("FCC"));
    // Sent by hand as in choose(), since setting the index alone does not count as the user's
    // pick.
    emit region->activated(region->currentIndex());
    // Makes sure that there is an edit to lose; otherwise an empty record after Cancel would prove
    // nothing.
    ASSERT_TRUE(shownDialog->isChanged(kInventoryOptions, "Region"));
    QTest::mouseClick(shownDialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(QCoro::waitFor(closed), QDialog::Rejected);
    EXPECT_TRUE(writer.written.isEmpty());
    EXPECT_TRUE(notices.isEmpty());
}

}  // namespace
}  // namespace tagbench

#include "config_reader_config_dialog_test.moc"
