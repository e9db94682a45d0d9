/*
 * Condenses a reader's settings record into a ReaderOffer; the initialisers are positional, so
 * their order must match the struct's fields.
 */
#include "services/config/reader_offer.h"

#include "reader/settings/reader_settings.h"

namespace tagbench::services {

ReaderOffer offerOf(const reader::ReaderSettings& settings) {
    return ReaderOffer{
        settings.isUhfDevice(),  settings.isHfDevice(),    settings.supportsInventoryReport(),
        settings.readMembanks(), settings.writeMembanks(), settings.lockMembanks()};
}

}  // namespace tagbench::services
