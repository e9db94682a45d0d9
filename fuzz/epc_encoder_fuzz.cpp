// The encoder's readers of URIs, element strings and Digital Link URIs: every input either is
// refused with a message naming its field or gives an EPC that decodes back to its own URI.
#include "fuzz_support.h"
#include "rfid/epc_decoder.h"
#include "rfid/epc_encoder.h"
#include "rfid/epc_identity_parser.h"

using namespace tagbench;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint8_t steer = input.byte();
    rfid::EpcOptions options;
    if ((steer & 0x10) != 0) {
        options.prefixLength = steer & 0x0F;
    }
    if ((steer & 0x20) != 0) {
        options.filter = (steer >> 6) * 3 - 1;
    }
    const std::uint8_t schemeIndex = input.byte();
    if (schemeIndex < rfid::epc::schemes().size()) {
        options.scheme = rfid::epc::schemes()[schemeIndex].name;
    }
    const QString text = QString::fromUtf8(input.rest());
    try {
        const rfid::EncodedEpc encoded = rfid::encodeEpcText(text, options);
        FUZZ_REQUIRE(encoded.hex.size() == rfid::epc::hexLength(encoded.bits));
        FUZZ_REQUIRE(rfid::decodeEpcUri(encoded.hex) == encoded.uri);
        FUZZ_REQUIRE(rfid::encodeEpcText(encoded.tagUri, {}).hex == encoded.hex);
    } catch (const rfid::EpcError& error) {
        FUZZ_REQUIRE(error.message().contains(QLatin1String(": ")));
    }
    try {
        const rfid::EpcIdentity identity = rfid::parseEpcIdentity(text, options.prefixLength, true);
        FUZZ_REQUIRE(identity.serialPlaceholder);
        (void)rfid::encodeEpc(rfid::withSerial(identity, QStringLiteral("1")), options.scheme,
                              options.filter);
    } catch (const rfid::EpcError&) {
    }
    return 0;
}
