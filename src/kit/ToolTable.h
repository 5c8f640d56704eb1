#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

class QWidget;

// Tool dialogs by name. The main window registers one factory per tool at start-up; a page
// that must open a dialog of a subsystem standing to its right asks for it here by name
// instead of linking that subsystem. GUI thread only.
namespace toolTable {

// Builds the tool's dialog with the given parent; the caller shows it.
using Factory = std::function<QWidget*(QWidget* parent)>;
// The same for a tool that takes named arguments (a structure title, a seed, a position …);
// a name the caller left out is absent from args, and the factory picks its own default.
using ArgsFactory = std::function<QWidget*(QWidget* parent, const QVariantMap& args)>;

// Registers (or replaces) the factory of name.
void registerTool(const QString& name, Factory factory);
void registerTool(const QString& name, ArgsFactory factory);
bool hasTool(const QString& name);
// The dialog of name with parent and args, or null when no tool of that name is registered.
// A tool registered without arguments ignores args.
QWidget* createTool(const QString& name, QWidget* parent, const QVariantMap& args = {});

} // namespace toolTable
