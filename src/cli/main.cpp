#include "halvex_version.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

int printUsage(QTextStream &out)
{
    out << "Usage: halvex-cli <command> [options]\n"
           "\n"
           "Commands:\n"
           "  version    print the program version\n"
           "  help       print this text\n";
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    if (command == QLatin1String("version") || command == QLatin1String("--version")) {
        out << "Halvex " << halvex::kVersionText << "\n";
        return 0;
    }
    if (command.isEmpty() || command == QLatin1String("help") || command == QLatin1String("--help"))
        return printUsage(out);
    QTextStream(stderr) << "halvex-cli: unknown command '" << command << "'\n";
    printUsage(out);
    return 2;
}
