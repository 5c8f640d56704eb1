/*
 * Shows the progress of one launch as a panel that fades over its parent. begin resets all of it,
 * then setStage, setJava and setBytes update the rows until fadeOut, showCancelling or showFailure
 * changes the course. m_failed makes the later progress calls do nothing until the next begin, and
 * m_fadingOut tells the end of a fade-out from that of a fade-in. One timer animates the dots
 * behind m_stage, one animation drives the opacity.
 */
#include "launch/LaunchOverlay.h"

#include "launch/LaunchTexts.h"
#include "kit/SmoothBar.h"
#include "kit/Spinner.h"
#include "kit/TextStyle.h"
#include "kit/Theme.h"
#include "kit/VokButton.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {

const int kColumnWidth = 470;
const int kFadeMs = 200;
const char* const kInk = "#1B2635";
const char* const kKeyInk = "#5A677D";
const char* const kAmber = "#B06000";
// The step colour is the fixed accent, not the user's: the overlay keeps one look.
const char* const kStepAccent = "#1D5BD6";
// Also serves as a marker: showFailure compares the row's text with it to see whether setJava was
// ever called for this launch.
const QString kChoosingJava = QStringLiteral("正在选择 Java 运行时…");

// Puts widget in the middle of a row between two stretches.
void addCentred(QVBoxLayout* column, QWidget* widget)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(widget);
    row->addStretch();
    column->addLayout(row);
}

} // namespace

LaunchOverlay::LaunchOverlay(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills the whole rectangle itself, so neither a style sheet nor the palette has to
    // paint a background.
    setAttribute(Qt::WA_StyledBackground, false);
    setAutoFillBackground(false);
    // Needed for Escape: keyPressEvent gets keys only while the overlay has the focus, which begin
    // requests.
    setFocusPolicy(Qt::StrongFocus);
    buildUi();

    // The effect covers the overlay with all its children, so a single value fades the whole
    // panel. It starts at 0 because the first begin fades in from the current opacity.
    m_opacityEffect = new QGraphicsOpacityEffect(this);
    m_opacityEffect->setOpacity(0.0);
    setGraphicsEffect(m_opacityEffect);
    m_opacityAnim = new QPropertyAnimation(m_opacityEffect, "opacity", this);
    m_opacityAnim->setDuration(kFadeMs);
    m_opacityAnim->setEasingCurve(QEasingCurve::OutCubic);
    // Fires at the end of fades in both directions; onFadeEnded sorts them out.
    connect(m_opacityAnim, &QPropertyAnimation::finished, this, &LaunchOverlay::onFadeEnded);

    m_dotsTimer.setInterval(360);
    connect(&m_dotsTimer, &QTimer::timeout, this, &LaunchOverlay::advanceDots);
    hide();
}

// The widgets, the effect and the animation are children of the overlay, so Qt deletes them with
// it.
LaunchOverlay::~LaunchOverlay() = default;

// Called once from the constructor. It creates every label and button the other methods use
// without a null check, so it has to run before any of them.
void LaunchOverlay::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 24, 24, 24);
    root->setSpacing(0);
    root->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addStretch();
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    middle->addLayout(column);
    middle->addStretch();
    root->addLayout(middle);
    root->addStretch();

    m_spinner = new Spinner(46, this);
    addCentred(column, m_spinner);

    column->addSpacing(18);
    m_titleLabel = styledLabel(QStringLiteral("正在启动游戏"), 25, QFont::Bold, kInk, this);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(m_titleLabel);
    m_subtitleLabel = styledLabel(QStringLiteral("Minecraft"), 13, QFont::Normal, QStringLiteral("#80868B"), this);
    m_subtitleLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(m_subtitleLabel);

    column->addSpacing(26);
    // Must exist before the buildRow calls below, which make their rows children of it.
    m_rowsBox = new QWidget(this);
    m_rowsBox->setFixedWidth(kColumnWidth);
    auto* rows = new QVBoxLayout(m_rowsBox);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(9);
    rows->addWidget(buildRow(QStringLiteral("启动方式"), &m_modeValue));
    rows->addWidget(buildRow(QStringLiteral("运行环境"), &m_runtimeValue));
    rows->addWidget(buildRow(QStringLiteral("正在进行"), &m_stepValue));
    addCentred(column, m_rowsBox);

    column->addSpacing(18);
    m_progressBox = new QWidget(this);
    m_progressBox->setFixedWidth(kColumnWidth);
    auto* progress = new QVBoxLayout(m_progressBox);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(7);
    m_progressBar = new SmoothBar(m_progressBox);
    m_progressBar->setFixedHeight(12);
    // A range of 1000 moves the bar in finer steps than whole percents; it matches what
    // launchtext::repairPermille returns.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setValueNow(0);
    m_progressBar->setTextVisible(false);
    progress->addWidget(m_progressBar);
    m_progressLabel = styledLabel(QStringLiteral("准备检查游戏文件…"), 11, QFont::Normal, kKeyInk, m_progressBox);
    m_progressLabel->setAlignment(Qt::AlignCenter);
    progress->addWidget(m_progressLabel);
    // Stays hidden until setBytes reports the first progress, so a launch that never reports any
    // shows no empty bar.
    m_progressBox->hide();
    addCentred(column, m_progressBox);

    column->addSpacing(22);
    m_failureLabel = styledLabel(QString(), 12, QFont::Normal, kAmber, this);
    m_failureLabel->setAlignment(Qt::AlignCenter);
    m_failureLabel->setWordWrap(true);
    m_failureLabel->setFixedWidth(kColumnWidth);
    m_failureLabel->hide();
    addCentred(column, m_failureLabel);

    column->addSpacing(14);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_backButton = new VokButton(QStringLiteral("返回首页"), VokButton::Secondary, this);
    m_cancelButton = new VokButton(QStringLiteral("取消启动"), VokButton::Secondary, this);
    // Both start hidden and take turns: begin shows the cancel button, showFailure replaces it
    // with the back button.
    for (VokButton* button : {m_backButton, m_cancelButton}) {
        button->setFixedSize(132, 36);
        button->hide();
        buttons->addWidget(button);
    }
    buttons->addStretch();
    column->addLayout(buttons);
    connect(m_backButton, &VokButton::clicked, this, &LaunchOverlay::backRequested);
    connect(m_cancelButton, &VokButton::clicked, this, &LaunchOverlay::cancelRequested);
}

// Builds one line of a fixed-width key and a wrapping value, and hands the value label out through
// the pointer so that the caller can keep it in a member.
QWidget* LaunchOverlay::buildRow(const QString& key, QLabel** value)
{
    auto* row = new QWidget(m_rowsBox);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    QLabel* keyLabel = styledLabel(key, 12, QFont::Normal, kKeyInk, row);
    keyLabel->setFixedWidth(72);
    layout->addWidget(keyLabel);
    *value = styledLabel(QStringLiteral("-"), 13, QFont::Normal, kInk, row);
    (*value)->setWordWrap(true);
    // The stretch gives the value all the width the key leaves, so long runtime names wrap late.
    layout->addWidget(*value, 1);
    return row;
}

// Has to undo everything an earlier launch may have left: the failure title and its colour, the
// disabled cancel button, the filled bar and the hidden rows. The flags are cleared first, since
// m_failed would block later updates.
void LaunchOverlay::begin(const QString& version, const QString& mode, int memoryMb, int threads)
{
    m_failed = false;
    // Turns a running fade-out into a plain fade-in; if it stayed set, the end of the new fade
    // would hide the panel.
    m_fadingOut = false;
    m_dots = 0;

    m_titleLabel->setText(QStringLiteral("正在启动游戏"));
    recolour(m_titleLabel, 25, QFont::Bold, kInk);
    m_subtitleLabel->setText(version);
    m_modeValue->setText(launchtext::launchMode(mode, version, memoryMb, threads));
    m_runtimeValue->setText(kChoosingJava);
    m_stage = QStringLiteral("补全游戏文件");
    // Goes through showStep because the step may still be amber from a failure or a cancel.
    showStep(m_stage + QLatin1Char('.'), kStepAccent);

    m_failureLabel->hide();
    m_backButton->hide();
    m_cancelButton->setText(QStringLiteral("取消启动"));
    m_cancelButton->setEnabled(true);
    m_cancelButton->show();

    m_rowsBox->show();
    m_spinner->show();
    m_progressBar->setRange(0, 1000);
    m_progressBar->setValueNow(0);
    m_progressBox->hide();
    m_progressLabel->setText(QStringLiteral("准备检查游戏文件…"));

    show();
    raise();
    setFocus();
    fadeTo(1.0);
    m_dotsTimer.start();
}

void LaunchOverlay::setJava(const QString& javaPath, int javaMajor)
{
    m_runtimeValue->setText(launchtext::javaRuntimeLine(javaPath, javaMajor));
}

void LaunchOverlay::setStage(const QString& text)
{
    if (m_failed)
        return;
    // Kept without dots, because advanceDots rebuilds the label from it on each tick. Only the
    // text changes here; the colour stays as showStep last set it.
    m_stage = text;
    m_dots = 0;
    m_stepValue->setText(text + QLatin1Char('.'));
}

void LaunchOverlay::setBytes(int done, int total, qint64 bytes)
{
    if (m_failed)
        return;
    m_progressBox->show();
    m_progressBar->setRange(0, 1000);
    // For 3 of 9 files the bar moves to 333 of 1000. Without a total it stands at 0 and the label
    // says that nothing needs repair.
    m_progressBar->setValueAnimated(launchtext::repairPermille(done, total));
    m_progressLabel->setText(launchtext::repairProgress(done, total, bytes));
}

void LaunchOverlay::showFailure(const QString& message)
{
    // Set first: from here on setStage, setBytes, showCancelling and fadeOut return at once, so
    // late reports cannot overwrite the message.
    m_failed = true;
    m_dotsTimer.stop();
    m_spinner->hide();
    m_titleLabel->setText(QStringLiteral("启动失败"));
    recolour(m_titleLabel, 25, QFont::Bold, QStringLiteral("#D93025"));
    // Emptied so that advanceDots would have nothing to write and stage() no longer names a step.
    m_stage.clear();
    showStep(QStringLiteral("已停止"), kAmber);
    m_failureLabel->setText(message);
    m_failureLabel->show();
    // A launch that stopped before its runtime was chosen is no longer choosing one.
    if (m_runtimeValue->text() == kChoosingJava)
        m_runtimeValue->setText(QStringLiteral("未选定"));
    m_cancelButton->hide();
    m_backButton->show();
}

void LaunchOverlay::showCancelling()
{
    if (m_failed)
        return;
    // A disabled button also blocks Escape in keyPressEvent, so the request is not sent twice. The
    // dots timer keeps running and animates the new step.
    m_cancelButton->setEnabled(false);
    m_cancelButton->setText(QStringLiteral("正在取消…"));
    m_stage = QStringLiteral("正在结束进程");
    m_dots = 0;
    showStep(m_stage, kAmber);
}

void LaunchOverlay::fadeOut()
{
    // A failed panel stays until it is hidden from outside or begin resets it. For a hidden one no
    // fade runs, so fadeFinished is not emitted either.
    if (isHidden() || m_failed)
        return;
    m_fadingOut = true;
    m_dotsTimer.stop();
    fadeTo(0.0);
}

void LaunchOverlay::fadeTo(double opacity)
{
    m_opacityAnim->stop();
    // Starts from the present opacity, so a reversal does not jump: a fade-out caught at 0.4 rises
    // from 0.4 to 1. Stopping the old animation does not emit its finished signal, which comes
    // only at a natural end.
    m_opacityAnim->setStartValue(m_opacityEffect->opacity());
    m_opacityAnim->setEndValue(opacity);
    m_opacityAnim->start();
}

void LaunchOverlay::onFadeEnded()
{
    // The end of a fade-in, after which the panel stays.
    if (!m_fadingOut)
        return;
    // The state is settled before the signal, so a receiver finds the overlay hidden and may call
    // begin right away.
    hide();
    m_fadingOut = false;
    emit fadeFinished();
}

void LaunchOverlay::showStep(const QString& text, const QString& colour)
{
    m_stepValue->setText(text);
    recolour(m_stepValue, 13, QFont::Normal, colour);
}

void LaunchOverlay::advanceDots()
{
    if (m_stage.isEmpty())
        return;
    // Cycles through one, two, three and no dots; with m_dots at 3, (3 + 1) % 4 gives 0.
    m_dots = (m_dots + 1) % 4;
    m_stepValue->setText(m_stage + QString(m_dots, QLatin1Char('.')));
}

void LaunchOverlay::keyPressEvent(QKeyEvent* event)
{
    // Escape works just when a click on the cancel button would. isVisibleTo asks whether the
    // button itself is hidden, which it is after a failure.
    if (event->key() == Qt::Key_Escape && m_cancelButton->isVisibleTo(this) && m_cancelButton->isEnabled()) {
        emit cancelRequested();
        return;
    }
    // Other keys take Qt's usual way, which offers them to the parent widget.
    QWidget::keyPressEvent(event);
}

void LaunchOverlay::paintEvent(QPaintEvent*)
{
    // Opaque, so once faded in the overlay covers the page beneath it.
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xF2, 0xF6, 0xFD));
}
