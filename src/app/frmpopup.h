#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace zarn {

// `text` (lines ended by LF) with every line longer than 65,536 characters
// cut there and a note saying how much was left out; `caret`, an offset in
// `text`, moves with it and stays inside the kept text.
QString withLongLinesCut(const QString& text, int* caret);

// The program's one plain-text viewer. Whoever shows a text in it replaces
// the text and the caption of what was shown before.
class frmPopUp : public QDialog {
    Q_OBJECT
public:
    explicit frmPopUp(QWidget* parent = nullptr);

    QPlainTextEdit* txtMain() const { return m_txt; }
    // Sets text, font and caret (an offset in the viewer's own text, one per
    // line break), then shows the window without waiting. Lines longer than
    // 65,536 characters are cut (withLongLinesCut).
    void showText(const QString& caption, const QString& text, const QString& fontName, int pointSize,
        bool bold = false, int caret = 0);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QPlainTextEdit* m_txt;
    bool m_placed = false;
};

} // namespace zarn
