#pragma once

#include <QString>
#include <QVector>

// One item a structure's chests may hold.
struct LootItem
{
    const char* name; // UTF-8
    // The chance of finding the item at least once in one chest (0..1).
    double probability;
    int minCount;
    int maxCount;
};

// One structure kind of the built-in loot table.
struct LootStructure
{
    const char* name; // UTF-8; looked up as a substring of a structure title
    int chestsPerStructure;
    QVector<LootItem> items;
};

// The built-in table, in lookup order; built on the first call and kept until exit.
const QVector<LootStructure>& lootTables();

// The row of structureTitle: the longest row name contained in the title (case-sensitive),
// the earlier row on equal length; null when no row name occurs in it.
const LootStructure* findLootStructure(const QString& structureTitle);

// The cells of one line of the loot table.
struct LootLine
{
    QString item;
    QString probability;  // "66.0%"
    QString count;        // "1" or "1 – 3"
    QString perChest;     // expected count in one chest, two decimals
    QString perStructure; // expected count in one structure, two decimals
};

// What the loot dialog shows for a title: the note above the table and its lines, sorted by
// expected count per chest, largest first (equal ones in table order). No row: the no-loot
// note and no lines.
struct LootReport
{
    const LootStructure* structure = nullptr;
    QString note;
    QVector<LootLine> lines;
};

LootReport lootReport(const QString& structureTitle);
