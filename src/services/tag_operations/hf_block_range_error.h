#pragma once

#include "reader/reader_exceptions.h"
#include "rfid/tagbench_error.h"

namespace tagbench {

// What readHfTag raises when the reader names the block outside the tag's range: the HF read
// screen marks its block field instead of showing a notice.
// Its message (and what()) reads "RangeError: Invalid value: Not in inclusive range 0..27: 80".
class HfBlockRangeError : public TagbenchError {
public:
    explicit HfBlockRangeError(RangeError rangeError);
    const RangeError& rangeError() const { return m_rangeError; }

private:
    RangeError m_rangeError;
};

}  // namespace tagbench
