#include "kit/Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTextLayout>

namespace theme {

namespace {

// Hover, press, focus and selection changes are painted by the kit's faders,
// never switched here: a style-sheet change is instant and would jump under them.
// Disabled inputs are muted like disabled buttons, so a box that cannot be used says so.
// %1 family, %2 accent, %3 accent darker 150, %4 accent lighter 115,
// %5 primary text, %6 accent tint 14 %, %7 accent darker 165.
const char styleTemplate[] =
    "\n"
    "*{outline:none;}\n"
    "QWidget{color:%5;font-family:\"%1\";font-size:14px;}\n"
    "QWidget#root,QWidget#card,QWidget#page{background:transparent;}\n"
    "QFrame#card{background:#FFFFFF;border:1px solid #E4EBF8;border-radius:20px;}\n"
    "QFrame#subcard{background:#EAF0FB;border:1px solid #EAF0FB;border-radius:16px;}\n"
    "QFrame#subcard:hover{background:#E3ECFA;border-color:#E3ECFA;}\n"
    "QFrame#navRail{background:#FFFFFF;border:1px solid #E4EBF8;border-radius:20px;}\n"
    "QLabel#h1{font-size:30px;font-weight:700;color:#16202E;}\n"
    "QLabel#h2{font-size:17px;font-weight:700;color:#16202E;}\n"
    "QLabel#muted{color:#47546B;font-size:13px;}\n"
    "QLabel#tiny{color:#77849B;font-size:12px;}\n"
    "QLabel#value{font-size:24px;font-weight:700;color:#16202E;}\n"
    "QPushButton{background:#FFFFFF;border:1px solid #D7E1F1;border-radius:12px;padding:7px 18px;"
    "color:#16202E;font-size:14px;}\n"
    "QPushButton:hover{border-color:#C4D2E8;}\n"
    "QPushButton:pressed{border-color:#B4C4DE;}\n"
    "QPushButton:disabled{background:#F4F7FD;color:#97A3B8;border-color:#E7EDF8;}\n"
    "QPushButton[kind=\"primary\"]{background:%2;border:1px solid %2;border-radius:12px;color:#FFFFFF;"
    "font-weight:700;}\n"
    "QPushButton[kind=\"primary\"]:hover{border-color:%4;}\n"
    "QPushButton[kind=\"primary\"]:pressed{border-color:%3;}\n"
    "QPushButton[kind=\"primary\"]:disabled{background:#C9CFD9;border-color:#C9CFD9;color:#FFFFFF;}\n"
    "QPushButton[kind=\"ghost\"]{background:transparent;border:1px solid #D7E1F1;border-radius:12px;color:%5;}\n"
    "QPushButton[kind=\"ghost\"]:hover{border-color:#C4D2E8;color:#16202E;}\n"
    "QPushButton[kind=\"ghost\"]:pressed{border-color:#B4C4DE;}\n"
    "QPushButton[kind=\"tabon\"]{background:#E2EAFB;border:1px solid #E2EAFB;border-radius:12px;color:%3;"
    "font-weight:700;}\n"
    "QPushButton[kind=\"seg\"]{background:transparent;border:none;border-radius:11px;padding:6px 16px;"
    "color:#4C5A73;font-size:13px;}\n"
    "QPushButton[kind=\"seg\"]:hover{color:#16202E;background:#EAF0FB;}\n"
    "QPushButton[kind=\"segOn\"]{background:%6;border:1px solid %6;border-radius:11px;padding:6px 16px;"
    "color:%7;font-size:13px;font-weight:700;}\n"
    "QPushButton[kind=\"danger\"]{background:#C5372C;border:1px solid #C5372C;border-radius:12px;"
    "color:#FFFFFF;font-weight:700;}\n"
    "QPushButton[kind=\"danger\"]:hover{background:#D2453A;border-color:#D2453A;}\n"
    "QPushButton[kind=\"win\"]{background:transparent;border:none;border-radius:8px;color:#54617A;"
    "padding:0px;font-size:15px;}\n"
    "QPushButton[kind=\"win\"]:hover{color:#16202E;}\n"
    "QPushButton#rowDel{background:transparent;border:1px solid #DDE5F3;border-radius:14px;color:#77849B;"
    "font-size:12px;padding:0px;}\n"
    "QPushButton#rowDel:hover{border-color:#EBC6C1;color:#C5372C;}\n"
    "QPushButton#rowDel:pressed{background:#F7E1DE;}\n"
    "QLineEdit,QPlainTextEdit,QTextEdit,QTextBrowser{background:#EAF0FB;border:1px solid #EAF0FB;"
    "border-radius:12px;padding:8px 12px;color:#15202F;selection-background-color:%2;"
    "selection-color:#FFFFFF;}\n"
    "QLineEdit::placeholder{color:#98A5BA;}\n"
    "QSpinBox{background:#EAF0FB;border:1px solid #EAF0FB;border-radius:12px;padding:6px 10px;"
    "color:#15202F;selection-background-color:%2;selection-color:#FFFFFF;}\n"
    "QSpinBox::up-button,QSpinBox::down-button{width:0px;border:none;background:transparent;}\n"
    "QSpinBox::up-arrow,QSpinBox::down-arrow{image:none;width:0;height:0;}\n"
    "QComboBox{background:#EAF0FB;border:1px solid #EAF0FB;border-radius:12px;padding:7px 12px;"
    "min-height:20px;color:#15202F;}\n"
    "QLineEdit:disabled,QPlainTextEdit:disabled,QTextEdit:disabled,QSpinBox:disabled,QComboBox:disabled{"
    "background:#F4F7FD;border-color:#E7EDF8;color:#97A3B8;}\n"
    "QComboBox::drop-down{border:none;width:22px;}\n"
    "QComboBox::down-arrow{image:none;width:0;height:0;}\n"
    "QComboBox QAbstractItemView{background:#FFFFFF;border:1px solid #DCE5F4;border-radius:12px;padding:6px;"
    "outline:none;selection-background-color:#EAF0FB;selection-color:#16202E;}\n"
    "QComboBox QAbstractItemView::item{min-height:30px;padding:2px 10px;border-radius:8px;}\n"
    "QScrollArea{background:transparent;border:none;}\n"
    "QScrollArea > QWidget > QWidget{background:transparent;}\n"
    "QScrollBar:vertical{background:transparent;width:10px;margin:2px 2px 2px 0;}\n"
    "QScrollBar::handle:vertical{background:#B1C0D8;min-height:36px;border-radius:3px;}\n"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}\n"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}\n"
    "QScrollBar:horizontal{background:transparent;height:10px;}\n"
    "QScrollBar::handle:horizontal{background:#B1C0D8;min-width:36px;border-radius:3px;}\n"
    "QScrollBar::add-line:horizontal,QScrollBar::sub-line:horizontal{width:0;}\n"
    "QProgressBar{background:#DDE5F3;border:none;border-radius:4px;color:transparent;max-height:8px;"
    "min-height:8px;}\n"
    "QProgressBar::chunk{background:%2;border-radius:4px;}\n"
    "QSlider::groove:horizontal{height:4px;background:#DCE5F4;border:none;border-radius:2px;}\n"
    "QSlider::sub-page:horizontal{background:%2;border-radius:2px;}\n"
    "QSlider::handle:horizontal{width:18px;height:18px;margin:-7px 0;border-radius:9px;background:#FFFFFF;"
    "border:2px solid %2;}\n"
    "QSlider::handle:horizontal:hover{border-color:%4;}\n"
    "QSlider::handle:horizontal:pressed{background:#F0F5FD;}\n"
    "QListWidget,QTableWidget{background:transparent;border:none;outline:none;gridline-color:#E9EFFA;}\n"
    "QListWidget::item,QTableWidget::item{border:none;padding:4px;}\n"
    "QListWidget::item:selected,QTableWidget::item:selected{background:transparent;color:#16202E;}\n"
    "QHeaderView::section{background:transparent;border:none;border-bottom:1px solid #E4EBF8;"
    "padding:7px 6px;color:#4C5A73;font-weight:700;}\n"
    "QTableWidget::item{border-bottom:1px solid #EDF2FA;}\n"
    "QToolTip{background:#232A36;color:#F5F7FB;border:none;padding:6px 10px;border-radius:8px;}\n"
    "QSizeGrip{background:transparent;width:14px;height:14px;}\n";

QString cachedUiFamily;

// Share p of the colour blended over white, each channel rounded.
QColor tintOf(const QColor& colour, double p)
{
    const auto channel = [p](int c) { return int(c * p + 255.0 * (1.0 - p) + 0.5); };
    return QColor(channel(colour.red()), channel(colour.green()), channel(colour.blue()));
}

} // namespace

QString firstInstalled(const QStringList& installed, const QStringList& candidates, const QString& fallback)
{
    for (const QString& family : candidates) {
        if (installed.contains(family, Qt::CaseSensitive))
            return family;
    }
    return fallback;
}

QString uiFamily()
{
    if (cachedUiFamily.isEmpty()) {
        cachedUiFamily = firstInstalled(QFontDatabase().families(),
                                        {QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"),
                                         QStringLiteral("PingFang SC"), QStringLiteral("Noto Sans CJK SC"),
                                         QStringLiteral("Source Han Sans SC"), QStringLiteral("Noto Sans"),
                                         QStringLiteral("DejaVu Sans")},
                                        QStringLiteral("sans-serif"));
    }
    return cachedUiFamily;
}

QString monoFamily()
{
    return firstInstalled(QFontDatabase().families(),
                          {QStringLiteral("JetBrains Mono"), QStringLiteral("Cascadia Mono"), QStringLiteral("Consolas"),
                           QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono")},
                          QStringLiteral("monospace"));
}

QFont font(int pointSize, int weight)
{
    QFont f(uiFamily(), pointSize);
    f.setWeight(weight);
    f.setHintingPreference(QFont::PreferVerticalHinting);
    return f;
}

QColor& accentRef()
{
    static QColor colour{defaultAccent};
    return colour;
}

QColor accent()
{
    return accentRef();
}

QColor accentTint(double p)
{
    return tintOf(accent(), p);
}

void setAccent(const QColor& colour)
{
    accentRef() = colour;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        apply();
}

namespace {

// Qt 5 ignores "::placeholder" in a style sheet, and a sheet's "color" on a text field
// becomes its hint colour too, so an empty field looks filled in. Whenever a sheet has set
// a field's palette, this filter gives the hint its colour back.
class PlaceholderColour : public QObject
{
public:
    explicit PlaceholderColour(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::Polish) &&
            (qobject_cast<QLineEdit*>(watched) || qobject_cast<QPlainTextEdit*>(watched) ||
             qobject_cast<QTextEdit*>(watched))) {
            auto* field = static_cast<QWidget*>(watched);
            const QColor hint(palette::placeholder);
            QPalette colours = field->palette();
            bool changed = false;
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                if (colours.color(group, QPalette::PlaceholderText) != hint) {
                    colours.setColor(group, QPalette::PlaceholderText, hint);
                    changed = true;
                }
            }
            if (changed) // the palette change this causes finds the colour in place
                field->setPalette(colours);
        }
        return false;
    }
};

} // namespace

void apply()
{
    static QPointer<PlaceholderColour> filter;
    if (!filter) {
        filter = new PlaceholderColour(qApp);
        qApp->installEventFilter(filter);
    }
    qApp->setStyleSheet(styleSheet());
}

QString styleSheet()
{
    return styleSheetFor(uiFamily(), accent());
}

QString styleSheetFor(const QString& family, const QColor& accent)
{
    // One multi-argument pass: a '%' inside a value is never substituted again.
    return QString::fromLatin1(styleTemplate)
        .arg(family, accent.name(), accent.darker(150).name(), accent.lighter(115).name(),
             QColor(palette::text).name(), tintOf(accent, 0.14).name(), accent.darker(165).name());
}

QString mapTextColor(const QString& colour)
{
    static const QHash<QString, QString> mapping = [] {
        QHash<QString, QString> m;
        const QString primary = QColor(palette::text).name();
        const QString dim = QColor(palette::textDim).name();
        const QString mute = QColor(palette::textMute).name();
        for (const char* c : {"#FFFFFF", "#E8E8E8", "#D6D6D6", "#F2F2F2", "#E4E6E7", "#C6CACB", "#E7EAEA", "#BEC3C4",
                              "#C4C4C4", "#D8DCDD"})
            m.insert(QLatin1String(c), primary);
        for (const char* c : {"#B9B9B9", "#9A9A9A", "#C8CBCD", "#7FB84C", "#C9CFD0", "#EED9D6"})
            m.insert(QLatin1String(c), dim);
        for (const char* c :
             {"#8A8A8A", "#767676", "#7E7E7E", "#7C7C7C", "#7A7A7A", "#6E6E6E", "#6E7375", "#7E8385", "#8D9294"})
            m.insert(QLatin1String(c), mute);
        return m;
    }();
    return mapping.value(colour, colour);
}

QString elideLines(const QString& text, const QFont& font, double width, int maxLines)
{
    if (maxLines < 0)
        return text;

    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    while (layout.lineCount() < maxLines + 1) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();

    const int created = layout.lineCount();
    if (created == 0)
        return text;
    const int kept = qMin(created, maxLines);
    QStringList lines;
    for (int i = 0; i < kept; ++i) {
        const QTextLine line = layout.lineAt(i);
        if (i == kept - 1 && created > kept) {
            const QFontMetrics metrics(font);
            lines << metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, int(width));
        } else {
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace theme
