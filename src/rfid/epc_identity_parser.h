#pragma once

#include <QStringView>
#include <optional>

#include "rfid/epc_identity.h"

namespace tagbench::rfid {

inline constexpr int kMaxEpcInputLength = 512;

// Reads a pure-identity URI ("urn:epc:id:sgtin:0614141.812345.6789"), an EPC tag URI
// ("urn:epc:tag:sgtin-96:3.0614141.812345.6789"), a GS1 element string
// ("(01)00614141123452(21)6789") or a GS1 Digital Link URI
// ("https://id.gs1.org/01/00614141123452/21/6789"). The last two need the length of the company
// prefix; a URI shows it, and a given length must agree. Check digits are verified. With
// `placeholder` the last field must be "*" (a template). Throws EpcError naming the field.
EpcIdentity parseEpcIdentity(QStringView text, std::optional<int> prefixLength,
                             bool placeholder = false);

}  // namespace tagbench::rfid
