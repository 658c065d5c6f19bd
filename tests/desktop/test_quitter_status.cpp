// Leaving the window as an operator does, on a desktop of the test's own: the window manager's
// close request (the close box, which runs "Quitter"'s exit sequence) ends the program with
// status 0, and that sequence still ends the other copy of grivo beside it; grivo --demo
// --garder left so says where its folder was kept. The program runs as a process in a private
// PID namespace (with the other copy), where a fault of the sequence could end no other program.

#include "grivo_program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>
#include <functional>
#include <string>

using namespace grivo;
using namespace grivo::test;

namespace {

constexpr int kLimitMs = 120000;
constexpr const char* kDecoyAlive = "decoy still running";

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
}

std::string property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t which) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, which, XCB_ATOM_ANY, 0, 256), nullptr);
    std::string out;
    if (r)
        out.assign(static_cast<const char*>(xcb_get_property_value(r)),
                   static_cast<std::size_t>(xcb_get_property_value_length(r)));
    std::free(r);
    return out;
}

// The top-level window of another program's whose class is "Grivo", under `w`.
xcb_window_t find_grivo(xcb_connection_t* c, xcb_window_t w, xcb_atom_t wmClass) {
    if (property(c, w, wmClass).find(std::string("Grivo\0", 6)) != std::string::npos) return w;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!tree) return XCB_WINDOW_NONE;
    xcb_window_t found = XCB_WINDOW_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
        found = find_grivo(c, children[i], wmClass);
    std::free(tree);
    return found;
}

// Waits (bounded) for grivo's window on the display, then asks it to close as a window manager
// does (WM_DELETE_WINDOW); false when no window came.
bool close_grivo_window(QProcess& running) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t wmClass = atom(c, "WM_CLASS");
    xcb_window_t w = XCB_WINDOW_NONE;
    QElapsedTimer t;
    t.start();
    while (!w && t.elapsed() < kLimitMs && running.state() == QProcess::Running) {
        w = find_grivo(c, root, wmClass);
        if (!w) running.waitForFinished(100);
    }
    if (w) {
        // Settled: the program is in its event loop before the request comes.
        QThread::msleep(500);
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = atom(c, "WM_PROTOCOLS");
        e.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
        e.data.data32[1] = XCB_CURRENT_TIME;
        // Checked: the request has reached the server when its answer comes back.
        std::free(xcb_request_check(c, xcb_send_event_checked(c, 0, w, XCB_EVENT_MASK_NO_EVENT,
                                                              reinterpret_cast<const char*>(&e))));
    }
    xcb_disconnect(c);
    return w != XCB_WINDOW_NONE;
}

struct Left {
    bool closed = false, finished = false, decoyAlive = true;
    int status = -1;
    QString err;
};

// grivo with `args` on this desktop, beside an offscreen copy in the same private PID
// namespace; closed from the window manager's side once its window is there.
Left run_and_close(const QStringList& args, const QString& tmp, QString* skip) {
    Left l;
    const QString grivo = QStringLiteral(GRIVO_BIN_DIR "/grivo");
    const QString decoyFolder = tmp + "/decoy";
    QDir().mkpath(decoyFolder);
    const QStringList inner =
        QStringList{"sh",
                    "-c",
                    "QT_QPA_PLATFORM=offscreen \"$1\" --dossier \"$2\" >/dev/null 2>&1 & d=$!; "
                    "shift 2; \"$@\"; s=$?; if kill -0 $d 2>/dev/null; then echo '" +
                        QString(kDecoyAlive) + "' >&2; fi; kill $d 2>/dev/null; wait $d; exit $s",
                    "sh",
                    grivo,
                    decoyFolder,
                    grivo} +
        args;
    const QStringList command = in_private_pid_namespace(inner, skip);
    if (command.isEmpty()) return l;
    QProcess p;
    QProcessEnvironment env = program_environment(tmp);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("GRIVO_PORTS");
    p.setProcessEnvironment(env);
    p.start(command.first(), command.mid(1));
    if (!p.waitForStarted(kLimitMs)) return l;
    l.closed = close_grivo_window(p);
    l.finished = p.waitForFinished(kLimitMs);
    if (!l.finished) {
        p.kill();
        p.waitForFinished();
    }
    l.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    l.err = QString::fromUtf8(p.readAllStandardError());
    l.decoyAlive = l.err.contains(kDecoyAlive);
    return l;
}

} // namespace

TEST(QuitterStatus, TheCloseBoxEndsTheOtherCopyAndLeavesWithStatus0) {
    QTemporaryDir tmp, dossier;
    QString why;
    const Left l = run_and_close({"--dossier", dossier.path()}, tmp.path(), &why);
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(l.closed) << "no window of grivo came\n" << l.err.toStdString();
    ASSERT_TRUE(l.finished) << l.err.toStdString();
    EXPECT_EQ(l.status, 0) << l.err.toStdString();
    EXPECT_FALSE(l.decoyAlive) << "the exit sequence ends the other copies";
}

TEST(QuitterStatus, TheDemoInAWindowSaysWhereItsFolderWasKept) {
    QTemporaryDir tmp;
    QString why;
    const Left l = run_and_close({"--demo", "--garder"}, tmp.path(), &why);
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(l.closed) << l.err.toStdString();
    ASSERT_TRUE(l.finished) << l.err.toStdString();
    EXPECT_EQ(l.status, 0) << l.err.toStdString();
    const QRegularExpressionMatch m =
        QRegularExpression("machine simulée sur COM7, dossier (\\S+)").match(l.err);
    ASSERT_TRUE(m.hasMatch()) << l.err.toStdString();
    EXPECT_TRUE(l.err.contains("grivo --demo: dossier gardé " + m.captured(1)))
        << l.err.toStdString();
    EXPECT_TRUE(QDir(m.captured(1)).exists("Demo.set"));
    QDir(m.captured(1)).removeRecursively();
}
