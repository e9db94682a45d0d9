#pragma once

#include "rfid/config_element.h"

namespace tagbench::reader {

class Reader;

// The editable configuration of a reader, built anew from its settings record at every call:
// the UHF AT tree for AT readers, the plain UHF tree for other UHF readers, the HF tree for HF
// readers, nothing for any other reader. Values are those of the record at this moment; the
// elements do not follow later changes. Setters write through the given reader and fail once it
// is gone.
rfid::ConfigElementList getConfigElements(Reader& reader);

}  // namespace tagbench::reader
