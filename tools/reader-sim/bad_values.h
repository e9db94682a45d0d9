#pragma once

#include <QByteArray>

namespace tagbench::sim {

// The block with a twin of bad values before each tag line (its EPC begins with "=", which is no
// hexadecimal digit), each Q answer (Q 2147483647) and each antenna answer (antenna 15000). The
// reader's messages ("<NO TAGS FOUND>", round ends) are left alone.
QByteArray withBadValues(const QByteArray& block);

}  // namespace tagbench::sim
