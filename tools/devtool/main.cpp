// varn-devtool: developer commands over the launcher's engines, one
// subcommand per job ("varn-devtool help" lists them).

#include "DevCommand.h"

#include <QApplication>
#include <QTextStream>

namespace {

void printHelp(QTextStream& out)
{
    out << "usage: varn-devtool COMMAND [options]\n";
    for (const DevCommand& command : devCommands())
        out << "  " << command.usage << '\n';
}

} // namespace

int main(int argc, char* argv[])
{
    // Images (icons of the game data) need a GUI application, and "voxel --view" a widget
    // on a display with OpenGL; without a display nothing is shown.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY") &&
        !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The launcher's names, so the tool reads and writes the launcher's folders.
    QCoreApplication::setApplicationName(QStringLiteral("VarnLauncher"));
    QCoreApplication::setOrganizationName(QStringLiteral("VarnLauncher"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setCodec("UTF-8");
    err.setCodec("UTF-8");

    const QStringList words = QCoreApplication::arguments().mid(1);
    const QString name = words.value(0);
    if (name.isEmpty() || name == QLatin1String("help") || name == QLatin1String("--help")) {
        printHelp(name.isEmpty() ? err : out);
        return name.isEmpty() ? 2 : 0;
    }
    for (const DevCommand& command : devCommands()) {
        if (command.name == name)
            return command.run(words.mid(1), out, err);
    }
    err << "varn-devtool: unknown command \"" << name << "\"\n";
    printHelp(err);
    return 2;
}
