// Tag memory read as NDEF: the capability containers, the TLV area, the message and every record
// kind, each refused with an NdefError or read within its bounds.
#include "fuzz_support.h"
#include "rfid/ndef/ndef_capability.h"
#include "rfid/ndef/ndef_error.h"
#include "rfid/ndef/ndef_message.h"
#include "rfid/ndef/ndef_records.h"
#include "rfid/ndef/ndef_tlv.h"
#include "rfid/ndef/ndef_wifi.h"

using namespace tagbench;

namespace {

template <typename F>
void refusedOrDone(F&& f) {
    try {
        f();
    } catch (const rfid::NdefError&) {
    }
}

void readMessage(const QByteArray& bytes) {
    QList<rfid::NdefRecord> records;
    try {
        records = rfid::decodeNdefMessage(bytes);
    } catch (const rfid::NdefError&) {
        return;
    }
    FUZZ_REQUIRE(records.size() <= rfid::kMaxNdefRecords);
    for (const rfid::NdefRecord& record : records) {
        (void)rfid::describeNdefRecord(record);
        FUZZ_REQUIRE(record.payload.size() <= bytes.size());
    }
    // What was read writes back to a message that reads the same.
    if (!records.isEmpty()) {
        FUZZ_REQUIRE(rfid::decodeNdefMessage(rfid::encodeNdefMessage(records)) == records);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    refusedOrDone([&] { (void)rfid::parseType2Capability(bytes); });
    refusedOrDone([&] { (void)rfid::parseType5Capability(bytes); });
    refusedOrDone([&] { (void)rfid::decodeWifiCredential(bytes); });
    readMessage(bytes);
    try {
        const rfid::NdefTlvArea area = rfid::parseNdefTlvs(bytes);
        FUZZ_REQUIRE(area.controlTlvs.size() <= bytes.size());
        if (area.message) {
            FUZZ_REQUIRE(area.message->size() <= bytes.size());
            readMessage(*area.message);
        }
    } catch (const rfid::NdefError&) {
    }
    return 0;
}
