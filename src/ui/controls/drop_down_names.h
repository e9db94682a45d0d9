#pragma once

namespace tagbench::ui {

// Lets drop-downs tell screen readers their own name. Qt reads out a drop-down's current choice
// as its name on Linux ("ETSI", "EPC", "A"), so the operator hears the value twice and never
// what it is for; once this is installed a drop-down's name is its accessible name (or its
// label's text) and its current choice is its value. Installing it again does nothing.
void installDropDownNames();

}  // namespace tagbench::ui
