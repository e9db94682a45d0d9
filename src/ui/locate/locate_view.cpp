/*
 * Shows the live readings of a locate session and closes its own dialog when the session ends. Two
 * paths drive it: a repeating timer calls refresh(), which polls the notifier for signal, age and
 * antenna, while the notifier's changed signal calls onPhaseChanged(), which updates the status
 * and watches for the end. The view neither starts nor stops locating; closing the dialog is how
 * it hands control back. It holds the notifier by reference, so the notifier must outlive it.
 */
#include "ui/locate/locate_view.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "services/locate/locate_notifier.h"
#include "ui/controls/plain_label.h"
#include "ui/controls/scaffold_dialog.h"
#include "ui/locate/locate_pulse.h"
#include "ui/locate/locate_scale.h"
#include "ui/locate/rssi_gauge.h"

namespace tagbench::ui {

namespace {

QString statusText(services::LocateNotifier::Phase phase) {
    switch (phase) {
        case services::LocateNotifier::Phase::starting:
            return QStringLiteral("Starting...");
        case services::LocateNotifier::Phase::locating:
            return QStringLiteral("Locating");
        case services::LocateNotifier::Phase::stopping:
            return QStringLiteral("Stopping...");
        case services::LocateNotifier::Phase::idle:
            // Idle leaves the switch and shares the final return, so a value outside the
            // enumerators also yields a text. With no default case, compilers can warn when a new
            // phase is not handled.
            break;
    }
    return QStringLiteral("Stopped");
}

// refresh() runs on every timer tick, often with the same readings, so a label is touched only
// when its text differs.
void setTextIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text) {
        label->setText(text);
    }
}

}  // namespace

LocateView::LocateView(services::LocateNotifier& locate, const QString& epc, QWidget* parent)
    : QWidget(parent),
      m_locate(locate),
      m_status(plainLabel(this)),
      m_gauge(new RssiGauge(this)),
      m_pulse(new LocatePulse(this)),
      m_value(plainLabel(this)),
      m_lastSeen(plainLabel(this)),
      m_antenna(plainLabel(this)),
      m_close(new QPushButton(QStringLiteral("Close"), this)),
      m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("locateView"));
    setAccessibleName(QStringLiteral("Locate ") + epc);

    auto* title = plainLabel(QStringLiteral("Locate"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    title->setFont(bold);

    auto* epcLabel = plainLabel(epc, this);
    epcLabel->setObjectName(QStringLiteral("locateEpc"));
    epcLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    epcLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    epcLabel->setAccessibleName(QStringLiteral("EPC"));

    m_status->setObjectName(QStringLiteral("locateStatus"));
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    QFont large = m_value->font();
    large.setPointSizeF(large.pointSizeF() * 2.0);
    large.setBold(true);
    m_value->setFont(large);
    m_value->setObjectName(QStringLiteral("locateValue"));
    // Measured in the enlarged bold font, so the width must be taken after that font is set up.
    // Reserving room for three digits and a sign keeps the layout steady as the reading moves
    // between, say, -9 and -52 dBm.
    m_value->setMinimumWidth(QFontMetrics(large).horizontalAdvance(QStringLiteral("-888 dBm")));
    m_lastSeen->setObjectName(QStringLiteral("locateLastSeen"));
    m_antenna->setObjectName(QStringLiteral("locateAntenna"));
    m_antenna->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_close->setAccessibleName(QStringLiteral("Close locate"));
    m_close->setDefault(true);

    auto* heading = new QHBoxLayout;
    heading->addWidget(title);
    heading->addStretch(1);
    heading->addWidget(m_status);

    auto* meter = new QHBoxLayout;
    meter->setSpacing(12);
    // The gauge alone has a stretch factor, so it takes the spare width while the pulse keeps its
    // own size.
    meter->addWidget(m_gauge, 1);
    meter->addWidget(m_pulse, 0, Qt::AlignTop);

    auto* readings = new QHBoxLayout;
    readings->addWidget(m_value);
    readings->addStretch(1);
    auto* details = new QVBoxLayout;
    details->addWidget(m_lastSeen, 0, Qt::AlignRight);
    details->addWidget(m_antenna, 0, Qt::AlignRight);
    readings->addLayout(details);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addLayout(heading);
    layout->addWidget(epcLabel);
    layout->addSpacing(8);
    layout->addLayout(meter);
    layout->addLayout(readings);
    layout->addLayout(buttons);
    setMinimumWidth(480);

    connect(m_close, &QPushButton::clicked, this, &LocateView::closeDialog);
    connect(&m_locate, &services::LocateNotifier::changed, this, &LocateView::onPhaseChanged);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &LocateView::refresh);
    m_timer->start();
    // Must run before onPhaseChanged() below, whose refresh() already reads the elapsed time.
    m_clock.start();
    // Fills the labels at once instead of leaving them blank until the first tick.
    onPhaseChanged();
}

void LocateView::refresh() {
    // Read once, so the gauge, the text and the pulse rate of one tick agree.
    const std::optional<double> rssi = m_locate.smoothedRssi();
    m_gauge->setRssi(rssi);
    setTextIfChanged(m_value, locate_scale::rssiText(rssi));
    setTextIfChanged(m_lastSeen, locate_scale::lastSeenText(m_locate.lastSeenAgeMs()));
    setTextIfChanged(m_antenna, locate_scale::antennaText(m_locate.lastAntenna()));
    // The beat gets the time since the view was built and the period for the current signal, 1000
    // ms at -80 dBm and 100 ms at -30 dBm. The period is worked out anew on each tick, so the
    // rhythm follows the signal; without a reading there is no period.
    m_pulse->setLit(m_beat.step(m_clock.elapsed(), locate_scale::pulsePeriodMs(rssi)));
}

void LocateView::onPhaseChanged() {
    setTextIfChanged(m_status, statusText(m_locate.phase()));
    if (m_locate.isActive()) {
        // The view is built before locating starts, so an inactive notifier at first means "not
        // begun" rather than "ended". Inactive, active, inactive closes the view at the third
        // step; without this flag the first would count as an end too.
        m_wasActive = true;
    } else if (m_wasActive) {
        // Ended without the operator closing the view: a lost link or a failed start, which the
        // services have already reported.
        closeDialog();
    }
    refresh();
}

// Reached from the Close button and from the end of the session, and one can follow the other:
// closing the view makes the owner stop locating, which can bring another phase change here. The
// visibility check keeps a dialog that is already hidden from being rejected again, and a view
// outside a dialog does nothing.
void LocateView::closeDialog() {
    ScaffoldDialog* dialog = ScaffoldDialog::of(this);
    if (dialog && dialog->isVisible()) {
        dialog->reject();
    }
}

}  // namespace tagbench::ui
