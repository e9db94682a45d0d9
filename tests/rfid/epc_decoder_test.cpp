#include <gtest/gtest.h>

#include "rfid/epc_decoder.h"

using namespace tagbench;

namespace {

struct Case {
    const char* epc;
    const char* uri;
};

// The worked examples of the Tag Data Standard, then each scheme at the ends of its partition
// table.
TEST(DecodeEpcUri, GivesThePureIdentityOfEachScheme) {
    const Case cases[] = {
        {"3074257BF7194E4000001A85", "urn:epc:id:sgtin:0614141.812345.6789"},
        {"3174257BF4499602D2000000", "urn:epc:id:sscc:0614141.1234567890"},
        {"3274257BF460720000000190", "urn:epc:id:sgln:0614141.12345.400"},
        {"3374257BF40C0E400000162E", "urn:epc:id:grai:0614141.12345.5678"},
        {"3474257BF400000000BC6038", "urn:epc:id:giai:0614141.12345400"},
        {"3674257BF6B7A659B2C2BF100000000000000000000000000000",
         "urn:epc:id:sgtin:0614141.712345.32a%2Fb"},
        {"3974257BF46072CD9615F8800000000000000000000000000000",
         "urn:epc:id:sgln:0614141.12345.32a%2Fb"},
        {"3774257BF40C0E59B2C2BF1000000000000000000000", "urn:epc:id:grai:0614141.12345.32a%2Fb"},
        {"3874257BF58B266D1AB460C00000000000000000000000000000",
         "urn:epc:id:giai:0614141.12345400"},
        {"386072FA6468520C183060C183060C183060C183060C10000000",
         "urn:epc:id:giai:123456789012.AAAAAAAAAAAAAAAAAA"},
        // Either case of hex digits; the filter value is no part of the identity.
        {"3074257bf7194e4000001a85", "urn:epc:id:sgtin:0614141.812345.6789"},
        {"3014257BF7194E4000001A85", "urn:epc:id:sgtin:0614141.812345.6789"},
        // Partition 0: a 12-digit prefix and the indicator digit alone; partition 6 with the
        // largest serial of 38 bits.
        {"302072FA6468514000000000", "urn:epc:id:sgtin:123456789012.5.0"},
        {"301A57BF44B5A1FFFFFFFFFF", "urn:epc:id:sgtin:614141.1234567.274877906943"},
        // Leading zeros of the fixed-width fields stay; an empty location reference and asset
        // type are allowed with a 12-digit prefix.
        {"310072FA6468503039000000", "urn:epc:id:sscc:123456789012.12345"},
        {"320072FA6468500000000000", "urn:epc:id:sgln:123456789012..0"},
        {"330072FA6468500000000007", "urn:epc:id:grai:123456789012..7"},
        // The individual asset reference is a plain number without padding.
        {"341A57BF7FFFFFFFFFFFFFFF", "urn:epc:id:giai:614141.4611686018427387903"},
        // A full serial of 20 characters, and the characters written escaped in a URI.
        {"3654257BF6B7A660C287122C68F224CA97326CE9F428D2A69400",
         "urn:epc:id:sgtin:0614141.712345.ABCDEFGHIJKLMNOPQRS%25"},
        {"3654257BF6B7A6512678F9FA7420000000000000000000000000",
         "urn:epc:id:sgtin:0614141.712345.%22%26%3C%3E%3F'!"},
    };
    for (const auto& [epc, uri] : cases) {
        EXPECT_EQ(rfid::decodeEpcUri(QString::fromLatin1(epc)), QString::fromLatin1(uri)) << epc;
    }
}

TEST(DecodeEpcUri, LeavesWhatItCannotDecodeEmpty) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "nothing"},
        {"30", "a header alone"},
        {"E2003412B802011234567890", "a header no scheme uses (a chip maker's EPC)"},
        {"3574257BF7194E4000001A85", "GID-96, not offered"},
        {"3074257BF7194E4000001A", "96 bits less one byte"},
        {"3074257BF7194E4000001A850000", "96 bits and one word more"},
        {"3074257BF7194E4000001A8G", "a character that is not hex"},
        {"3074257BF7194E4000001A8 ", "a trailing blank"},
        {"307C257BF7194E4000001A85", "partition 7"},
        {"3023A3529440014000000000", "a company prefix of 13 digits"},
        {"3074257BF7D0900000001A85", "an item reference of 7 digits where 6 fit"},
        {"3274257BF70D400000000190", "a location reference of 6 digits where 5 fit"},
        {"3174257BF4499602D2000001", "SSCC with its reserved bits set"},
        {"3674257BF6B7A640000000000000000000000000000000000000", "SGTIN-198 without a serial"},
        {"3674257BF6B7A659B2C2BF100000000000000000000000000001", "SGTIN-198 padding not zero"},
        {"3674257BF6B7A659806400000000000000000000000000000000", "a character after the end"},
        {"3674257BF6B7A659A06400000000000000000000000000000000", "a blank in the serial"},
        {"3674257BF6B7A659B2C2BF1000000000000000000000000000", "SGTIN-198 short of a word"},
        {"3774257BF40C0E59B2C2BF10000000000000000000000000", "GRAI-170 and one word more"},
        {"3874257BF4000000000000000000000000000000000000000000", "GIAI-202 without a reference"},
        {"386072FA6468520C183060C183060C183060C183060C18200000",
         "GIAI-202 with 19 characters after a 12-digit prefix"},
        {"3874257BF58B266D1AB460C00000000000000000000000000001", "GIAI-202 padding not zero"},
    };
    for (const auto& [epc, why] : cases) {
        EXPECT_EQ(rfid::decodeEpcUri(QString::fromLatin1(epc)), QString()) << why << ": " << epc;
    }
}

}  // namespace
