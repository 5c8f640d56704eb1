#pragma once

#include "kit/ToolDialog.h"

#include <QStringList>
#include <QVector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace dyeview {
class Swatch;
}

// "皮革染色计算器": dyes clicked into a sequence give the leather colour (as RGB and as
// four tinted armour pieces from the game data), and a target colour gives the six closest
// combinations of up to three dyes, each of which "应用" loads into the sequence.
class DyeDialog : public ToolDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(DyeDialog)

public:
    explicit DyeDialog(QWidget* parent);

    // Recomputes the colour of the sequence into the swatch and the result label.
    void updateResult();
    // A dye button's toggled(checked): the sequence, every button's number, the result.
    void toggleDye(int dyeIndex, QPushButton* button, bool checked);
    // The six combinations closest to the target edit's colour, as rows.
    void findCombinations();
    // Loads a combination into the sequence and the buttons without running toggleDye.
    void applyCombination(const QVector<int>& dyes);

    const QStringList& sequence() const { return m_sequence; }
    QPushButton* dyeButton(int dyeIndex) const { return m_dyeButtons.at(dyeIndex); }
    QLabel* resultLabel() const { return m_resultLabel; }
    QLineEdit* targetEdit() const { return m_targetEdit; }
    // The result rows' container.
    QWidget* results() const { return m_results; }
    QWidget* swatch() const;
    // The colour and its name the swatch shows.
    QColor swatchColor() const;
    QString swatchText() const;

private:
    QLayout* buildDyeColumn();
    QLayout* buildSwatchColumn();
    QLayout* buildSearchColumn();
    QPushButton* makeDyeButton(int dyeIndex);
    QWidget* makeResultRow(const QVector<int>& dyes, const QColor& colour, double distance);
    void pickTarget();
    void onGameDataBuilt(bool ok);

    QStringList m_sequence;
    QVector<QPushButton*> m_dyeButtons;
    dyeview::Swatch* m_swatch = nullptr;
    QLabel* m_resultLabel = nullptr;
    QLineEdit* m_targetEdit = nullptr;
    QWidget* m_results = nullptr;
    QVBoxLayout* m_resultsLayout = nullptr;
};
