#include "window/TourInput.h"

#include "kit/VokSlider.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMetaObject>
#include <QScrollArea>
#include <QTimer>

#include <cstdio>

namespace {

const int kClickMs = 110;
const int kDragShots = 24;
const int kDragFirstMs = 282;
const int kDragStepMs = 22;

template <typename T> T* findNamed(QWidget* root, const QString& name)
{
    return root ? root->findChild<T*>(name) : nullptr;
}

void pointAt(const QWidget* widget)
{
    QCursor::setPos(widget->mapToGlobal(widget->rect().center()));
}

} // namespace

void printTourLine(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

void tourTypeText(QWidget* root, const QString& name, const QString& text, bool submit)
{
    auto* edit = findNamed<QLineEdit>(root, name);
    if (!edit) {
        printTourLine(QStringLiteral("[tour] 未找到输入框 %1").arg(name));
        return;
    }
    pointAt(edit);
    edit->setFocus(Qt::OtherFocusReason);
    edit->setText(text);
    printTourLine(QStringLiteral("[tour] 输入 %1 = %2").arg(name, text));
    if (submit)
        QMetaObject::invokeMethod(edit, "returnPressed");
}

void tourSelectItem(QWidget* root, const QString& name, const QString& text)
{
    auto* combo = findNamed<QComboBox>(root, name);
    if (!combo)
        return;
    pointAt(combo);
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        combo->setCurrentIndex(index);
    printTourLine(QStringLiteral("[tour] 选择 %1 = %2").arg(name, text));
}

void tourClick(QWidget* root, const QString& name)
{
    auto* button = findNamed<QAbstractButton>(root, name);
    if (!button) {
        printTourLine(QStringLiteral("[tour] 未找到控件 %1").arg(name));
        return;
    }
    pointAt(button);
    printTourLine(QStringLiteral("[tour] 点击 %1 (enabled=%2 visible=%3)")
                      .arg(name)
                      .arg(button->isEnabled() ? 1 : 0)
                      .arg(button->isVisible() ? 1 : 0));
    button->animateClick(kClickMs);
}

void tourSetToggle(QWidget* root, const QString& name, bool on)
{
    auto* toggle = findNamed<QAbstractButton>(root, name);
    if (!toggle) {
        printTourLine(QStringLiteral("[tour] 未找到开关 %1").arg(name));
        return;
    }
    if (toggle->isChecked() == on) {
        printTourLine(QStringLiteral("[tour] 开关 %1 已是 %2").arg(name).arg(on ? 1 : 0));
        return;
    }
    pointAt(toggle);
    printTourLine(QStringLiteral("[tour] 开关 %1 -> %2").arg(name).arg(on ? 1 : 0));
    toggle->animateClick(kClickMs);
}

void tourDragSlider(QWidget* root, const QString& name, int target, double timeScale)
{
    auto* slider = findNamed<VokSlider>(root, name);
    if (!slider) {
        printTourLine(QStringLiteral("[tour] 未找到滑块 %1").arg(name));
        return;
    }
    pointAt(slider);
    const int from = slider->value();
    for (int i = 1; i <= kDragShots; ++i) {
        const int at = int((kDragFirstMs + kDragStepMs * (i - 1)) * timeScale);
        // Integer steps, so the last shot lands exactly on target.
        QTimer::singleShot(at, slider,
                           [slider, from, target, i] { slider->setValue(from + (target - from) * i / kDragShots); });
    }
    printTourLine(QStringLiteral("[tour] 滑块 %1 %2 -> %3").arg(name).arg(from).arg(target));
}

void tourScrollTo(QWidget* root, const QString& name)
{
    auto* widget = findNamed<QWidget>(root, name);
    auto* scroll = findNamed<QScrollArea>(root, QStringLiteral("settingsScroll"));
    if (!widget || !scroll)
        return;
    scroll->ensureWidgetVisible(widget, 0, 90);
    printTourLine(QStringLiteral("[tour] 滚动到 %1").arg(name));
}
