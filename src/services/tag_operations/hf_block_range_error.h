#pragma once

#include "reader/reader_exceptions.h"
#include "rfid/tagbench_error.h"

namespace tagbench::services {

// What readHfTag raises when the reader names the block outside the tag's range: the HF read
// screen marks its block field instead of showing a notice.
// Its message (and what()) reads "RangeError: Invalid value: Not in inclusive range 0..27: 80".
class HfBlockRangeError : public rfid::TagbenchError {
public:
    explicit HfBlockRangeError(reader::RangeError rangeError);
    const reader::RangeError& rangeError() const { return m_rangeError; }

private:
    reader::RangeError m_rangeError;
};

}  // namespace tagbench::services
