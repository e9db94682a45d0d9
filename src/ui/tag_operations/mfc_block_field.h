#pragma once

class QWidget;

namespace tagbench::ui {

class ValidatedTextField;

// The "Block:" field of the Mifare Classic screens: digits only, and never empty when used.
// It holds at most nine digits, so every block it shows fits an int and none wraps around to
// another block.
ValidatedTextField* mfcBlockField(QWidget* parent);

// The block the field holds; only meaningful once the field validated.
int mfcBlock(const ValidatedTextField* field);

}  // namespace tagbench::ui
