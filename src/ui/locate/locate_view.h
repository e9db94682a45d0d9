#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include "ui/locate/pulse_beat.h"

class QLabel;
class QPushButton;
class QTimer;

namespace tagbench::services {
class LocateNotifier;
}  // namespace tagbench::services

namespace tagbench::ui {

class LocatePulse;
class RssiGauge;

// The content of the locate dialog: the EPC being located, the gauge of its smoothed RSSI with
// the value in dBm, a pulse that quickens as the signal grows, when the tag was last seen and on
// which antenna. It reads the locate service on its own frame timer (the readings change with
// time even without sightings) and closes its dialog when locating ends by itself, for example
// when the link is lost.
class LocateView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 20;

    LocateView(services::LocateNotifier& locate, const QString& epc, QWidget* parent = nullptr);

    RssiGauge* gauge() const { return m_gauge; }
    LocatePulse* pulse() const { return m_pulse; }
    QLabel* valueLabel() const { return m_value; }
    QLabel* lastSeenLabel() const { return m_lastSeen; }
    QLabel* antennaLabel() const { return m_antenna; }
    QPushButton* closeButton() const { return m_close; }

    // Reads the service once; run by the timer.
    void refresh();

private:
    void onPhaseChanged();
    void closeDialog();

    services::LocateNotifier& m_locate;
    QLabel* m_status;
    RssiGauge* m_gauge;
    LocatePulse* m_pulse;
    QLabel* m_value;
    QLabel* m_lastSeen;
    QLabel* m_antenna;
    QPushButton* m_close;
    QTimer* m_timer;
    QElapsedTimer m_clock;
    PulseBeat m_beat;
    bool m_wasActive = false;
};

}  // namespace tagbench::ui
