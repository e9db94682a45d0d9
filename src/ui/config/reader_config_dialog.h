#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "rfid/config_element.h"
#include "ui/config/config_edit.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTabBar;
class QVBoxLayout;

namespace tagbench::ui {

class ConfigElementValueChanger;
class CustomTabBarView;

// The reader's configuration elements on one tab per category, each with its editor. Edits go
// to copies of the given elements; the label of a changed value, and the tab of its page, are
// marked until the value is back to what the reader holds. Save writes the changed ones, one
// after the other, and closes the dialog (the scaffold dialog it is shown in); Cancel drops them.
class ReaderConfigDialog : public QWidget {
    Q_OBJECT
public:
    // Writes one element to the reader; true when the reader accepted it.
    using WriteElement = std::function<QCoro::Task<bool>(rfid::ConfigElementPtr element)>;
    using ShowInfo = std::function<void(const QString& text)>;

    using ShowError = std::function<void(const QString& text)>;

    static constexpr int kWidth = 400;

    ReaderConfigDialog(rfid::ConfigElementList elements, WriteElement write, ShowInfo showInfo,
                       ShowError showError, QWidget* parent = nullptr);

    // Puts a widget at the left of the Save button, e.g. actions on the whole configuration.
    void addFooterWidget(QWidget* widget);

    // Takes new elements: every edit is dropped and the pages are built anew.
    void setElements(rfid::ConfigElementList elements);

    // The copies the operator edits, in the given order.
    const rfid::ConfigElementList& workingList() const { return m_working; }
    // The page names: the categories in order of first appearance, then "Other" when an element
    // has none.
    const QStringList& categories() const { return m_categories; }
    bool isSaving() const { return m_saving; }

    // Writes every changed, enabled element in order until one fails, tells the operator when all
    // succeeded, and closes. While a field shows a validation error nothing is written: the
    // operator is told which field, and the dialog stays open.
    QCoro::Task<void> save();

    // nullptr when no element has a category.
    QTabBar* tabBar() const { return m_tabBar; }
    CustomTabBarView* pageView() const { return m_pageView; }
    QPushButton* saveButton() const { return m_saveButton; }
    // Closes the dialog without writing anything; disabled while saving.
    QPushButton* cancelButton() const { return m_cancelButton; }
    // The editor in the row labelled with that name on the given page, or nullptr.
    ConfigElementValueChanger* editor(int page, const QString& rowName) const;
    // The label of that row, or nullptr.
    QLabel* label(int page, const QString& rowName) const;
    // Whether the row's value differs from the reader's.
    bool isChanged(int page, const QString& rowName) const;

signals:
    // Save is over and the dialog asks to be closed.
    void closeRequested();

private:
    // Where an editor's element lives in the working list.
    struct Row {
        int page;
        QString name;
        QString topName;
        std::optional<QString> childName;
        ConfigElementValueChanger* editor;
        QLabel* label;
        bool changed = false;
    };

    void build();
    QWidget* buildPage(int pageIndex, const rfid::ConfigElementList& elements);
    void addRow(QGridLayout* grid, int pageIndex, const rfid::ConfigElementPtr& element,
                const rfid::ConfigElementList& siblings, const QString& topName,
                std::optional<QString> childName);
    static void addDividerRow(QGridLayout* grid);
    void topLevelEdit(const QString& name, const ConfigEdit& edit);
    void groupEdit(const QString& groupName, const QString& childName, const ConfigEdit& edit);
    void refreshEditors();
    void refreshMarks();
    const Row* row(int page, const QString& rowName) const;
    rfid::ConfigElementPtr given(const Row& row) const;
    void refreshSaveButton();
    void fitHeight();
    rfid::ConfigElementPtr working(const QString& name) const;
    void replaceWorking(const rfid::ConfigElementPtr& element);

    rfid::ConfigElementList m_given;
    rfid::ConfigElementList m_working;
    QStringList m_categories;
    WriteElement m_write;
    ShowInfo m_showInfo;
    ShowError m_showError;
    bool m_saving = false;

    QVBoxLayout* m_layout;
    QHBoxLayout* m_buttonRow = nullptr;
    QTabBar* m_tabBar = nullptr;
    CustomTabBarView* m_pageView = nullptr;
    QPushButton* m_cancelButton;
    QPushButton* m_saveButton;
    QList<Row> m_rows;
};

}  // namespace tagbench::ui
