#pragma once

#include <QString>

#include "services/frame/message_area.h"

namespace tagbench {
class SnackBarStateNotifier;
}

namespace tagbench::cli {

// Shows operator messages as the window's message bar would, one line each on standard error,
// and remembers whether any of them reported a failure.
class StderrMessageArea final : public MessageArea {
public:
    explicit StderrMessageArea(SnackBarStateNotifier& snackBar);
    ~StderrMessageArea();
    StderrMessageArea(const StderrMessageArea&) = delete;
    StderrMessageArea& operator=(const StderrMessageArea&) = delete;

    void enqueueMessage(const OperatorMessage& message) override;

    bool errorShown() const { return m_errors > 0; }
    int errorCount() const { return m_errors; }

private:
    SnackBarStateNotifier& m_snackBar;
    int m_errors = 0;
};

}  // namespace tagbench::cli
