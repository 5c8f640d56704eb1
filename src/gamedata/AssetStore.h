#pragma once

#include "gamedata/AssetPack.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

// One crafting, smelting or smithing recipe of "recipes.json".
struct Recipe
{
    QString type;
    int width = 3;
    int height = 3;
    // Row-major slots of a three-column grid: an item id, "#" + a tag id, or empty.
    std::array<QString, 9> grid;
    QString result;
    int count = 1;
    int time = 0;
    double xp = 0;
    QString note;
};

// The process-wide holder of the game data the offline tools show: the two
// texture pack containers, the recipes with item names and tags, icons and the
// built-in skins. Filled once by load(); used on the GUI thread only.
struct AssetStore
{
    enum { MainPack = 0, TexturePack = 1, PackSlots = 2 };

    // The singleton, created empty on first use.
    static AssetStore* instance();

    // Reads "mcassets.pak", "textures.pak" and "recipes.json" the first time;
    // later calls return at once, also after a failure.
    void load();
    // Empties the store and the icon cache so that the next load() reads the
    // data folder again (after the game data was built). GUI thread only.
    void reset();
    // Reads one container into a slot; slot 0 reports its failure in `error`.
    bool loadPack(const QString& name, int slot);

    // The decoded PNG of a pack entry (slot 0, then slot 1); null when absent,
    // undecodable or larger than 4096 × 4096.
    QImage image(const QString& entry);
    // A built-in skin of model "wide" or "slim", falling back to the wide one.
    QImage skinImage(const QString& model, const QString& name);
    // The icon of an item, block or "#tag" id at size × size; an outlined
    // placeholder when there is no picture.
    QPixmap icon(const QString& id, int size);
    // The picture icon() shows, scaled to fit size × size; null when the data has none
    // (where icon() draws its placeholder).
    QImage iconImage(const QString& id, int size);
    // Members of a tag, with or without its leading "#".
    QStringList tagItems(const QString& tag) const;
    // Indexes of the recipes producing id, ascending.
    QVector<int> recipesFor(const QString& id) const;
    // The label of a tag; *count receives its number of members.
    QString tagLabel(const QString& tag, int* count = nullptr) const;
    // The name shown for an item or tag id.
    QString displayName(const QString& id) const;

    bool loaded = false;
    bool ready = false;
    QString error;
    QString version;
    QVector<Recipe> recipes;
    QStringList craftable;
    QHash<QString, QString> names;
    QHash<QString, QString> tagNames;
    QHash<QString, QString> icons;
    // Tag key (the tag id without "#") to its member ids; read through tagItems().
    QHash<QString, QStringList> tagMembers;
    QHash<QString, QVector<int>> recipesByResult;
    QHash<QString, QImage> imageCache;
    QStringList packNames[PackSlots];
    QHash<QString, PackEntry> packIndex[PackSlots];
    QByteArray packBytes[PackSlots];
    QStringList skins;

private:
    QImage decodeEntry(int slot, const QString& entry) const;
    // The id whose picture an icon shows: a tag's first member, else id itself.
    QString iconSubject(const QString& id) const;
};

// The colour of one of the 16 dyes by its exact name ("red"), else undyed leather #A06540.
QColor dyeColor(const QString& dye);

// The built-in skin names, in order.
const QStringList& builtinSkinNames();
