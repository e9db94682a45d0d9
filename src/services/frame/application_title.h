#pragma once

namespace tagbench::services {

// Shown in the window title; the application folder name is derived from it.
inline constexpr char kApplicationTitle[] = "TagBench 3";

}  // namespace tagbench::services
