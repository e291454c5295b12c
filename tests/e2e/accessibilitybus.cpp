/*
 * Starts a private D-Bus session bus, has it bring up the accessibility bus, and reads from there
 * the names, roles and states of the windows that programs show. The constructor goes step by step
 * and returns at the first one that fails; the name of the accessibility connection is set last,
 * and isReady() goes by it. Readers start at the registry's root, whose children are programs and
 * whose grandchildren are their windows, and go down from there with blocking calls. A program has
 * to be started with the environment from exportTo() to turn up on this bus.
 */
#include "accessibilitybus.h"

#include "xvfbserver.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QStandardPaths>

namespace zarntest {

namespace {

constexpr int kCallMs = 3000; // one question to one program
constexpr int kDepth = 6; // a message box's label sits two levels down
constexpr int kStateSelected = 23; // AtspiStateType
constexpr int kStateShowing = 25;

struct Node {
    QString service;
    QString path;
};

// Waits for the answer. An error or a timeout comes back as a message of another type, so callers
// check for ReplyMessage and for arguments before they read a value.
QDBusMessage call(const QString& connection, const Node& node, const QString& interface,
    const QString& method, const QVariantList& arguments = {}, int timeoutMs = kCallMs)
{
    QDBusMessage m = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    m.setArguments(arguments);
    return QDBusConnection(connection).call(m, QDBus::Block, timeoutMs);
}

// An object is known by its service and path together, and a child brings its own service: the
// registry's children belong to other programs. A failed call gives an empty list, just like an
// object without children.
QList<Node> children(const QString& connection, const Node& node)
{
    const QDBusMessage reply
        = call(connection, node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
    QList<Node> out;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return out;
    const QDBusArgument array = reply.arguments().first().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        Node child;
        QDBusObjectPath path;
        array.beginStructure();
        array >> child.service >> path;
        array.endStructure();
        child.path = path.path();
        out.append(child);
    }
    array.endArray();
    return out;
}

QString nameOf(const QString& connection, const Node& node)
{
    const QDBusMessage reply = call(connection, node, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"), { QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name") });
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get wraps the property's value in a D-Bus variant, hence the second step to reach the
    // string.
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

// Puts each object's name before the names of what is inside it. Depth 1 reads the direct children
// and stops. Empty names, also from calls that failed, go into the list too.
void collectNames(const QString& connection, const Node& node, int depth, QStringList* names)
{
    for (const Node& child : children(connection, node)) {
        names->append(nameOf(connection, child));
        if (depth > 1)
            collectNames(connection, child, depth - 1, names);
    }
}

// Takes up to four separate calls for one object, so a window that changes meanwhile can give a
// mix of old and new. A call that fails leaves its field at the default. At depth 0 the object is
// read without its children.
Accessible describe(const QString& connection, const Node& node, int depth)
{
    Accessible a;
    a.name = nameOf(connection, node);
    const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
    const QDBusMessage role = call(connection, node, accessible, QStringLiteral("GetRoleName"));
    if (role.type() == QDBusMessage::ReplyMessage && !role.arguments().isEmpty())
        a.role = role.arguments().first().toString();
    // Two words of state bits.
    const QDBusMessage state = call(connection, node, accessible, QStringLiteral("GetState"));
    if (state.type() == QDBusMessage::ReplyMessage && !state.arguments().isEmpty()) {
        QList<uint> words;
        state.arguments().first().value<QDBusArgument>() >> words;
        // State n is bit n % 32 of word n / 32: 25 is bit 25 of the first word, 40 would be bit 8
        // of the second. A state beyond the words received counts as not set.
        const auto bit = [&](int n) { return n / 32 < words.size() && (words[n / 32] >> (n % 32)) & 1; };
        a.selected = bit(kStateSelected);
        a.showing = bit(kStateShowing);
    }
    if (depth > 0)
        for (const Node& child : children(connection, node))
            a.children.push_back(describe(connection, child, depth - 1));
    return a;
}

} // namespace

AccessibilityBus::AccessibilityBus(
    const QProcessEnvironment& environment, const QString& logFile, int timeoutMs)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        return;
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setStandardErrorFile(logFile);
    XvfbServer::endWithParent(m_daemon);
    // The socket in the test's runtime folder: parallel runs never share it.
    const QString socket
        = environment.value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/session-bus");
    // --nofork keeps the bus in the process that m_daemon watches and later ends;
    // --print-address=1 makes it write its address to standard output, which is read below.
    m_daemon.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
            QStringLiteral("--print-address=1"), QStringLiteral("--address=unix:path=") + socket });
    if (!m_daemon.waitForStarted(timeoutMs))
        return;
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray out;
    // One read may bring just part of the address, so it counts as complete when its newline has
    // come. A daemon that exits ends the wait early.
    while (!out.contains('\n') && !deadline.hasExpired() && m_daemon.state() == QProcess::Running) {
        m_daemon.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        out += m_daemon.readAllStandardOutput();
    }
    if (!out.contains('\n'))
        return;
    m_sessionAddress = QString::fromUtf8(out.trimmed());
    // Qt keeps connections by name for the whole process, and connectToBus hands back an existing
    // one of the same name. The object's own address in the name keeps two buses apart.
    const QString tag = QString::number(quintptr(this), 16);
    if (!QDBusConnection::connectToBus(m_sessionAddress, QStringLiteral("zarntest-session-") + tag)
             .isConnected())
        return;
    // Kept once the connection is open; the destructor takes an empty name to mean that there is
    // nothing to close.
    m_sessionConnection = QStringLiteral("zarntest-session-") + tag;
    // Asking for the address starts the accessibility bus and its registry;
    // a Qt program only joins a bus that is already there.
    const QDBusMessage reply
        = call(m_sessionConnection, { QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus") },
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"), {}, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;
    const QString a11yAddress = reply.arguments().first().toString();
    if (QDBusConnection::connectToBus(a11yAddress, QStringLiteral("zarntest-a11y-") + tag).isConnected())
        m_a11yConnection = QStringLiteral("zarntest-a11y-") + tag;
}

// Closes this side's connections while their server still runs, then ends the daemon. It is asked
// to stop first and killed if it has not gone after 5 seconds. After a constructor that gave up
// early, the parts that were never reached are passed over.
AccessibilityBus::~AccessibilityBus()
{
    if (!m_a11yConnection.isEmpty())
        QDBusConnection::disconnectFromBus(m_a11yConnection);
    if (!m_sessionConnection.isEmpty())
        QDBusConnection::disconnectFromBus(m_sessionConnection);
    // The accessibility bus and its registry end with the session bus.
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

// Leaves the environment as it was when the bus is not ready, so a program then starts as it would
// without one.
void AccessibilityBus::exportTo(QProcessEnvironment& environment) const
{
    if (!isReady())
        return;
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionAddress);
    // Qt otherwise waits for a screen reader to say it is there.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
}

// Windows that share the title, in one program or several, follow each other in a single list,
// each beginning with the title.
QStringList AccessibilityBus::windowTexts(const QString& title) const
{
    QStringList texts;
    if (!isReady())
        return texts;
    const Node registry { QStringLiteral("org.a11y.atspi.Registry"),
        QStringLiteral("/org/a11y/atspi/accessible/root") };
    for (const Node& program : children(m_a11yConnection, registry)) {
        for (const Node& window : children(m_a11yConnection, program)) {
            if (nameOf(m_a11yConnection, window) != title)
                continue;
            texts.append(title);
            collectNames(m_a11yConnection, window, kDepth, &texts);
        }
    }
    return texts;
}

// Every window is read down to kDepth levels below it, whatever its title. Before the bus is ready
// the result is empty, as it is when no program has joined.
std::vector<Accessible> AccessibilityBus::windows() const
{
    std::vector<Accessible> out;
    if (!isReady())
        return out;
    const Node registry { QStringLiteral("org.a11y.atspi.Registry"),
        QStringLiteral("/org/a11y/atspi/accessible/root") };
    for (const Node& program : children(m_a11yConnection, registry))
        for (const Node& window : children(m_a11yConnection, program))
            out.push_back(describe(m_a11yConnection, window, kDepth));
    return out;
}

} // namespace zarntest
