#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "reader/reader.h"
#include "rfid/hf_reader_mode.h"
#include "rfid/tag_type.h"

namespace tagbench::services {

class InventoryNotifier;

// Brackets one session of tag operations on the selected row, for the GUI's tag operations
// button and the command-line tool alike. On an HF reader it first learns the type of a tag whose
// type is unknown, switches the reader to the mode the tag needs and selects the tag; afterwards
// it deselects the tag and returns the reader to its previous mode. The selection is always
// cleared at the end, so the next session needs a fresh choice of tag.
class TagOperationPreparation {
public:
    struct Services {
        InventoryNotifier* inventory = nullptr;
        // The connector's current reader, or nullptr.
        std::function<std::shared_ptr<reader::Reader>()> reader;
        // The configuration service's mode switch; it reports its own failures.
        std::function<QCoro::Task<void>(std::optional<rfid::HfReaderMode>)> setHfReaderMode;
    };

    explicit TagOperationPreparation(Services services) : m_services(std::move(services)) {}
    ~TagOperationPreparation() { *m_alive = false; }
    TagOperationPreparation(const TagOperationPreparation&) = delete;
    TagOperationPreparation& operator=(const TagOperationPreparation&) = delete;

    // Prepares, awaits `operation` (which reads the selected row, now typed, to choose what to
    // offer), then undoes the preparation, also when `operation` throws. Failures of the
    // preparation are reported by the services that fail and do not stop the sequence.
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> operation);

    // The mode an HF tag of the given type is served in.
    static rfid::HfReaderMode modeFor(rfid::TagType type);

private:
    // Returns the mode to go back to, if the reader had to change it.
    QCoro::Task<std::optional<rfid::HfReaderMode>> prepare();
    QCoro::Task<void> restore(std::optional<rfid::HfReaderMode> previousMode);

    Services m_services;
    // False once this is gone: an operation that ends afterwards (its screens closed with the
    // program) has nothing left to undo.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace tagbench::services
