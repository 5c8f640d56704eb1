// The formatting-code preview with its sample text, and emptied to show its hint.

#include "PageView.h"

#include "gamedata/FormatCodeDialog.h"

#include <QDir>
#include <QLineEdit>

#include <memory>

namespace {

bool renderFormatSet(const QDir& out)
{
    auto dialog = std::make_unique<FormatCodeDialog>(nullptr);
    const QSize size = dialog->size();
    bool ok = pageview::shoot(dialog.get(), size, out, QStringLiteral("format_sample.png"));
    dialog->input()->clear();
    ok = pageview::shoot(dialog.get(), size, out, QStringLiteral("format_empty.png")) && ok;
    return ok;
}

QWidget* showFormat()
{
    return new FormatCodeDialog(nullptr);
}

const bool registered = pageview::addSet({QStringLiteral("format"), renderFormatSet, showFormat});

} // namespace
