#pragma once

// Waiting in widget tests for a state that the screens reach on a later turn of the event loop
// (they refresh at most once per frame), with a failure that shows what was there instead.

#include <gtest/gtest.h>
#include <QString>
#include <QTest>
#include <functional>
#include <ostream>

#include "support/qstring_printer.h"

namespace tagbench::test {

inline bool eventually(const std::function<bool()>& condition, int timeoutMs = 5000) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// Runs the event loop until `get()` equals `expected` or the time is up.
template <typename Get, typename T>
::testing::AssertionResult becomes(Get get, const T& expected, int timeoutMs = 5000) {
    static_cast<void>(QTest::qWaitFor([&] { return get() == expected; }, timeoutMs));
    const auto actual = get();
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << ::testing::PrintToString(actual)
                                         << ", expected " << ::testing::PrintToString(expected);
}

}  // namespace tagbench::test
