#pragma once

#include <QStringList>

namespace tagbench::cli {

// Runs the tool for the arguments after the program name and returns the exit status. Needs a
// QCoreApplication.
int runCli(const QStringList& arguments);

}  // namespace tagbench::cli
