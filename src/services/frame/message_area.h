#pragma once

#include <QString>

namespace tagbench::services {

// One line for the operator.
struct OperatorMessage {
    enum class Kind { error, info };

    Kind kind = Kind::info;
    QString text;

    friend bool operator==(const OperatorMessage&, const OperatorMessage&) = default;
};

// Whatever shows operator messages on screen. It decides how long each one stays and in which
// order they appear; the sender only hands them over.
class MessageArea {
public:
    virtual void enqueueMessage(const OperatorMessage& message) = 0;

protected:
    ~MessageArea() = default;
};

}  // namespace tagbench::services
