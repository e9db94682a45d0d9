/*
 * Picks the configuration tree by the reader's run-time type: a chain of casts passes the reader
 * to the first matching builder.
 */
#include "reader/config/config_tree.h"

#include "reader/config/config_tree_hf.h"
#include "reader/config/config_tree_uhf.h"
#include "reader/config/config_tree_uhf_at.h"
#include "reader/hf_reader.h"
#include "reader/uhf/uhf_reader_at.h"

namespace tagbench::reader {

rfid::ConfigElementList getConfigElements(Reader& reader) {
    // Most specific kind first: an AT reader is also a UHF reader.
    if (auto* at = qobject_cast<UhfReaderAt*>(&reader)) {
        return config_tree::uhfAtElements(*at);
    }
    if (auto* uhf = qobject_cast<UhfReader*>(&reader)) {
        // Q Start may take any possible Q value here, whatever Q Min and Q Max are.
        return config_tree::uhfElements(*uhf, config_tree::QStartChoice::anyQValue);
    }
    if (auto* hf = qobject_cast<HfReader*>(&reader)) {
        return config_tree::hfElements(*hf);
    }
    return {};
}

}  // namespace tagbench::reader
