#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <vector>

namespace zarntest {

// One object on the accessibility bus as a screen reader reads it.
struct Accessible {
    QString name;
    QString role; // the bus's role name: "alert", "push button", "list item"
    bool showing = false;
    bool selected = false;
    std::vector<Accessible> children;
};

// A session bus of our own with the accessibility bus behind it, so a test
// reads a window's texts as a screen reader would. Not ready when
// dbus-daemon or the accessibility services are not installed.
class AccessibilityBus {
public:
    // The bus and the services it starts run with `environment` (HOME,
    // XDG_RUNTIME_DIR and DISPLAY of the test); what they print goes to
    // `logFile`.
    AccessibilityBus(const QProcessEnvironment& environment, const QString& logFile, int timeoutMs);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    bool isReady() const { return !m_a11yConnection.isEmpty(); }
    // What a Qt program started after this needs in its environment to
    // show its windows on the bus.
    void exportTo(QProcessEnvironment& environment) const;
    // The names of everything inside each top-level window titled `title`
    // of the programs on the bus (a label's name is its text); the
    // window's own name first.
    QStringList windowTexts(const QString& title) const;
    // Every top-level window of the programs on the bus, with what is
    // inside it.
    std::vector<Accessible> windows() const;

private:
    QProcess m_daemon;
    QString m_sessionAddress;
    QString m_sessionConnection; // QDBusConnection names; empty when closed
    QString m_a11yConnection;
};

} // namespace zarntest
