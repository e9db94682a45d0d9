#pragma once

#include <QtGlobal>

namespace tagbench::services {

// The Wi-Fi simple configuration attribute of the network key (two bytes, then a two-byte
// length, then the key), and the longest key it holds (a WPA passphrase of 63 characters or a
// key of 64 hex digits).
inline constexpr quint32 kNetworkKeyAttribute = 0x1027;
inline constexpr int kLongestNetworkKey = 64;

}  // namespace tagbench::services
