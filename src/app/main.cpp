#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication::setApplicationName(QStringLiteral("VarnLauncher"));
    QApplication::setOrganizationName(QStringLiteral("VarnLauncher"));
    QApplication::setApplicationDisplayName(QStringLiteral("Varn Launcher"));
    QApplication app(argc, argv);
    return 0;
}
