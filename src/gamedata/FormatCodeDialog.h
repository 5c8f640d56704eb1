#pragma once

#include "kit/ToolDialog.h"

class QLineEdit;
class QTextBrowser;

// "格式化代码预览": text with "§" codes typed or inserted by buttons, previewed live as rich
// text on a dark page, and copied raw to the clipboard.
class FormatCodeDialog : public ToolDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(FormatCodeDialog)

public:
    explicit FormatCodeDialog(QWidget* parent);

    QLineEdit* input() const { return m_input; }
    QTextBrowser* preview() const { return m_preview; }
    // The text the preview shows now.
    const QString& renderedText() const { return m_renderedText; }

    // Inserts "§" and code at the input's cursor, over its selection if any.
    void insertCode(QChar code);
    // Puts the raw text on the clipboard.
    void copySource();

private:
    QWidget* buildInputColumn();
    QWidget* buildCodeColumn();
    void formatCodesToHtml();

    QLineEdit* m_input = nullptr;
    QTextBrowser* m_preview = nullptr;
    QString m_renderedText;
};
