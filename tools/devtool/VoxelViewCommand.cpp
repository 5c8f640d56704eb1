#include "VoxelViewCommand.h"

#include "DevCommand.h"

#include "gamedata/VoxelView.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QRegularExpression>
#include <QTextStream>
#include <QWindow>

namespace {

const QSize kViewSize(1060, 720);
const char kNoGl[] = "voxel --view: no OpenGL context here (run it under xvfb-run -a or in a desktop session)\n";

struct PointerStep
{
    bool click = false;
    QPoint at;
};

// "hover:X,Y;click:X,Y" into its steps; false on anything else.
bool parseScript(const QString& script, QVector<PointerStep>* steps)
{
    static const QRegularExpression step(QStringLiteral("^\\s*(hover|click)\\s*:\\s*(\\d+)\\s*,\\s*(\\d+)\\s*$"));
    for (const QString& part : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = step.match(part);
        if (!match.hasMatch())
            return false;
        steps->append({match.captured(1) == QLatin1String("click"),
                       QPoint(match.captured(2).toInt(), match.captured(3).toInt())});
    }
    return !steps->isEmpty();
}

void sendMouse(VoxelView& view, QEvent::Type type, QPoint at, Qt::MouseButton button)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent event(type, at, view.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

// Shows the view and waits until the first frame made its GL context; false when none came.
bool showWithGl(VoxelView& view)
{
    view.show();
    const QDeadlineTimer deadline(5000);
    while (!(view.windowHandle() && view.windowHandle()->isExposed()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    view.grabFramebuffer();
    return view.context() && view.context()->isValid();
}

int runScript(VoxelView& view, const QVector<PointerStep>& steps, QTextStream& out, QTextStream& err)
{
    if (!showWithGl(view)) {
        err << kNoGl;
        return 1;
    }
    QString named;
    const auto name = [&named](const QString& blockName, const QString& id, int wx, int wy, int wz) {
        named = QStringLiteral("%1 %2 at (%3, %4, %5)").arg(blockName, id).arg(wx).arg(wy).arg(wz);
    };
    QObject::connect(&view, &VoxelView::blockHovered, name);
    QObject::connect(&view, &VoxelView::blockClicked, name);
    for (const PointerStep& step : steps) {
        named.clear();
        if (step.click) {
            sendMouse(view, QEvent::MouseButtonPress, step.at, Qt::LeftButton);
            sendMouse(view, QEvent::MouseButtonRelease, step.at, Qt::LeftButton);
        } else {
            sendMouse(view, QEvent::MouseMove, step.at, Qt::NoButton);
        }
        out << (step.click ? "click " : "hover ") << step.at.x() << ',' << step.at.y() << ": "
            << (named.isEmpty() ? QStringLiteral("nothing hit") : named) << '\n';
    }
    return 0;
}

// The first frame of the view as a PNG.
int savePicture(VoxelView& view, const QString& path, QTextStream& out, QTextStream& err)
{
    if (!showWithGl(view)) {
        err << kNoGl;
        return 1;
    }
    if (!view.grabFramebuffer().save(path)) {
        err << "voxel --view: cannot write " << path << '\n';
        return 1;
    }
    out << "wrote " << path << '\n';
    return 0;
}

} // namespace

int runVoxelView(const VoxelScene& scene, const DevArgs& args, QTextStream& out, QTextStream& err)
{
    QString script;
    QString picture;
    QVector<PointerStep> steps;
    const bool show = args.flag(QStringLiteral("--show"));
    const bool save = args.text(QStringLiteral("--png"), &picture);
    if (!show && !save && (!args.text(QStringLiteral("--script"), &script) || !parseScript(script, &steps))) {
        err << "usage: varn-devtool voxel … --view --script \"hover:X,Y;click:X,Y\" | --view --show | "
               "--view --png FILE\n";
        return 2;
    }
    VoxelView view;
    view.setWindowTitle(QStringLiteral("varn-devtool voxel --view"));
    view.resize(kViewSize);
    view.setScene(scene, true);
    if (save)
        return savePicture(view, picture, out, err);
    if (!show)
        return runScript(view, steps, out, err);
    view.setFlyMode(true);
    view.show();
    return QApplication::exec();
}
