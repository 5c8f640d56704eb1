// The version picker of one Modrinth project over the fake mod service: a long list (its panel
// open), a project without versions, and a filter that nothing matches (the whole list shown).

#include "PageView.h"

#include "FakeModrinth.h"
#include "TestHttpServer.h"

#include "app/Config.h"
#include "app/Endpoints.h"
#include "mods/ModInstallDialog.h"
#include "kit/VokComboBox.h"

#include <QDir>
#include <QThreadPool>

namespace {

const QString kProject = QStringLiteral("PICK0001");

FakeModrinth::Version version(int n, const QString& number, const QStringList& games, const QStringList& loaders)
{
    FakeModrinth::Version v;
    v.id = QStringLiteral("ver%1").arg(n);
    v.projectId = kProject;
    v.number = number;
    v.gameVersions = games;
    v.loaders = loaders;
    v.files = {{v.id + QStringLiteral(".jar"), v.id.toUtf8(), true}};
    return v;
}

// One state: the dialog over a fake that lists versions, shot once its list has come.
bool shootState(const QList<FakeModrinth::Version>& versions, const QString& gameVersion, const QString& loader,
                bool openList, const QDir& out, const QString& fileName)
{
    TestHttpServer server;
    FakeModrinth fake(server);
    fake.apply();
    FakeModrinth::Project project;
    project.id = kProject;
    project.slug = QStringLiteral("sodium");
    project.title = QStringLiteral("Sodium");
    fake.addProject(project);
    for (const FakeModrinth::Version& v : versions)
        fake.addVersion(v);

    ModInstallDialog dialog(nullptr, kProject, QStringLiteral("Sodium"), QStringLiteral("mod"), gameVersion, loader);
    const QString loading = dialog.statusText();
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.show();
    bool ok = pageview::waitFor([&] { return dialog.statusText() != loading; }, 15000);
    if (openList)
        dialog.findChild<VokComboBox*>(QStringLiteral("installVer"))->showPopup();
    ok = pageview::shoot(&dialog, dialog.size(), out, fileName) && ok;
    dialog.hide();
    QThreadPool::globalInstance()->waitForDone();
    Endpoints::setAllBases(QStringLiteral("http://127.0.0.1:1"));
    return ok;
}

bool renderPickerSet(const QDir& out)
{
    QList<FakeModrinth::Version> many;
    for (int n = 45; n >= 1; --n)
        many << version(n, QStringLiteral("mc1.20.1-0.5.%1+fabric-build.%2").arg(n).arg(1000 + n), {"1.20.1"}, {"fabric"});
    bool ok = shootState(many, QStringLiteral("1.20.1-fabric-0.15.11"), QStringLiteral("fabric"), true, out,
                         QStringLiteral("picker_list.png"));
    ok = shootState({}, QStringLiteral("1.20.1"), QStringLiteral("fabric"), false, out,
                    QStringLiteral("picker_empty.png")) && ok;
    const QList<FakeModrinth::Version> other{
        version(3, QStringLiteral("mc1.21-0.5.11"), {"1.21", "1.21.1"}, {"fabric", "quilt"}),
        version(2, QStringLiteral("mc1.20.4-0.5.8"), {"1.20.4"}, {"fabric"}),
        version(1, QStringLiteral("mc1.19.2-0.4.4"), {"1.19.2"}, {"fabric"})};
    ok = shootState(other, QStringLiteral("1.18.2"), QStringLiteral("forge"), false, out,
                    QStringLiteral("picker_fallback.png")) && ok;
    return ok;
}

QWidget* showPicker()
{
    return new ModInstallDialog(nullptr, QStringLiteral("AANobbMI"), QStringLiteral("Sodium"), QStringLiteral("mod"),
                                Config::instance().lastVersion, QString());
}

const bool registered = pageview::addSet({QStringLiteral("picker"), renderPickerSet, showPicker});

} // namespace
