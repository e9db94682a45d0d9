#pragma once

#include <QAbstractTableModel>
#include <QTimer>

namespace tagbench::services {
class ProtocolLog;
}  // namespace tagbench::services

namespace tagbench::ui {

// The protocol log as a table (time, direction, line). It follows the log at most once per
// frame, in one batch: the rows added, the oldest dropped and the counted rows that grew.
class ProtocolConsoleModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { timeColumn, directionColumn, lineColumn, columnCount_ };
    static constexpr int kFrameMs = 16;

    explicit ProtocolConsoleModel(services::ProtocolLog& log, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The row as the console copies it: time, direction and line.
    QString rowText(int row) const;
    // Takes up what the log gained since the last batch; the frame timer calls it.
    void catchUp();

signals:
    // After every batch, so that a view can stay at the newest line.
    void batchApplied();

private:
    services::ProtocolLog& m_log;
    qint64 m_first = 0;
    qint64 m_end = 0;
    QTimer m_frame;
};

}  // namespace tagbench::ui
