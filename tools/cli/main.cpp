/*
 * Sets up the Qt application and hands runCli the arguments without the program name.
 */
#include <QCoreApplication>

#include "cli_app.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return tagbench::cli::runCli(arguments);
}
