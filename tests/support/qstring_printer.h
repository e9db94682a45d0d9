#pragma once

// Lets GoogleTest print a QString in a failure message as the text it holds.

#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
