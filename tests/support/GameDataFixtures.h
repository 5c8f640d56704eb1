#pragma once

#include "gamedata/AssetPack.h"
#include "gamedata/VoxelScene.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QString>

// Game-data folders and game jars made at test time (the launcher ships none
// and no game file is ever used as a fixture).

// The PNG file bytes of a picture.
QByteArray pngOf(const QImage& image);

// A 16 × height PNG in one colour with a lighter cross, so that scaling shows.
QByteArray paintedTexture(const QColor& colour, int height = 16);
// The four leather armour pieces and their "_overlay" textures as grey 16 × 16 PNGs,
// under their short names ("leather_helmet", "leather_helmet_overlay" …).
AssetPackEntries leatherArmourTextures();

// The nine generated preset skins as entries "skin/wide/<key>" of a pack.
AssetPackEntries presetSkinEntries();

// Writes dir/"mcassets.pak" from entries, dir/"recipes.json" from recipesJson
// and the marker of a complete build (creating dir); false when a file cannot be written.
bool writeGameDataFolder(const QString& dir, const AssetPackEntries& entries, const QByteArray& recipesJson = "{}");

// A "recipes.json" for the recipe browser, in the form the game-data build writes (no tag
// names): a piston and a sticky piston, iron ingots by crafting, smelting and blasting, dried
// kelp by crafting and smoking, a 2 × 2 crafting table and a 1 × 3 arrow, a four-ingredient
// book, planks from a tag, stone by smelting, two smithing recipes, a special recipe and one
// of a type the browser does not know.
QByteArray recipeBrowserJson();
// Painted icons for most of its items, as entries of "mcassets.pak".
AssetPackEntries recipeBrowserIcons();

// The folders of a client jar's data: 1.21 names them in the singular
// ("recipe", "tags/item", "structure"), 1.13 to 1.20 in the plural; 1.12 has
// neither block textures in "textures/block" nor recipes under "data".
enum class JarLayout { Singular, Plural, Legacy };

// A jar-shaped entry list: painted 16 × 16 textures and a 16 × 64 strip, the leather
// armour, the nine preset skins, one recipe of each form the converter reads (a piston's
// among them, and two it drops), a nested and a cyclic tag, a gzipped 5 × 3 × 7 igloo
// template and "en_us.json". Entry names are those of the game's jar.
AssetPackEntries gameJarEntries(JarLayout layout);
// The same as a ZIP file.
QByteArray gameJarBytes(JarLayout layout);
// The Chinese language file the fixture's asset index lists.
QByteArray chineseLanguageFile();
// The uncompressed igloo template of gameJarEntries.
QByteArray iglooTemplate();

// Installs a version below gameDir: its JSON (type, release time, asset index
// id "fixture") and its jar. A non-empty parent makes it a loader version
// inheriting from parent, without a jar of its own.
bool installFixtureVersion(const QString& gameDir, const QString& id, JarLayout layout, const QDateTime& released,
                           const QString& type = QStringLiteral("release"));
bool installLoaderVersion(const QString& gameDir, const QString& id, const QString& parent);
// Writes the asset index "fixture" listing chineseLanguageFile() (under the
// SHA-1 given, or its own) and the object itself.
bool installFixtureAssetIndex(const QString& gameDir, const QByteArray& claimedSha1 = QByteArray());

// Installs the fixture's 1.20.4 with its asset index below gameDir and
// announces the install, as the version manager does, so that the game-data
// service builds; true once the build has finished well (within a minute).
bool installAndBuildGameData(const QString& gameDir);

// A sizeX × sizeY × sizeZ scene at origin (−16, −64, 100) holding blocks, for the voxel view's tests.
VoxelScene sceneOf(int sizeX, int sizeY, int sizeZ, const QVector<VoxelBlock>& blocks);
