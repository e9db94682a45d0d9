#pragma once

#include <QString>
#include <stdexcept>

namespace tagbench::cli {

// The command line asks for something the tool cannot do: exit status 2, nothing is sent.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromStdString(what()); }
};

}  // namespace tagbench::cli
