#pragma once

#include <QString>
#include <memory>

#include "device/comm/comm_interface.h"
#include "reader/models/reader_model.h"
#include "reader/reader.h"

namespace tagbench::reader {

// The model whose hardware name equals the given name in upper case (the whole text: blanks
// around it are not removed), or nullptr.
const ReaderModel* findReaderModel(const QString& hardwareName);

// A new, unconnected reader of the named model over the transport, with a new settings record;
// nullptr when no model has that name.
std::unique_ptr<Reader> getReaderImplementationByName(device::CommInterface* transport,
                                                      const QString& hardwareName);

}  // namespace tagbench::reader
