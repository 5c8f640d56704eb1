#pragma once

#include "accounts/SkinLibrary.h"

#include <QColor>
#include <QImage>

// Nine generated player skins standing in for the game data's built-in ones:
// a simple figure whose shirt colour tells the presets apart.
class GeneratedPresets : public skin::PresetSource
{
public:
    QImage skinImage(const QString& model, const QString& key) const override;
    // The shirt colour of the preset at index in skin::presets().
    static QColor shirt(int index);
    // The skin of the preset at index.
    static QImage skinAt(int index);
};
