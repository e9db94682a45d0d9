#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <memory>

#include "reader/reader.h"

namespace tagbench::services {

class LoggingNotifier;
class SnackBarStateNotifier;

// How a service reaches the reader of the moment and tells how an action ended: one line for
// the operator on the snack bar, one line in the log. Every sink may be missing (the
// command-line tool and the tests leave out what they do not watch).
class OperatorReporter {
public:
    struct Sinks {
        // The connected reader, or nullptr; asked at every call, never cached.
        std::function<std::shared_ptr<reader::Reader>()> reader;
        // The connected device's hardware name, for the log line of a missing reader.
        std::function<QString()> hardwareName;
        SnackBarStateNotifier* snackBar = nullptr;
        // Where log lines go; without it, the program-wide log.
        std::function<void(const QString&)> logLine;
        LoggingNotifier* log = nullptr;
    };

    explicit OperatorReporter(Sinks sinks);

    // The sinks a service's own wiring names: its reader, snack bar and log, and the hardware
    // name where it has one.
    template <typename Services>
    static Sinks sinksOf(const Services& services) {
        Sinks sinks;
        sinks.reader = services.reader;
        if constexpr (requires { services.hardwareName; }) {
            sinks.hardwareName = services.hardwareName;
        }
        sinks.snackBar = services.snackBar;
        sinks.log = services.log;
        return sinks;
    }

    std::shared_ptr<reader::Reader> currentReader() const;
    // True while `reader` is the connected reader, not one whose link has gone. The caller holds
    // its reader, so a later connection's reader cannot take its address.
    bool isCurrent(const reader::Reader& reader) const;

    void showError(const QString& text) const;
    void showInfo(const QString& text) const;
    // The optional error is appended to the line as ": " and its text.
    void logError(const QString& message, const std::exception_ptr& error = nullptr) const;
    // The operator sees `notice`, the log gets it with the error's text, and the message history
    // keeps that text beside the notice.
    void fail(const QString& notice, const std::exception_ptr& error = nullptr) const;
    // The operator sees `notice`, the log gets a line of its own.
    void fail(const QString& notice, const QString& logLine) const;

    // The log line for an action that found no reader.
    QString readerMissingLine() const;
    // That line in the log, and `notice` for the operator.
    void reportMissingReader(const QString& notice) const;

private:
    Sinks m_sinks;
};

}  // namespace tagbench::services
