#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QTabBar;

namespace tagbench::rfid {
class InventoryResult;
}  // namespace tagbench::rfid

namespace tagbench::services {
class ReaderDeviceConnector;
class TagOperationActivity;
}  // namespace tagbench::services

namespace tagbench::ui {

class CustomTabBarView;
class TagOperationDisplay;

// The content of the tag operations dialog: a tab bar with one bold tab per screen over the
// screens themselves, each in its own vertical scroll view. The first tab is chosen at the start.
class TagOperationsDialog : public QWidget {
    Q_OBJECT
public:
    // The width of a dialog without a memory grid.
    static constexpr int kWidth = 400;

    // Takes ownership of the screens.
    explicit TagOperationsDialog(const QList<TagOperationDisplay*>& screens,
                                 QWidget* parent = nullptr);

    // Height limits for a screen of this height: at least half of it but no more than 350, at
    // most all of it but 64.
    // The title naming the tag the screens act on: "EPC E200…  ·  UHF tag" or
    // "UID E004…  ·  Mifare Ultralight EV1"; empty without a tag.
    static QString titleFor(const rfid::InventoryResult* target);
    // Shown above the tabs, so that the operator always sees which tag a write will reach.
    void setTarget(const rfid::InventoryResult* target);
    QLabel* titleLabel() const { return m_title; }

    // kWidth, or more where a screen's memory grid needs it.
    static int widthFor(const QList<TagOperationDisplay*>& screens);
    static int minimumHeightFor(int screenHeight);
    static int maximumHeightFor(int screenHeight);
    void fitToScreenHeight(int screenHeight);

    // While any operation of the screens runs, every screen is disabled, so that a second press
    // (of the same button or another screen's) cannot send an overlapping command; the focus
    // waits on the tab bar and goes back to where it was once the operation has ended.
    void followActivity(const std::shared_ptr<services::TagOperationActivity>& activity);
    void setScreensBusy(bool busy);
    // Without a connected reader no screen can act: a note above the tabs says the link is lost
    // and every screen stays disabled until the connector is connected again.
    void followConnection(services::ReaderDeviceConnector& connector);
    void setLinkLost(bool lost);
    QLabel* linkLostNote() const { return m_linkLost; }

    QTabBar* tabBar() const { return m_tabBar; }
    CustomTabBarView* pages() const { return m_pages; }
    const QList<TagOperationDisplay*>& screens() const { return m_screens; }

private:
    QList<TagOperationDisplay*> m_screens;
    QLabel* m_title;
    QLabel* m_linkLost;
    QTabBar* m_tabBar;
    CustomTabBarView* m_pages;
    QPointer<QWidget> m_focusBeforeBusy;
    bool m_busy = false;
    bool m_lost = false;

    void applyEnabled();
};

}  // namespace tagbench::ui
