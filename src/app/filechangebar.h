#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace zarn {

// The line above the text that tells of a change another program made to
// the open file. It takes no key unless the user goes to it (F6), so no
// key typed for the text can answer it; Escape there goes back to the text.
class FileChangeBar : public QFrame {
    Q_OBJECT
public:
    explicit FileChangeBar(QWidget* parent = nullptr);

    enum class Kind { None, Changed, Removed };
    // Shows the bar for `path`; a newer change replaces what it showed.
    void showChanged(const QString& path, bool unsavedWork);
    void showRemoved(const QString& path);
    // Whether unsaved work would be lost by Reload, as the text says.
    void setUnsavedWork(bool unsaved);
    void dismiss();
    Kind kind() const { return m_kind; }
    QString text() const;
    // Gives the keyboard to the bar's first button.
    void enter();

    QPushButton* reloadButton() const { return m_reload; }
    QPushButton* keepButton() const { return m_keep; }
    QPushButton* closeButton() const { return m_close; }

    static void installAccessibility();

signals:
    void reloadClicked();
    void keepClicked();
    // Escape in the bar, or F6 again: the text takes the keyboard back.
    void leave();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showKind(Kind kind);
    void refresh();

    QLabel* m_label;
    QPushButton* m_reload;
    QPushButton* m_keep;
    QPushButton* m_close;
    Kind m_kind = Kind::None;
    QString m_path;
    bool m_unsaved = false;
};

} // namespace zarn
