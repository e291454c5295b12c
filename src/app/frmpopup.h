#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace zarn {

// The program's one plain-text viewer. Whoever shows a text in it replaces
// the text and the caption of what was shown before.
class frmPopUp : public QDialog {
    Q_OBJECT
public:
    explicit frmPopUp(QWidget* parent = nullptr);

    QPlainTextEdit* txtMain() const { return m_txt; }
    // Sets text, font and caret (an offset in the viewer's own text, one per
    // line break), then shows the window without waiting.
    void showText(const QString& caption, const QString& text, const QString& fontName, int pointSize,
        bool bold = false, int caret = 0);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QPlainTextEdit* m_txt;
    bool m_placed = false;
};

} // namespace zarn
