#pragma once

#include <QByteArray>
#include <exception>

#include "reader/reader_exceptions.h"

namespace tagbench {

// What readHfTag raises when the reader names the block outside the tag's range: the HF read
// screen marks its block field instead of showing a notice.
class HfBlockRangeError : public std::exception {
public:
    explicit HfBlockRangeError(RangeError rangeError);
    const RangeError& rangeError() const { return m_rangeError; }
    // "RangeError: Invalid value: Not in inclusive range 0..27: 80"
    const char* what() const noexcept override { return m_what.constData(); }

private:
    RangeError m_rangeError;
    QByteArray m_what;
};

}  // namespace tagbench
