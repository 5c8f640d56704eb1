#include "gamedata/FormatCodeDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

namespace {

QPushButton* buttonNamed(const QWidget& dialog, const QString& text)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

class FormatCodeDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void previewFollowsTheInput()
    {
        FormatCodeDialog dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The sample text is rendered from the start.
        QCOMPARE(dialog.renderedText(), dialog.input()->text());
        QVERIFY(dialog.renderedText().startsWith(QStringLiteral("§6Varn Launcher")));
        QCOMPARE(dialog.preview()->toPlainText().left(13), QStringLiteral("Varn Launcher"));

        // Sixteen colour buttons and six style buttons, each in its own look.
        QPushButton* gold = buttonNamed(dialog, QStringLiteral("§6 金色"));
        QPushButton* grey = buttonNamed(dialog, QStringLiteral("§7 灰色"));
        QVERIFY(gold && grey);
        QVERIFY2(gold->styleSheet().contains(QStringLiteral("background:#FFAA00;color:#FFFFFF;")),
                 qPrintable(gold->styleSheet()));
        QVERIFY2(grey->styleSheet().contains(QStringLiteral("background:#AAAAAA;color:#111111;")),
                 qPrintable(grey->styleSheet()));
        for (const char* style :
             {"§k 乱码", "§l 粗体", "§m 删除线", "§n 下划线", "§o 斜体", "§r 重置", "§0 黑色", "§f 白色"})
            QVERIFY2(buttonNamed(dialog, QString::fromUtf8(style)), style);

        // A code inserted over a selection replaces it, and the preview follows.
        dialog.input()->setText(QStringLiteral("ab cd"));
        QCOMPARE(dialog.renderedText(), QStringLiteral("ab cd"));
        dialog.input()->setSelection(2, 1);
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("§c 红色")), Qt::LeftButton);
        QCOMPARE(dialog.input()->text(), QStringLiteral("ab§ccd"));
        QCOMPARE(dialog.renderedText(), QStringLiteral("ab§ccd"));
        QCOMPARE(dialog.preview()->toPlainText(), QStringLiteral("abcd"));
        QVERIFY(dialog.preview()->toHtml().contains(QStringLiteral("#ff5555")));
        QTRY_VERIFY(dialog.input()->hasFocus());

        // Emptied, the preview shows its hint.
        dialog.input()->clear();
        QCOMPARE(dialog.preview()->toPlainText(), QStringLiteral("在上方输入文本，这里会实时预览"));

        // The raw text goes to the clipboard, with a toast saying so.
        dialog.input()->setText(QStringLiteral("§l<粗体>"));
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("复制原文")), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("§l<粗体>"));
        bool toasted = false;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            toasted = toasted || label->text() == QStringLiteral("已复制到剪贴板");
        QVERIFY(toasted);
    }
};

QTEST_MAIN(FormatCodeDialogTest)
#include "tst_formatcodedialog.moc"
