#include "kit/ToolTable.h"

#include <QHash>

namespace {

QHash<QString, toolTable::ArgsFactory>& factories()
{
    static QHash<QString, toolTable::ArgsFactory> table;
    return table;
}

} // namespace

namespace toolTable {

void registerTool(const QString& name, Factory factory)
{
    registerTool(name, ArgsFactory([factory = std::move(factory)](QWidget* parent, const QVariantMap&) {
                     return factory(parent);
                 }));
}

void registerTool(const QString& name, ArgsFactory factory)
{
    factories().insert(name, std::move(factory));
}

bool hasTool(const QString& name)
{
    return factories().contains(name);
}

QWidget* createTool(const QString& name, QWidget* parent, const QVariantMap& args)
{
    const auto it = factories().constFind(name);
    return it == factories().constEnd() ? nullptr : (*it)(parent, args);
}

} // namespace toolTable
