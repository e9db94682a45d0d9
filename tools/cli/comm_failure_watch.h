#pragma once

#include <QString>
#include <QtGlobal>

namespace tagbench::cli {

// The transports tell why a connection attempt failed ("Cannot connect to 10.0.0.5:10001:
// Connection refused") only in the program's log, which the tool otherwise keeps silent. While
// one of these lives, such lines are kept per address so that the bridge can name the cause.
class CommFailureWatch {
public:
    CommFailureWatch();
    ~CommFailureWatch();
    CommFailureWatch(const CommFailureWatch&) = delete;
    CommFailureWatch& operator=(const CommFailureWatch&) = delete;

    // The cause last logged for the address ("Connection refused"), then forgotten; empty when
    // there is none.
    static QString take(const QString& address);

private:
    QtMessageHandler m_previous;
};

}  // namespace tagbench::cli
