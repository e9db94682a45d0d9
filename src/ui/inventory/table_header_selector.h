#pragma once

#include <QList>
#include <QToolButton>
#include <functional>

#include "rfid/table_header_element.h"

class QMenu;
class QWidget;

namespace tagbench::ui {

// The column chooser: a sliders icon button that opens a popup of filter chips, one per column in
// the order of all columns, selected while the column is shown. Toggling a chip adds its column to
// the end of the working copy or removes it and hands the working copy on; the owner answers with
// the new shown list through setColumns(), which replaces the working copy.
class TableHeaderSelector : public QToolButton {
    Q_OBJECT
public:
    using ChangeCallback = std::function<void(const QList<rfid::TableHeaderElementPtr>&)>;

    // The popup opens this far below the button's top edge.
    static constexpr int kMenuOffset = 48;

    explicit TableHeaderSelector(QWidget* parent = nullptr);
    ~TableHeaderSelector() override;

    void setColumns(const QList<rfid::TableHeaderElementPtr>& all,
                    const QList<rfid::TableHeaderElementPtr>& shown);
    void setOnChanged(ChangeCallback callback) { m_onChanged = std::move(callback); }

    const QList<rfid::TableHeaderElementPtr>& workingCopy() const { return m_working; }
    QMenu* popup() const { return m_menu; }
    // The chips, in the order of all columns.
    QList<QAbstractButton*> chips() const { return m_chips; }

    void openPopup();

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuildChips();
    void syncChips();
    void onChipToggled(int index, bool on);
    void applyIcon();

    QList<rfid::TableHeaderElementPtr> m_all;
    QList<rfid::TableHeaderElementPtr> m_working;
    ChangeCallback m_onChanged;
    QMenu* m_menu;
    QWidget* m_chipBox;
    QList<QAbstractButton*> m_chips;
};

}  // namespace tagbench::ui
