/*
 * Builds a two-column dialog in which a line edit holds text with "§" codes and a browser shows it
 * rendered. The line edit is the single source: typing and the code buttons both change it, its
 * textChanged signal runs formatCodesToHtml(), and that hands the text to
 * formatCodes::toHtmlPage(). The copy button reads the same line edit, so it gives the codes and
 * not the HTML. The input column has to be built before the signal is connected and the first
 * preview drawn.
 */
#include "gamedata/FormatCodeDialog.h"

#include "gamedata/FormatCodes.h"
#include "kit/TextStyle.h"
#include "kit/Theme.h"
#include "kit/Toast.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <functional>

namespace {

// Two-byte UTF-8 in the source, but one QChar here, which is what the parser in formatCodes
// compares with.
const QString sectionSign = QStringLiteral("§");

QLabel* captionLabel(const QString& text, const QString& extraStyle = QString())
{
    // The label starts without a parent. The column's layout adopts it in addWidget(), so the
    // caller has to add it to a layout.
    auto* label = new QLabel(text);
    label->setStyleSheet(
        QStringLiteral("color:%1;font-size:12px;%2").arg(QColor(theme::palette::textMute).name(), extraStyle));
    return label;
}

QLabel* headingLabel(const QString& text, QWidget* parent)
{
    return styledLabel(text, 12, QFont::Bold, QColor(theme::palette::text).name(), parent);
}

// A colour button shows its own colour, with dark text on the light ones.
QString colourButtonStyle(const QString& colourName)
{
    // The border is the button's own colour darkened by a factor of 1.3: white gets a light grey
    // edge near #C4C4C4, while black stays black.
    const QColor colour(colourName);
    return QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:6px;font-size:11px;"
                          "text-align:left;padding-left:8px;}")
        .arg(colourName, textColourOn(colour), colour.darker(130).name());
}

QString styleButtonStyle()
{
    // The style codes have no colour of their own, so their buttons share one look.
    return QStringLiteral("QPushButton{background:%1;border:1px solid %2;border-radius:6px;font-size:11px;color:%3;}")
        .arg(QStringLiteral("#EAF0FB"), QColor(theme::palette::border).name(), QColor(theme::palette::text).name());
}

// Two buttons a row, one per code, each inserting its code when clicked.
QGridLayout* codeGrid(const QVector<formatCodes::Code>& codes,
                      const std::function<QString(const formatCodes::Code&)>& style,
                      const std::function<void(QChar)>& insert)
{
    // The grid and its buttons have no parent yet. They get one when the caller passes the grid to
    // addLayout() on a layout that is already set on a widget.
    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    for (int i = 0; i < codes.size(); ++i) {
        const formatCodes::Code& code = codes.at(i);
        auto* button =
            new QPushButton(sectionSign + QLatin1Char(code.code) + QLatin1Char(' ') + QString::fromUtf8(code.name));
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedHeight(28);
        // In a QDialog an auto-default button can be clicked by Enter in the line edit, which
        // would insert a code while the user types.
        button->setAutoDefault(false);
        button->setStyleSheet(style(code));
        // Copied out of the table entry, so the click handler holds the character itself. The
        // handler also keeps its own copy of insert, because the reference parameter is gone once
        // the grid is built.
        const QChar character = QLatin1Char(code.code);
        QObject::connect(button, &QPushButton::clicked, button, [insert, character] { insert(character); });
        // Fills row by row: button 5 goes to row 2, column 1, and the 16 colours take eight rows.
        grid->addWidget(button, i / 2, i % 2);
    }
    return grid;
}

} // namespace

FormatCodeDialog::FormatCodeDialog(QWidget* parent) : ToolDialog(QStringLiteral("格式化代码预览"), parent)
{
    auto* layout = new QHBoxLayout(body());
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(16);
    // The stretch factors split the width 3 to 2 in favour of the input and preview. This call
    // also sets m_input and m_preview, which the lines below use.
    layout->addWidget(buildInputColumn(), 3);
    layout->addWidget(buildCodeColumn(), 2);

    // Connected only after the columns exist: the sample text is set before m_preview is created,
    // so an earlier connection would run the slot with a null preview. The sample therefore needs
    // the explicit call that follows.
    connect(m_input, &QLineEdit::textChanged, this, &FormatCodeDialog::formatCodesToHtml);
    formatCodesToHtml();
}

QWidget* FormatCodeDialog::buildInputColumn()
{
    auto* column = new QWidget(body());
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    layout->addWidget(captionLabel(QStringLiteral("输入文本（用 § 加颜色 / 格式代码）")));
    m_input = new QLineEdit(column);
    m_input->setPlaceholderText(QStringLiteral("例如：§6金色 §l粗体 §r普通 §c红色"));
    m_input->setText(
        QStringLiteral("§6Varn Launcher §r— §a绿色 §l粗体§r / §o斜体§r / §n下划线§r / §m删除线§r / §k乱码§r"));
    // The sample reads from its start, not scrolled to its end.
    m_input->setCursorPosition(0);
    m_input->setMinimumHeight(34);
    m_input->setStyleSheet(QStringLiteral("QLineEdit{background:%1;color:%2;border:1px solid %3;border-radius:8px;"
                                          "padding:0 10px;font-size:12px;}QLineEdit:focus{border-color:%4;}")
                               .arg(QStringLiteral("#FFFFFF"), QColor(theme::palette::text).name(),
                                    QColor(theme::palette::border).name(), theme::accent().name()));
    layout->addWidget(m_input);

    layout->addWidget(captionLabel(QStringLiteral("预览"), QStringLiteral("margin-top:4px;")));
    m_preview = new QTextBrowser(column);
    m_preview->setOpenExternalLinks(false);
    QPalette palette = m_preview->palette();
    // All three groups get the same colours, so the page stays dark when the window loses focus or
    // is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, QColor(0x14, 0x14, 0x14));
        palette.setColor(group, QPalette::Text, QColor(0xF2, 0xF2, 0xF2));
    }
    m_preview->setPalette(palette);
    // Font size and text colour here are the defaults for the page. The spans from formatCodes set
    // their own colour on top of them.
    m_preview->setStyleSheet(
        QStringLiteral("QTextBrowser{background:#141414;border:1px solid #3A3A3A;border-radius:10px;"
                       "padding:12px;color:#F2F2F2;font-size:17px;}"));
    layout->addWidget(m_preview, 1);

    auto* note = new QLabel(
        QStringLiteral("颜色码会同时清除粗体/斜体等格式；§k 在预览里用随机字符模拟游戏内的乱码效果。"), column);
    note->setWordWrap(true);
    note->setMinimumHeight(32);
    note->setStyleSheet(QStringLiteral("color:%1;font-size:11px;").arg(QColor(theme::palette::textMute).name()));
    layout->addWidget(note);
    return column;
}

QWidget* FormatCodeDialog::buildCodeColumn()
{
    auto* column = new QWidget(body());
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Both grids share this handler. It captures the dialog, which outlives the buttons in its
    // columns.
    const auto insert = [this](QChar code) { insertCode(code); };

    layout->addWidget(headingLabel(QStringLiteral("颜色"), column));
    // Only colour codes go through this style function: the style codes have a null colour, which
    // would give an empty name in the style sheet.
    layout->addLayout(codeGrid(
        formatCodes::colourCodes(),
        [](const formatCodes::Code& code) { return colourButtonStyle(QString::fromLatin1(code.colour)); }, insert));
    layout->addWidget(headingLabel(QStringLiteral("格式"), column));
    layout->addLayout(codeGrid(
        formatCodes::styleCodes(), [](const formatCodes::Code&) { return styleButtonStyle(); }, insert));

    auto* copy = new QPushButton(QStringLiteral("复制原文"), column);
    copy->setMinimumHeight(34);
    copy->setCursor(Qt::PointingHandCursor);
    copy->setAutoDefault(false);
    copy->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:#FFFFFF;border:none;border-radius:8px;font-weight:600;}"
                       "QPushButton:hover{background:%2;}")
            .arg(theme::accent().name(), theme::accent().lighter(115).name()));
    connect(copy, &QPushButton::clicked, this, &FormatCodeDialog::copySource);
    layout->addWidget(copy);
    layout->addStretch(1);
    return column;
}

void FormatCodeDialog::insertCode(QChar code)
{
    // The insertion emits textChanged when it changes the text, so the preview follows without a
    // call here. Clicking "6" puts "§6" at the cursor.
    m_input->insert(sectionSign + code);
    // The click may have moved the focus to the button. Giving it back lets the user type on right
    // after the code.
    m_input->setFocus();
}

void FormatCodeDialog::copySource()
{
    QGuiApplication::clipboard()->setText(m_input->text());
    showToast(this, QStringLiteral("已复制到剪贴板"), ToastSuccess, 2800);
}

void FormatCodeDialog::formatCodesToHtml()
{
    // Kept next to the preview, so renderedText() gives the source of what is shown and not the
    // browser's own plain text. The whole page is rendered again on each change, starting from a
    // fresh state.
    m_renderedText = m_input->text();
    m_preview->setHtml(formatCodes::toHtmlPage(m_renderedText));
}
