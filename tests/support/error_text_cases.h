#pragma once

// A table of exceptions to raise, each with the message and the what() text it must carry, and
// the check that each is caught as TagBench's exception base with those texts.

#include <gtest/gtest.h>
#include <QString>
#include <exception>
#include <functional>
#include <span>

#include "rfid/tagbench_error.h"
#include "support/qstring_printer.h"

namespace tagbench::test {

struct ErrorTextCase {
    const char* name;
    std::function<void()> raise;
    QString message;
    QString what;
};

inline void expectErrorTexts(std::span<const ErrorTextCase> cases) {
    for (const ErrorTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool caught = false;
        try {
            c.raise();
        } catch (const rfid::TagbenchError& e) {
            caught = true;
            EXPECT_EQ(e.message(), c.message);
            EXPECT_EQ(QString::fromUtf8(e.what()), c.what);
            EXPECT_EQ(rfid::describeException(std::current_exception()), c.what);
        }
        EXPECT_TRUE(caught);
    }
}

}  // namespace tagbench::test
