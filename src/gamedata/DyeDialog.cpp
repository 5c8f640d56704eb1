/*
 * Mixes a chosen sequence of dyes into a leather colour and, in the other direction, lists dye
 * combinations near a target colour. The sequence of dye names in m_sequence is the central state:
 * toggleDye() edits it click by click, applyCombination() replaces it, and both finish in
 * updateResult(), which derives the mixed colour, the text and the swatch from it. The search
 * reads only the target field, and its rows lead back into the sequence through their apply
 * buttons. The swatch draws with pictures from AssetStore, which is loaded at construction and
 * again after a successful game data build.
 */
#include "gamedata/DyeDialog.h"

#include "gamedata/AssetStore.h"
#include "gamedata/DyeMixing.h"
#include "gamedata/GameData.h"
#include "gamedata/GameDataPanel.h"
#include "kit/TextStyle.h"
#include "kit/Theme.h"

#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace dyeview {

// The four leather pieces tinted in the current colour, with their captions and the
// colour's name. A piece the game data has no picture for shows its caption only.
class Swatch : public QWidget
{
public:
    explicit Swatch(QWidget* parent) : QWidget(parent) { setMinimumHeight(86); }

    // Plain fields that do not trigger a repaint, so whoever changes them must call update()
    // afterwards. An invalid colour is painted as undyed leather.
    QColor color;
    QString text;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QImage tintedPiece(const QString& id, const QColor& colour);
};

// Fetches the base picture and its "_overlay" companion, tints both with the same colour and
// paints the overlay on top. Without a base picture the result is a null image, which the caller
// must test for; without an overlay the tinted base is returned alone.
QImage Swatch::tintedPiece(const QString& id, const QColor& colour)
{
    AssetStore* store = AssetStore::instance();
    const QString item = QStringLiteral("minecraft:") + id;
    QImage base = store->iconImage(item, 64).convertToFormat(QImage::Format_ARGB32);
    if (base.isNull())
        return QImage();
    const double value = colour.valueF();
    // Qt reports a hue of -1 for greys, black and white, so tintImage() receives a negative hue
    // together with zero saturation for those.
    const double hue = colour.hsvHueF();
    const double saturation = colour.hsvSaturationF();
    base = tintImage(base, value, hue, saturation);
    const QImage overlay = store->iconImage(item + QStringLiteral("_overlay"), 64).convertToFormat(QImage::Format_ARGB32);
    // The overlay is drawn at the origin without scaling, so one of a different size would not
    // line up with the base and is left out.
    if (!overlay.isNull() && overlay.size() == base.size()) {
        QPainter painter(&base);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, tintImage(overlay, value, hue, saturation));
    }
    return base;
}

// Tints the pieces again on each repaint, so a new colour or newly loaded pictures need nothing
// more than update().
void Swatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(QColor(theme::palette::border), 1));
    painter.setBrush(QColor(0xF8, 0xFB, 0xFF));
    painter.drawRoundedRect(frame, 10, 10);

    const QColor colour = color.isValid() ? color : undyedLeatherColor();
    // The 16 is the 8-pixel margin on both sides and the 18 is three gaps of 6. At the dialog's
    // fixed width of 300 the frame is 298 wide, each cell is (298 - 34) / 4 = 66 and the icon size
    // is 60.
    const double cell = (frame.width() - 16 - 18) / 4;
    const int iconSize = qBound(40, int(cell) - 6, 64);
    static const char* const pieces[] = {"leather_helmet", "leather_chestplate", "leather_leggings", "leather_boots"};
    static const char* const captions[] = {"头盔", "胸甲", "护腿", "靴子"};
    const int top = int(frame.y());
    for (int i = 0; i < 4; ++i) {
        const double x = frame.x() + 8 + i * (cell + 6);
        const QImage piece = tintedPiece(QLatin1String(pieces[i]), colour);
        if (!piece.isNull()) {
            // Fast transformation picks the nearest pixel, which keeps the edges of pixel art hard
            // instead of blurring them.
            const QImage picture = piece.scaled(iconSize, iconSize, Qt::KeepAspectRatio, Qt::FastTransformation);
            painter.drawImage(QPoint(int((cell - picture.width()) * 0.5 + x), top + 10), picture);
        }
        painter.setPen(QColor(theme::palette::textMute));
        painter.setFont(theme::font(9, QFont::Normal));
        painter.drawText(QRectF(x, top + 13 + iconSize, cell, 14), Qt::AlignCenter, QString::fromUtf8(captions[i]));
    }
    if (!text.isEmpty()) {
        painter.setPen(QColor(0x5A, 0x67, 0x7D));
        painter.setFont(theme::font(11, QFont::Bold));
        // Sits below the captions only if the widget is tall enough. At the height of 116 set by
        // the dialog, the captions end at 88 and this line starts at 91.
        painter.drawText(QRectF(frame.x(), frame.y() + frame.height() - 24, frame.width(), 18), Qt::AlignCenter, text);
    }
}

} // namespace dyeview

namespace {

QString colourName(QRgb rgb)
{
    return QColor(rgb).name();
}

QLabel* sheetLabel(const QString& text, const QString& style, QWidget* parent)
{
    QLabel* label = plainLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

QString upperName(const QColor& colour)
{
    return colour.name().toUpper();
}

} // namespace

DyeDialog::DyeDialog(QWidget* parent) : ToolDialog(QStringLiteral("皮革染色计算器"), parent)
{
    AssetStore::instance()->load();
    resize(1100, 680);

    auto* layout = new QHBoxLayout(body());
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(18);
    layout->addLayout(buildDyeColumn(), 2);
    layout->addLayout(buildSwatchColumn(), 2);
    layout->addLayout(buildSearchColumn(), 4);

    // The armour pictures come from game data built on this machine, possibly only now.
    connect(GameData::instance(), &GameData::buildFinished, this, &DyeDialog::onGameDataBuilt);
    GameData::instance()->ensure();

    // Both calls use widgets made by the column builders, so they have to come after all three.
    // The search fills the list for the preset target colour, so results are there before the
    // first click.
    updateResult();
    findCombinations();
}

QLayout* DyeDialog::buildDyeColumn()
{
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(sheetLabel(QStringLiteral("点击染料加入序列（再点取消）"),
                                 QStringLiteral("color:%1;font-size:12px;").arg(colourName(theme::palette::textMute)),
                                 body()));
    auto* grid = new QGridLayout;
    grid->setSpacing(6);
    // Buttons are stored in table order and laid out four to a row: dye 5 lands in row 1, column
    // 1, counting from zero.
    for (int i = 0; i < dyeTable().size(); ++i) {
        QPushButton* button = makeDyeButton(i);
        m_dyeButtons.append(button);
        grid->addWidget(button, i / 4, i % 4);
    }
    column->addLayout(grid);
    column->addWidget(
        sheetLabel(QStringLiteral("染料序列"),
                   QStringLiteral("color:%1;font-size:11px;margin-top:6px;").arg(colourName(theme::palette::textMute)),
                   body()));
    m_resultLabel = sheetLabel(QStringLiteral("尚未选择染料"),
                               QStringLiteral("color:%1;font-size:12px;").arg(colourName(theme::palette::textDim)),
                               body());
    m_resultLabel->setWordWrap(true);
    m_resultLabel->setMinimumHeight(36);
    column->addWidget(m_resultLabel);
    column->addStretch(1);
    return column;
}

QPushButton* DyeDialog::makeDyeButton(int dyeIndex)
{
    const DyeInfo& dye = dyeTable().at(dyeIndex);
    auto* button = new QPushButton(body());
    button->setObjectName(QStringLiteral("dye%1").arg(dyeIndex));
    // Ties the button to its row in dyeTable(). toggleDye() and applyCombination() read it back to
    // find each button's place in the sequence.
    button->setProperty("dyeIndex", dyeIndex);
    button->setCheckable(true);
    button->setFixedSize(42, 42);
    button->setCursor(Qt::PointingHandCursor);
    // Push buttons inside a QDialog are auto-default by default, so pressing Enter in the target
    // field could otherwise click one of them.
    button->setAutoDefault(false);
    button->setToolTip(dye.name);
    // Beyond the dye's colour and borders: no padding (the application's would leave no room
    // for the position number) and a number readable on the dye.
    button->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:2px solid transparent;border-radius:8px;}"
                                         "QPushButton:hover{border-color:%2;}QPushButton:checked{border-color:%3;}"
                                         "QPushButton{padding:0px;color:%4;font-weight:700;}")
                              .arg(dye.color.name(), colourName(theme::palette::textMute), theme::accent().name(),
                                   textColourOn(dye.color)));
    // The toggled signal also fires when the checked state is set from code, not just on a click.
    // applyCombination() has to block signals for that reason.
    connect(button, &QPushButton::toggled, this,
            [this, dyeIndex, button](bool checked) { toggleDye(dyeIndex, button, checked); });
    return button;
}

QLayout* DyeDialog::buildSwatchColumn()
{
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(styledLabel(QStringLiteral("染色结果"), 13, QFont::Bold, colourName(theme::palette::text), body()));
    column->addWidget(new GameDataPanel(body()));
    m_swatch = new dyeview::Swatch(body());
    m_swatch->setObjectName(QStringLiteral("dyeSwatch"));
    m_swatch->setFixedSize(300, 116);
    m_swatch->color = undyedLeatherColor();
    m_swatch->text = upperName(undyedLeatherColor());
    column->addWidget(m_swatch, 0, Qt::AlignHCenter);
    QLabel* note = sheetLabel(QStringLiteral("公式按 Minecraft Wiki：先求各染料 RGB 平均值，再乘「平均最大分量 ÷ "
                                             "平均值最大分量」。\n结果不会比输入更深，也不会超过 255。"),
                              QStringLiteral("color:%1;font-size:11px;line-height:150%;")
                                  .arg(colourName(theme::palette::textMute)),
                              body());
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);
    return column;
}

QLayout* DyeDialog::buildSearchColumn()
{
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(
        styledLabel(QStringLiteral("目标颜色 → 找染料组合"), 13, QFont::Bold, colourName(theme::palette::text), body()));

    auto* targetRow = new QHBoxLayout;
    m_targetEdit = new QLineEdit(QStringLiteral("#F9FFFE"), body());
    m_targetEdit->setObjectName(QStringLiteral("dyeTarget"));
    m_targetEdit->setPlaceholderText(QStringLiteral("#RRGGBB"));
    targetRow->addWidget(m_targetEdit, 1);
    auto* pick = new QPushButton(QStringLiteral("取色"), body());
    pick->setFixedWidth(56);
    pick->setAutoDefault(false);
    pick->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:1px solid %2;border-radius:6px;padding:0px;"
                                       "font-size:12px;color:%3;}QPushButton:hover{border-color:%4;color:#FFFFFF;}")
                            .arg(QStringLiteral("#EAF0FB"), colourName(theme::palette::border),
                                 colourName(theme::palette::textDim), colourName(theme::palette::borderHi)));
    connect(pick, &QPushButton::clicked, this, &DyeDialog::pickTarget);
    targetRow->addWidget(pick);
    column->addLayout(targetRow);

    auto* search = new QPushButton(QStringLiteral("计算最接近的组合"), body());
    search->setObjectName(QStringLiteral("dyeSearch"));
    search->setMinimumHeight(34);
    search->setCursor(Qt::PointingHandCursor);
    search->setAutoDefault(false);
    search->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:#FFFFFF;border:none;border-radius:8px;"
                                         "font-weight:600;}QPushButton:hover{background:%2;}")
                              .arg(theme::accent().name(), theme::accent().lighter(115).name()));
    connect(search, &QPushButton::clicked, this, &DyeDialog::findCombinations);
    column->addWidget(search);

    m_results = new QWidget(body());
    m_results->setObjectName(QStringLiteral("dyeResults"));
    m_resultsLayout = new QVBoxLayout(m_results);
    m_resultsLayout->setContentsMargins(0, 0, 0, 0);
    m_resultsLayout->setSpacing(6);
    column->addWidget(m_results, 1);
    QLabel* note = sheetLabel(QStringLiteral("最多枚举 3 种染料的全部组合（共 696 种），按近似色差排序。"),
                              QStringLiteral("color:%1;font-size:11px;").arg(colourName(theme::palette::textMute)),
                              body());
    note->setWordWrap(true);
    column->addWidget(note);
    return column;
}

// Returned as a plain QWidget because Swatch is defined only in this source file; the colour and
// text accessors below are defined here for the same reason.
QWidget* DyeDialog::swatch() const
{
    return m_swatch;
}

QColor DyeDialog::swatchColor() const
{
    return m_swatch->color;
}

QString DyeDialog::swatchText() const
{
    return m_swatch->text;
}

// Translates the names in the sequence back to table indices, because mixDyeColors() works on
// indices. A name that is not in the table is left out of both the mix and the listed sequence.
void DyeDialog::updateResult()
{
    QVector<int> dyes;
    QStringList names;
    for (const QString& name : m_sequence) {
        for (int i = 0; i < dyeTable().size(); ++i) {
            if (dyeTable().at(i).name == name) {
                dyes.append(i);
                names.append(name);
                break;
            }
        }
    }
    const QColor colour = mixDyeColors(dyes);
    m_swatch->color = colour;
    m_swatch->text = upperName(colour);
    // The swatch is refreshed before the early return below, so removing the last dye also takes
    // the old mix off it.
    m_swatch->update();
    if (m_sequence.isEmpty()) {
        m_resultLabel->setText(QStringLiteral("尚未选择染料"));
        return;
    }
    m_resultLabel->setText(QStringLiteral("序列：%1\n结果：RGB(%2, %3, %4)")
                               .arg(names.join(QStringLiteral(" → ")))
                               .arg(colour.red())
                               .arg(colour.green())
                               .arg(colour.blue()));
}

// Keeps the sequence in click order. A dye occurs at most once, because its button must be
// released before it can be checked again.
void DyeDialog::toggleDye(int dyeIndex, QPushButton* button, bool checked)
{
    const QString name = dyeTable().at(dyeIndex).name;
    if (checked) {
        m_sequence.append(name);
        // Re-applying its own sheet repaints the button in its new state.
        button->setStyleSheet(button->styleSheet());
    } else {
        m_sequence.removeAll(name);
    }
    // All buttons are renumbered, since removing a dye shifts those after it: with three dyes
    // chosen, releasing the second turns the third one's label from 3 to 2.
    for (QPushButton* each : m_dyeButtons) {
        const int position = m_sequence.indexOf(dyeTable().at(each->property("dyeIndex").toInt()).name);
        each->setText(position < 0 ? QString() : QString::number(position + 1));
    }
    updateResult();
}

// Replaces the whole result list with up to six rows, kept in the order the search returned them.
// It changes neither the sequence nor the swatch.
void DyeDialog::findCombinations()
{
    const QVector<DyeCombination> ranked = closestDyeCombinations(dyeSearchTarget(m_targetEdit->text()));
    // takeAt() hands over the layout item but does not delete the widget, which stays a child of
    // m_results. Both must be released, and the widget pointer has to be read before the item is
    // deleted. The old rows themselves go once control returns to the event loop.
    while (QLayoutItem* item = m_resultsLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (int i = 0; i < ranked.size() && i < 6; ++i)
        m_resultsLayout->addWidget(makeResultRow(ranked.at(i).dyes, ranked.at(i).color, ranked.at(i).distance));
}

QWidget* DyeDialog::makeResultRow(const QVector<int>& dyes, const QColor& colour, double distance)
{
    auto* row = new QFrame(m_results);
    // Scoped to the row, so that its label (a QFrame too) draws no border of its own.
    row->setObjectName(QStringLiteral("dyeRow"));
    row->setStyleSheet(QStringLiteral("QFrame#dyeRow{background:%1;border:1px solid %2;border-radius:8px;}")
                           .arg(QStringLiteral("#F8FBFF"), colourName(theme::palette::border)));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(8);

    auto* chip = new QFrame(row);
    chip->setFixedSize(30, 30);
    // This sheet has no selector, which is fine for a chip without children; the row's own sheet
    // needs one because it holds other widgets.
    chip->setStyleSheet(QStringLiteral("background:%1;border-radius:7px;border:1px solid %2;")
                            .arg(colour.name(), colour.darker(140).name()));
    layout->addWidget(chip);

    QStringList names;
    for (int dye : dyes)
        names.append(dyeTable().at(dye).name);
    QLabel* label = sheetLabel(QStringLiteral("%1\nΔE≈%2").arg(names.join(QStringLiteral(" + "))).arg(distance, 0, 'f', 2),
                               QStringLiteral("color:%1;font-size:11.5px;background:transparent;")
                                   .arg(colourName(theme::palette::text)),
                               row);
    layout->addWidget(label, 1);

    auto* apply = new QPushButton(QStringLiteral("应用"), row);
    apply->setFixedSize(50, 26);
    apply->setCursor(Qt::PointingHandCursor);
    apply->setAutoDefault(false);
    apply->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:1px solid %1;border-radius:6px;"
                                        "padding:0px;font-size:11px;}QPushButton:hover{background:%2;}")
                             .arg(colourName(theme::palette::border), QStringLiteral("#E3ECFD")));
    // The dye list is captured by value, because the search results it comes from are gone once
    // findCombinations() returns, long before the button is clicked.
    connect(apply, &QPushButton::clicked, this, [this, dyes] { applyCombination(dyes); });
    layout->addWidget(apply);
    return row;
}

// Replaces the current sequence instead of adding to it, then brings the buttons in line and
// computes the result once. For dyes {3, 7}, button 3 is checked and shows 1, button 7 is checked
// and shows 2, and the others are cleared.
void DyeDialog::applyCombination(const QVector<int>& dyes)
{
    m_sequence.clear();
    for (int dye : dyes)
        m_sequence.append(dyeTable().at(dye).name);
    for (QPushButton* button : m_dyeButtons) {
        const int position = dyes.indexOf(button->property("dyeIndex").toInt());
        // Without the block, setChecked() would run toggleDye() for each changed button. That
        // would append names already in the sequence, remove others and recompute the result every
        // time. The earlier blocking state is put back afterwards instead of being forced off.
        const bool wasBlocked = button->blockSignals(true);
        button->setChecked(position >= 0);
        button->setText(position < 0 ? QString() : QString::number(position + 1));
        button->blockSignals(wasBlocked);
    }
    updateResult();
}

void DyeDialog::pickTarget()
{
    const QColor picked =
        QColorDialog::getColor(QColor(m_targetEdit->text().trimmed()), this, QStringLiteral("选择目标颜色"));
    // Cancelling the colour dialog returns an invalid colour; the target text and the listed
    // results then stay as they were.
    if (!picked.isValid())
        return;
    m_targetEdit->setText(upperName(picked));
    // Changing the text does not start a search by itself, since only the search button is
    // connected to one.
    findCombinations();
}

// Reloads the store first, so that the repaint can pick up the new pictures. The mixed colour does
// not depend on them and is not recomputed. After a failed build the swatch stays as it is.
void DyeDialog::onGameDataBuilt(bool ok)
{
    if (!ok)
        return;
    AssetStore::instance()->load();
    m_swatch->update();
}
