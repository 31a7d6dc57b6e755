#include "tests/kit/ClipboardManager.h"

#include "tests/kit/SelectionOwner.h"
#include "tests/kit/Wait.h"
#include "tests/kit/X11.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

namespace {

bool writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Whether anybody owns the selection `name` now.
bool owned(const char* name) {
    x11::Connection x;
    if (!x.ok())
        return false;
    x11::Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        x.get(), xcb_get_selection_owner(x.get(), x.atom(name)), nullptr));
    return owner && owner->owner != XCB_NONE;
}

// The program that is the manager, and the settings that make it keep the clipboard: it puts
// its newest entry back when the clipboard is emptied and watches CLIPBOARD only.
struct Setup {
    const char* program;
    QStringList args;
    const char* settingsFile; // below the configuration folder
    const char* settings;
};

Setup setupOf(ClipboardManager::Kind kind) {
    using Kind = ClipboardManager::Kind;
    switch (kind) {
    case Kind::Parcellite:
        // -n: no status icon.
        return {"parcellite",
                {QStringLiteral("-n")},
                "parcellite/parcelliterc",
                "[rc]\nRCVersion=1\nuse_copy=true\nuse_primary=false\nsynchronize=false\n"
                "restore_empty=true\nsave_history=false\npersistent_history=false\n"
                "history_limit=25\ndata_size=0\nitem_size=5\nignore_whiteonly=false\n"
                "trim_wspace_begend=false\ntrim_newline=false\nhyperlinks_only=false\n"
                "current_on_top=true\nmulti_user=false\n"};
    case Kind::Diodon:
        // Its settings through GSettings' key file; no indicator.
        return {"diodon",
                {},
                "glib-2.0/settings/keyfile",
                "[net/launchpad/diodon/clipboard]\nkeep-clipboard-content=true\n"
                "use-clipboard=true\nuse-primary=false\n\n"
                "[net/launchpad/diodon/plugins]\nactive-plugins=@as []\n"};
    case Kind::Clipman:
        // It always restores an emptied clipboard; its settings live in the panel's channel.
        return {"xfce4-clipman",
                {},
                "xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml",
                R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="plugins" type="empty">
    <property name="clipman" type="empty">
      <property name="settings" type="empty">
        <property name="add-primary-clipboard" type="bool" value="false"/>
        <property name="history-ignore-primary-clipboard" type="bool" value="true"/>
        <property name="save-on-quit" type="bool" value="false"/>
        <property name="enable-actions" type="bool" value="false"/>
      </property>
    </property>
  </property>
</channel>
)"};
    case Kind::Copyq:
        return {"copyq", {}, nullptr, nullptr};
    }
    return {};
}

} // namespace

QString ClipboardManager::name(Kind kind) {
    return QString::fromLatin1(setupOf(kind).program);
}

QProcessEnvironment ClipboardManager::environment() const {
    const QString home = m_home.path();
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + home + QStringLiteral("/bus"));
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    // No accessibility bus for the toolkits.
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

std::unique_ptr<ProgramRun> ClipboardManager::run(const QString& program,
                                                  const QStringList& args) const {
    return ProgramRun::other(program, args, environment());
}

bool ClipboardManager::running() const {
    for (const auto& run : m_runs)
        if (!run->running())
            return false;
    return !m_runs.empty();
}

bool ClipboardManager::configure(Kind kind) {
    const Setup setup = setupOf(kind);
    return !setup.settingsFile ||
           writeFile(m_home.filePath(QStringLiteral("config/") + QLatin1String(setup.settingsFile)),
                     setup.settings);
}

std::unique_ptr<ClipboardManager> ClipboardManager::start(Kind kind, QString& why) {
    const Setup setup = setupOf(kind);
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(setup.program));
    const QString busDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty() || busDaemon.isEmpty()) {
        why = QStringLiteral("%1 is not installed")
                  .arg(program.isEmpty() ? QString::fromLatin1(setup.program)
                                         : QStringLiteral("dbus-daemon"));
        return nullptr;
    }
    std::unique_ptr<ClipboardManager> manager(new ClipboardManager);
    if (!manager->m_home.isValid() || !manager->configure(kind)) {
        why = QStringLiteral("no home for it");
        return nullptr;
    }
    const QString bus = manager->m_home.filePath(QStringLiteral("bus"));
    auto busRun = manager->run(busDaemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                           QStringLiteral("--address=unix:path=") + bus});
    if (!busRun || !waitUntil([&] { return QFileInfo::exists(bus); }, 10000)) {
        why = QStringLiteral("its session bus did not start");
        return nullptr;
    }
    manager->m_runs.push_back(std::move(busRun));
    if (kind == Kind::Clipman) {
        // It ends unless its status icon finds a tray to sit in.
        const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        auto tray = trayer.isEmpty() ? nullptr : manager->run(trayer, {});
        if (!tray || !waitUntil([] { return owned("_NET_SYSTEM_TRAY_S0"); }, 10000)) {
            why = trayer.isEmpty() ? QStringLiteral("trayer is not installed")
                                   : QStringLiteral("the tray did not start");
            return nullptr;
        }
        manager->m_runs.push_back(std::move(tray));
    }
    auto managerRun = manager->run(program, setup.args);
    if (!managerRun) {
        why = QStringLiteral("%1 did not start").arg(name(kind));
        return nullptr;
    }
    manager->m_runs.push_back(std::move(managerRun));

    // Up once it reads a copy: one of its own, which it keeps as its newest entry once the
    // copying program has gone (the clipboard emptied).
    std::unique_ptr<SelectionOwner> first = SelectionOwner::connect();
    if (!first) {
        why = QStringLiteral("no X display");
        return nullptr;
    }
    const bool read = waitUntil(
        [&] {
            if (!manager->running())
                return false;
            if (!first->owning() && !first->copy(kFirstEntry, true))
                return false;
            return first->dataRequests() >= 1;
        },
        30000);
    if (!read) {
        why = manager->notUp(*manager->m_runs.back(),
                             QStringLiteral("%1 never read the clipboard").arg(name(kind)));
        return nullptr;
    }
    // What it does with it takes a moment (it keeps it in a history of its own).
    QThread::msleep(500);
    first.reset();
    return manager;
}

QString ClipboardManager::notUp(const ProgramRun& run, const QString& what) const {
    if (run.running())
        return what + QStringLiteral(" (it still runs)");
    const QProcess& p = run.process();
    QString why = what + (p.exitStatus() == QProcess::CrashExit
                              ? QStringLiteral(" (it crashed")
                              : QStringLiteral(" (it ended with status %1").arg(p.exitCode()));
    QFile log(run.file(QStringLiteral("stderr.log")));
    if (log.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
        if (!lines.back().isEmpty())
            why += QStringLiteral(": ") + QString::fromLocal8Bit(lines.back());
    }
    // Its session bus, too, is needed.
    if (!m_runs.front()->running())
        why += QStringLiteral("; its session bus has ended");
    return why + QLatin1Char(')');
}

ClipboardManager::~ClipboardManager() {
    while (!m_runs.empty()) {
        m_runs.back()->stop();
        m_runs.pop_back();
    }
}
