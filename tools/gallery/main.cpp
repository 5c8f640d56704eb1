// Kit gallery: renders the widget kit's controls in their states into PNG files
// so that their look can be checked by eye. A developer tool, not shipped.
//   kitgallery OUT_DIR [set]

#include "Gallery.h"

#include "kit/ButtonStateFader.h"
#include "kit/Motion.h"
#include "kit/Theme.h"

#include <QApplication>
#include <QDir>
#include <QQuickWindow>
#include <QWidget>

#include <cstdio>

namespace {

bool render(const GallerySet& set, const QDir& out)
{
    if (set.renderSelf)
        return set.renderSelf(out);
    QWidget* root = set.build();
    root->setAttribute(Qt::WA_DontShowOnScreen);
    root->adjustSize();
    root->show();
    gallery::settle(50);
    gallery::applyMarkedStates(root);
    gallery::settle(450);
    const bool saved = gallery::save(root, out, set.name + ".png");
    delete root;
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(gallery::quietMessages);
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: kitgallery OUT_DIR [set]\n");
        return 2;
    }
    const QDir out(args.at(1));
    if (!out.mkpath(".")) {
        std::fprintf(stderr, "kitgallery: cannot create %s\n", qPrintable(out.absolutePath()));
        return 1;
    }
    const QString only = args.value(2);

    QFont font(theme::uiFamily(), 13);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    app.setFont(font);
    theme::apply();
    installButtonStateFader();
    Motion::installFocusRings();
    Motion::installRowFades();
    Motion::installScrollFades();

    bool ok = true;
    bool found = false;
    for (const GallerySet& set : gallerySets()) {
        if (!only.isEmpty() && set.name != only)
            continue;
        found = true;
        ok = render(set, out) && ok;
    }
    if (!found) {
        std::fprintf(stderr, "kitgallery: no set named %s\n", qPrintable(only));
        return 2;
    }
    return ok ? 0 : 1;
}
