#pragma once

#include <QString>

namespace tagbench::services {

// Replaces every character of the passwords and keys a command carries by '*', keeping the
// command's length and the rest of its text, so that a trace of it can be shared and still be
// matched against the program's commands. Commands that carry none are returned unchanged.
//
// The commands with secrets: the UHF lock, unlock, permanent lock and kill commands (access or
// kill password), the UHF password change (current and new password), the Mifare Classic
// authentication (sector key) and key change (both keys), the NTAG password set and
// authentication, and a raw ISO 14443 request that is an NTAG password authentication (1B
// followed by the password). Block writes that carry a secret are masked while SecretWrites
// holds them.
QString maskSecrets(const QString& command);

// The same for a received line: the data of block reads while SecretReads follows them.
QString maskReceivedSecrets(const QString& line);

}  // namespace tagbench::services
