#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <memory>

namespace zarntest {

// What a real message box showed before it was answered.
struct BoxSeen {
    QString text;
    QPointer<QWidget> parent;
    int count = 0;
};

// Presses the default button of each real message box that comes up while
// the returned timer lives, noting its text and parent in `seen`.
inline std::unique_ptr<QTimer> answerBoxes(BoxSeen& seen)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(5);
    QObject::connect(timer.get(), &QTimer::timeout, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->defaultButton())
            return;
        seen.text = box->text();
        seen.parent = box->parentWidget();
        ++seen.count;
        box->defaultButton()->click();
    });
    timer->start();
    return timer;
}

} // namespace zarntest
