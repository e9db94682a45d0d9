/*
 * Shows reader configuration elements as pages of labelled editors and writes the changed ones
 * when the operator saves. Two lists carry the state: m_given stays as it was handed in, and
 * m_working holds copies that take the edits. Each edit comes back from an editor by name, is
 * applied to the working copy, and then refreshes all editors and change marks, since one value
 * can decide what its siblings offer. save() compares the two lists, writes the differences one
 * after another and closes the dialog.
 */
#include "ui/config/reader_config_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "rfid/config_element_group.h"
#include "rfid/detached_task.h"
#include "ui/config/config_element_value_changer.h"
#include "ui/controls/custom_tab_bar_view.h"
#include "ui/controls/plain_label.h"
#include "ui/controls/scaffold_dialog.h"
#include "ui/controls/separator.h"

namespace tagbench::ui {

namespace {

const QString kOther = QStringLiteral("Other");
// After the label of a changed value and the tab of its page.
const QString kChangedMark = QStringLiteral(" \u2022");
constexpr int kPageSpace = 10;
constexpr int kGap = 16;
constexpr int kPreferredMinHeight = 350;
constexpr int kScreenMargin = 64;

QString pageOf(const rfid::ConfigElement& element) {
    return element.category.value_or(kOther);
}

// Gives nullptr for a null pointer as well as for another kind, so callers can pass a lookup
// result straight in.
rfid::ConfigElementGroup* asGroup(const rfid::ConfigElementPtr& element) {
    return element && element->kind() == rfid::ConfigElement::Kind::group
               ? static_cast<rfid::ConfigElementGroup*>(element.get())
               : nullptr;
}

}  // namespace

ReaderConfigDialog::ReaderConfigDialog(rfid::ConfigElementList elements, WriteElement write,
                                       ShowInfo showInfo, ShowError showError, QWidget* parent)
    : QWidget(parent),
      m_write(std::move(write)),
      m_showInfo(std::move(showInfo)),
      m_showError(std::move(showError)),
      m_layout(new QVBoxLayout(this)),
      m_cancelButton(new QPushButton(QStringLiteral("Cancel"), this)),
      m_saveButton(new QPushButton(this)) {
    setFixedWidth(kWidth);
    setAccessibleName(QStringLiteral("Reader configuration"));
    m_layout->setContentsMargins(0, 0, 0, 8);
    m_buttonRow = new QHBoxLayout;
    m_buttonRow->setContentsMargins(8, 0, 8, 0);
    m_buttonRow->addStretch();
    m_buttonRow->addWidget(m_cancelButton);
    m_buttonRow->addWidget(m_saveButton);
    // The button row goes in first; build() later inserts the tab bar and the pages above it by
    // index, and can do so again without touching the buttons.
    m_layout->addLayout(m_buttonRow);
    // Enter saves; Cancel drops every edit, as Escape does.
    m_saveButton->setDefault(true);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (ScaffoldDialog* dialog = ScaffoldDialog::of(this)) {
            dialog->reject();
        }
    });
    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        rfid::startDetached(save(), QStringLiteral("saving the reader configuration"));
    });
    setElements(std::move(elements));
    refreshSaveButton();
}

// Index 0 lies left of the stretch, so the widget stands at the left edge, away from the buttons.
// A second one added later goes to the left of the first.
void ReaderConfigDialog::addFooterWidget(QWidget* widget) {
    m_buttonRow->insertWidget(0, widget);
}

void ReaderConfigDialog::setElements(rfid::ConfigElementList elements) {
    m_given = std::move(elements);
    m_working.clear();
    m_working.reserve(m_given.size());
    // Edits change elements in place, so the working list needs copies: with shared elements the
    // given values would change along, and no difference would be left to mark or to save.
    for (const rfid::ConfigElementPtr& element : std::as_const(m_given)) {
        m_working.append(element->copy());
    }
    build();
}

void ReaderConfigDialog::build() {
    // The rows hold pointers to the editors and labels on the pages that are about to be replaced.
    m_rows.clear();
    delete m_tabBar;
    m_tabBar = nullptr;
    delete m_pageView;
    m_pageView = nullptr;

    m_categories.clear();
    bool uncategorised = false;
    for (const rfid::ConfigElementPtr& element : std::as_const(m_working)) {
        if (!element->category) {
            uncategorised = true;
        } else if (!m_categories.contains(*element->category)) {
            m_categories.append(*element->category);
        }
    }
    // Taken before the page for the rest is added, so that page alone does not bring up a tab bar.
    // One element in "Antenna" and one without a category give the tabs "Antenna" and "Other"; if
    // no element has a category, there is a single page without tabs.
    const bool withTabs = !m_categories.isEmpty();
    if (uncategorised && !m_categories.contains(kOther)) {
        m_categories.append(kOther);
    }

    if (withTabs) {
        m_tabBar = new QTabBar(this);
        QFont bold = m_tabBar->font();
        bold.setBold(true);
        m_tabBar->setFont(bold);
        m_tabBar->setExpanding(false);
        m_tabBar->setDrawBase(false);
        for (const QString& category : std::as_const(m_categories)) {
            m_tabBar->addTab(category);
        }
        m_layout->insertWidget(0, m_tabBar);
    }

    QList<QWidget*> pages;
    // A page has the same index as its category and its tab. Row::page and refreshMarks() rely on
    // that.
    for (int i = 0; i < m_categories.size(); ++i) {
        rfid::ConfigElementList onPage;
        for (const rfid::ConfigElementPtr& element : std::as_const(m_working)) {
            if (pageOf(*element) == m_categories[i]) {
                onPage.append(element);
            }
        }
        pages.append(buildPage(i, onPage));
    }
    m_pageView = new CustomTabBarView(m_tabBar, pages, this);
    m_layout->insertWidget(withTabs ? 1 : 0, m_pageView, 1);
    fitHeight();
}

// Lays out a page as a grid with the label in column 0, a fixed gap in column 1 and the editor in
// column 2. A group gets no row of its own: each child becomes a row that remembers the group's
// name, so that an edit can find its way back.
QWidget* ReaderConfigDialog::buildPage(int pageIndex, const rfid::ConfigElementList& elements) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A frame for the controls, not a stop of its own: it scrolls to the focused one.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(kPageSpace, kPageSpace, kPageSpace, kPageSpace);
    grid->setHorizontalSpacing(0);
    grid->setColumnMinimumWidth(1, kGap);
    grid->setColumnStretch(2, 1);

    for (qsizetype i = 0; i < elements.size(); ++i) {
        const rfid::ConfigElementPtr& element = elements[i];
        rfid::ConfigElementGroup* group = asGroup(element);
        if (!group) {
            // The siblings are the whole working list, not just the elements of this page, so an
            // element can depend on one that stands on another page.
            addRow(grid, pageIndex, element, m_working, element->name, std::nullopt);
            continue;
        }
        const bool afterGroup = i > 0 && asGroup(elements[i - 1]);
        // Keeps neighbouring groups from getting two lines between them. For groups A and B, both
        // with dividers, A draws one after its last child and B skips the one before its first.
        // The first element on a page gets none above it and the last none below.
        if (group->withDividers && i > 0 && !afterGroup) {
            addDividerRow(grid);
        }
        for (const rfid::ConfigElementPtr& child : group->children()) {
            addRow(grid, pageIndex, child, group->children(), group->name, child->name);
        }
        if (group->withDividers && i + 1 < elements.size()) {
            addDividerRow(grid);
        }
    }
    // An empty row at the end takes the spare height, so the rows above stay together at the top
    // when the page is short.
    grid->setRowStretch(grid->rowCount(), 1);
    scroll->setWidget(table);
    return scroll;
}

void ReaderConfigDialog::addRow(QGridLayout* grid, int pageIndex,
                                const rfid::ConfigElementPtr& element,
                                const rfid::ConfigElementList& siblings, const QString& topName,
                                std::optional<QString> childName) {
    // The callbacks keep names instead of the element, so each edit looks up whatever the working
    // list holds at that moment. childName is copied into the callback here because it is moved
    // into the row at the end.
    ConfigElementValueChanger::OnChanged onChanged;
    if (childName) {
        onChanged = [this, topName, child = *childName](const ConfigEdit& edit) {
            groupEdit(topName, child, edit);
        };
    } else {
        onChanged = [this, topName](const ConfigEdit& edit) { topLevelEdit(topName, edit); };
    }
    const int row = grid->rowCount();
    auto* label = plainLabel(element->name);
    auto* editor = new ConfigElementValueChanger(element, siblings, std::move(onChanged));
    editor->setObjectName(element->name);
    label->setBuddy(editor);
    grid->addWidget(label, row, 0, Qt::AlignVCenter);
    grid->addWidget(editor, row, 2);
    m_rows.append({pageIndex, element->name, topName, std::move(childName), editor, label});
}

void ReaderConfigDialog::addDividerRow(QGridLayout* grid) {
    const int row = grid->rowCount();
    for (int column = 0; column < 3; ++column) {
        grid->addWidget(horizontalSeparator(), row, column);
    }
}

// The pointer leads into m_rows and is good only until the next build(). If two rows on a page
// share a name, the first is found.
const ReaderConfigDialog::Row* ReaderConfigDialog::row(int page, const QString& rowName) const {
    for (const Row& row : m_rows) {
        if (row.page == page && row.name == rowName) {
            return &row;
        }
    }
    return nullptr;
}

ConfigElementValueChanger* ReaderConfigDialog::editor(int page, const QString& rowName) const {
    const Row* found = row(page, rowName);
    return found ? found->editor : nullptr;
}

QLabel* ReaderConfigDialog::label(int page, const QString& rowName) const {
    const Row* found = row(page, rowName);
    return found ? found->label : nullptr;
}

bool ReaderConfigDialog::isChanged(int page, const QString& rowName) const {
    const Row* found = row(page, rowName);
    return found && found->changed;
}

// Finds the element as it was handed in for a row, through the group if the row is a child. Gives
// nullptr if the name, the group or the child is not there.
rfid::ConfigElementPtr ReaderConfigDialog::given(const Row& row) const {
    for (const rfid::ConfigElementPtr& element : m_given) {
        if (element->name != row.topName) {
            continue;
        }
        if (!row.childName) {
            return element;
        }
        const rfid::ConfigElementGroup* group = asGroup(element);
        return group ? group->child(*row.childName) : nullptr;
    }
    return nullptr;
}

rfid::ConfigElementPtr ReaderConfigDialog::working(const QString& name) const {
    for (const rfid::ConfigElementPtr& element : m_working) {
        if (element->name == name) {
            return element;
        }
    }
    return nullptr;
}

void ReaderConfigDialog::replaceWorking(const rfid::ConfigElementPtr& element) {
    for (rfid::ConfigElementPtr& slot : m_working) {
        if (slot->name == element->name) {
            slot = element;
        }
    }
}

// The edit is judged against the whole working list, because possible values are those among the
// siblings. An unknown name is ignored.
void ReaderConfigDialog::topLevelEdit(const QString& name, const ConfigEdit& edit) {
    const rfid::ConfigElementPtr element = working(name);
    if (!element) {
        return;
    }
    edit.applyTo(*element, m_working);
    replaceWorking(element);
    refreshEditors();
}

// Applies the edit to one child and puts a new list of children, in the same order, back into the
// group. With children A, B and C and an edit of B, A and C are carried over as they are. If the
// group or the child cannot be found, the edit is dropped.
void ReaderConfigDialog::groupEdit(const QString& groupName, const QString& childName,
                                   const ConfigEdit& edit) {
    const rfid::ConfigElementPtr element = working(groupName);
    rfid::ConfigElementGroup* group = asGroup(element);
    const rfid::ConfigElementPtr child = group ? group->child(childName) : nullptr;
    if (!child) {
        return;
    }
    edit.applyTo(*child, group->children());
    rfid::ConfigElementList children;
    for (const rfid::ConfigElementPtr& sibling : group->children()) {
        children.append(sibling->name == childName ? child : sibling);
    }
    group->value = std::move(children);
    replaceWorking(element);
    refreshEditors();
}

// Runs for every row after each edit, including the editor the edit came from, whose signal is
// still being handled. An editor may replace its widgets here, but the editor itself and its row
// stay in place.
void ReaderConfigDialog::refreshEditors() {
    for (const Row& row : std::as_const(m_rows)) {
        const rfid::ConfigElementPtr top = working(row.topName);
        if (!top) {
            continue;
        }
        if (!row.childName) {
            row.editor->setElement(top, m_working);
            continue;
        }
        const rfid::ConfigElementGroup* group = asGroup(top);
        if (const rfid::ConfigElementPtr child = group ? group->child(*row.childName) : nullptr) {
            row.editor->setElement(child, group->children());
        }
    }
    refreshMarks();
}

// Compares each row with the value handed in instead of remembering that it was edited. A value
// changed from 5 to 7 and back to 5 loses its mark again, and its page's tab does too if nothing
// else on the page differs.
void ReaderConfigDialog::refreshMarks() {
    QList<bool> pageChanged(m_categories.size(), false);
    for (Row& row : m_rows) {
        const rfid::ConfigElementPtr top = working(row.topName);
        const rfid::ConfigElementGroup* group = asGroup(top);
        const rfid::ConfigElementPtr now =
            row.childName ? (group ? group->child(*row.childName) : nullptr) : top;
        const rfid::ConfigElementPtr before = given(row);
        // A row missing from either list counts as unchanged.
        row.changed = now && before && !before->valueEquals(*now);
        if (row.changed && row.page < pageChanged.size()) {
            pageChanged[row.page] = true;
        }
        QFont font = row.label->font();
        font.setBold(row.changed);
        row.label->setFont(font);
        // Built from the stored name, not from the label's present text, so the mark is not added
        // a second time on the next refresh.
        row.label->setText(row.changed ? row.name + kChangedMark : row.name);
        row.label->setToolTip(row.changed ? QStringLiteral("Changed, not saved yet") : QString());
        // Screen readers hear the row's name on its editor and this in addition.
        row.editor->setAccessibleDescription(row.changed ? QStringLiteral("changed") : QString());
    }
    if (m_tabBar) {
        for (int i = 0; i < m_categories.size() && i < m_tabBar->count(); ++i) {
            m_tabBar->setTabText(i,
                                 pageChanged[i] ? m_categories[i] + kChangedMark : m_categories[i]);
        }
    }
}

// Brings the buttons and the pages in line with m_saving, so it has to be called after each change
// of that flag.
void ReaderConfigDialog::refreshSaveButton() {
    m_saveButton->setText(m_saving ? QStringLiteral("Saving...") : QStringLiteral("Save"));
    m_saveButton->setEnabled(!m_saving);
    m_cancelButton->setEnabled(!m_saving);
    // The dialog closes once saved: an edit made meanwhile would be lost without a word.
    if (m_pageView) {
        m_pageView->setEnabled(!m_saving);
    }
}

// With 1080 pixels available the height may run from 350 to 1016; with 600, from 300 to 536. On a
// very low screen the margin could push the maximum below the minimum, so the maximum is never
// less than the minimum. Without any screen a height of 700 is assumed.
void ReaderConfigDialog::fitHeight() {
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const int screenHeight = shown ? shown->availableGeometry().height() : 2 * kPreferredMinHeight;
    setMinimumHeight(std::min(screenHeight / 2, kPreferredMinHeight));
    setMaximumHeight(std::max(minimumHeight(), screenHeight - kScreenMargin));
}

// Checks all rows first, then writes the changed elements in list order, each write awaited before
// the next begins. After a failed write no further element is written and the success message is
// left out.
QCoro::Task<void> ReaderConfigDialog::save() {
    if (m_saving) {
        co_return;
    }
    // The element behind a refused text still holds the last valid one, a value the operator
    // does not see: nothing is written until the field is put right.
    for (const Row& row : std::as_const(m_rows)) {
        if (const std::optional<QString> error = row.editor->shownError()) {
            if (m_showError) {
                m_showError(QStringLiteral("Nothing was saved: %1 is not valid (%2)")
                                .arg(row.name, *error));
            }
            co_return;
        }
    }
    // Set before the first wait, so that a second press of Save during the writes returns at the
    // top.
    m_saving = true;
    refreshSaveButton();

    // The writes go on even if the dialog is gone meanwhile, so they work on their own copies.
    QPointer<ReaderConfigDialog> self(this);
    const rfid::ConfigElementList given = m_given;
    const rfid::ConfigElementList working = m_working;
    const WriteElement write = m_write;
    const ShowInfo showInfo = m_showInfo;

    bool success = true;
    for (const rfid::ConfigElementPtr& element : working) {
        // Elements are matched by name, at the top level only: a group with a changed child is
        // passed to the write as one element.
        const auto original = std::find_if(given.begin(), given.end(),
                                           [&](const auto& g) { return g->name == element->name; });
        const bool changed = original != given.end() && !(*original)->valueEquals(*element);
        // A changed element that the other values have since disabled is not written. Whether it
        // is enabled is judged by the edited values, not by those handed in.
        if (!changed || !element->enabledAmong(working)) {
            continue;
        }
        if (!success) {
            break;
        }
        auto written = write(element);
        success = co_await written;
    }
    if (success && showInfo) {
        showInfo(QStringLiteral("Reader config set successfully"));
    }

    // The dialog may have been destroyed during a wait. From the first wait on only the local
    // copies are used, and members are reached through self after this check.
    if (!self) {
        co_return;
    }
    self->m_saving = false;
    self->refreshSaveButton();
    if (ScaffoldDialog* dialog = ScaffoldDialog::of(self)) {
        dialog->accept();
    }
    emit self->closeRequested();
}

}  // namespace tagbench::ui
