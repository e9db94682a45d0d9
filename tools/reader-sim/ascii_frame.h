#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace tagbench::sim {

// Frames of the older ASCII family: a three-letter command, optionally a blank and four
// upper-case hex digits of the CRC-16/MCRF4XX over the command and that blank.
quint16 asciiFrameCrc(QByteArrayView bytes);
QByteArray asciiFrame(const QByteArray& word);

// The command word of a well-formed frame; empty when the frame is malformed or its CRC is wrong.
std::optional<QByteArray> asciiFrameWord(const QByteArray& line);

}  // namespace tagbench::sim
