#include "app/desktopintegration.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>

#include "framework/core/doctemplate.h"
#include "framework/core/tempdir.h"

namespace orv {

namespace {

DesktopToolRunner& ToolRunner() {
    static DesktopToolRunner runner;
    return runner;
}

std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

bool IsValidUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUtf8() ==
           QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// One argument of an Exec line: quoted, with the characters that quoting leaves special
// escaped, then the escapes of a string value and the field-code percent doubled.
std::string ExecArgument(const std::string& arg) {
    std::string quoted = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    for (char c : quoted) {
        if (c == '\\') out += "\\\\";
        else if (c == '%') out += "%%";
        else out += c;
    }
    return out;
}

std::string ReadWhole(const std::filesystem::path& path, bool& exists) {
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    if (!exists) return std::string();
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes text to path unless it holds that already: a new file beside it, renamed over it,
// so a reader never sees half a file. changed tells whether it was written.
bool WriteIfDifferent(const std::filesystem::path& path, const std::string& text, bool& changed) {
    changed = false;
    bool exists = false;
    if (ReadWhole(path, exists) == text && exists) return true;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return false;
    const std::filesystem::path temp = path.string() + ".new-" + std::to_string(getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    changed = true;
    return true;
}

void RunTool(const char* name, const std::string& folder) {
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (program.isEmpty()) return;
    const std::vector<std::string> args{folder};
    if (ToolRunner()) {
        ToolRunner()(program.toStdString(), args);
        return;
    }
    QProcess::startDetached(program, QStringList{QString::fromStdString(folder)});
}

// The user id of the peer of a connected local socket; -1 when it cannot be told.
long PeerUid(qintptr descriptor) {
    if (descriptor < 0) return -1;
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return -1;
    return static_cast<long>(cred.uid);
}

std::string ParentFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::vector<DesktopFileType> FileTypesOfTemplates(const CDocManager& docs) {
    std::vector<DesktopFileType> types;
    for (int i = 0; i < docs.GetDocTemplateCount(); ++i) {
        const CDocTemplate* t = docs.GetDocTemplate(i);
        if (t == nullptr) continue;
        DesktopFileType type{t->GetDocString(CDocTemplate::filterExt), t->GetDocString(CDocTemplate::regFileTypeId),
                             t->GetDocString(CDocTemplate::regFileTypeName)};
        if (type.extension.size() < 2 || type.extension[0] != '.' || type.progId.empty()) continue;
        types.push_back(std::move(type));
    }
    return types;
}

std::string MimeTypeOf(const DesktopFileType& type) {
    std::string name;
    for (char c : type.progId) {
        const auto u = static_cast<unsigned char>(c);
        name += std::isalnum(u) != 0 ? static_cast<char>(std::tolower(u)) : '-';
    }
    return "application/x-" + name;
}

std::string MimePackageText(const std::vector<DesktopFileType>& types) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const DesktopFileType& t : types) {
        text += "  <mime-type type=\"" + XmlEscaped(MimeTypeOf(t)) + "\">\n";
        text += "    <comment>" + XmlEscaped(t.typeName.empty() ? t.progId : t.typeName) + "</comment>\n";
        text += "    <glob pattern=\"*" + XmlEscaped(t.extension) + "\"/>\n";
        text += "  </mime-type>\n";
    }
    text += "</mime-info>\n";
    return text;
}

std::string DesktopEntryText(const std::vector<DesktopFileType>& types, const std::string& programPath) {
    if (programPath.empty() || programPath[0] != '/' || !IsValidUtf8(programPath)) return std::string();
    for (char c : programPath)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::string();
    std::string mimeTypes;
    for (const DesktopFileType& t : types) mimeTypes += MimeTypeOf(t) + ";";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=ORV\n"
           "Comment=Genetic analysis of pedigree data\n"
           "Exec=" + ExecArgument(programPath) + " %f\n"
           "MimeType=" + mimeTypes + "\n"
           "NoDisplay=true\n"
           "Terminal=false\n";
}

std::string UserDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return data;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share";
    return std::string();
}

void SetDesktopToolRunner(DesktopToolRunner runner) { ToolRunner() = std::move(runner); }

DesktopRegistration RegisterDesktopFileTypes(const std::vector<DesktopFileType>& types,
                                             const std::string& programPath, const std::string& dataFolder) {
    DesktopRegistration r;
    const std::string entry = DesktopEntryText(types, programPath);
    if (types.empty() || entry.empty() || dataFolder.empty() || dataFolder[0] != '/') return r;
    const std::filesystem::path data(dataFolder);
    const bool mime = WriteIfDifferent(data / kMimePackageFile, MimePackageText(types), r.mimeChanged);
    const bool desktop = WriteIfDifferent(data / kDesktopEntryFile, entry, r.entryChanged);
    r.written = mime && desktop;
    if (r.mimeChanged) RunTool("update-mime-database", (data / "mime").string());
    if (r.entryChanged) RunTool("update-desktop-database", (data / "applications").string());
    return r;
}

// --------------------------------------------------------------------------------------
// Open requests

bool IsPrivateFolder(const std::string& path) {
    struct stat st {};
    if (path.empty() || lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

bool IsPrivateSocket(const std::string& path) {
    struct stat st {};
    if (path.empty() || lstat(path.c_str(), &st) != 0) return false;
    return S_ISSOCK(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

namespace {

// Whether Qt takes folder as the runtime folder as it is: a folder (not a symbolic link) of
// the user's own with the mode 0700.
bool QtTakesRuntimeFolder(const char* folder) {
    struct stat st {};
    if (folder == nullptr || folder[0] != '/' || lstat(folder, &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0777) == 0700;
}

}  // namespace

CRuntimeFolderForQt::CRuntimeFolderForQt() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (QtTakesRuntimeFolder(runtime)) return;
    std::string own = GetTempFolder();
    while (own.size() > 1 && own.back() == '/') own.pop_back();
    // Without a private temporary folder Qt does as it does.
    if (own.empty() || !QtTakesRuntimeFolder(own.c_str())) return;
    m_hadValue = runtime != nullptr;
    if (m_hadValue) m_value = runtime;
    m_replaced = qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(own));
}

CRuntimeFolderForQt::~CRuntimeFolderForQt() {
    if (!m_replaced) return;
    // Qt's threads started meanwhile read the environment under the lock these calls take.
    if (m_hadValue) qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(m_value));
    else qunsetenv("XDG_RUNTIME_DIR");
}

std::string OpenRequestFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime)) {
        std::string folder = runtime;
        if (folder.back() != '/') folder += '/';
        return folder;
    }
    return GetTempFolder();
}

namespace {

// name in folder; empty when folder is empty.
std::string InFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return std::string();
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

}  // namespace

std::string OpenRequestSocketPath(const std::string& folder) { return InFolder(folder, kOpenRequestSocket); }

std::string OwnOpenRequestSocketPath(const std::string& folder, int64_t pid) {
    return InFolder(folder, "vesku1-" + std::to_string(pid) + ".socket");
}

std::string DocumentLockFolderIn(const std::string& folder) { return InFolder(folder, "vesku1-documents"); }

RuntimeFolderProblem FindRuntimeFolderProblem(const std::string& folderUsed, bool holdsWork, bool listeningWorks) {
    const auto named = [](std::string folder) {
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder;
    };
    RuntimeFolderProblem problem;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string wanted = runtime != nullptr ? named(runtime) : std::string();
    // A runtime folder passed over: the programs that can use it do not see this one.
    if (!wanted.empty() && named(folderUsed) != wanted) {
        problem.folder = wanted;
        problem.holds = true;
        struct stat st {};
        if (wanted[0] != '/') problem.reason = "is not an absolute path";
        else if (lstat(wanted.c_str(), &st) != 0) problem.reason = "does not exist";
        else if (S_ISLNK(st.st_mode)) problem.reason = "is a symbolic link";
        else if (!S_ISDIR(st.st_mode)) problem.reason = "is not a folder";
        else if (st.st_uid != getuid()) problem.reason = "belongs to another user";
        else if ((st.st_mode & 077) != 0) problem.reason = "is open to other users";
        else problem.reason = "cannot be used";
        return problem;
    }
    if (holdsWork && listeningWorks) return problem;
    problem.folder = folderUsed.empty() ? std::string("the temporary folder") : named(folderUsed);
    problem.holds = !holdsWork;
    const bool writable = !folderUsed.empty() && access(folderUsed.c_str(), W_OK | X_OK) == 0;
    // The longest socket name of a program of its own, with the largest process id there is.
    const std::string longest = OwnOpenRequestSocketPath(folderUsed, std::numeric_limits<int32_t>::max());
    if (folderUsed.empty()) problem.reason = "cannot be made private to this user";
    else if (!writable) problem.reason = "is not writable";
    else if (!holdsWork) problem.reason = "cannot hold its folder vesku1-documents";
    else if (longest.size() >= sizeof(sockaddr_un{}.sun_path)) problem.reason = "has a path too long for a socket";
    else problem.reason = "cannot hold a socket";
    return problem;
}

bool IsValidOpenRequestPath(const std::string& text) {
    return !text.empty() && text.size() <= kMaxOpenRequestPath && text[0] == '/' &&
           text.find('\0') == std::string::npos;
}

namespace {

// What the sender hears: a byte of the listener's, or nothing in time, or the connection
// closed without a byte.
constexpr int kHeardNothing = -1, kHeardClosed = -2;

int ReadListenerByte(QLocalSocket& socket, const QDeadlineTimer& deadline) {
    while (socket.bytesAvailable() < 1) {
        if (socket.state() != QLocalSocket::ConnectedState) return kHeardClosed;
        if (deadline.hasExpired()) return kHeardNothing;
        if (!socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))) &&
            socket.bytesAvailable() < 1) {
            if (socket.state() != QLocalSocket::ConnectedState) return kHeardClosed;
            if (deadline.hasExpired()) return kHeardNothing;
        }
    }
    char byte = 0;
    return socket.read(&byte, 1) == 1 ? static_cast<unsigned char>(byte) : kHeardClosed;
}

}  // namespace

namespace {

// What a sender heard in the end: kOpenRequestDone, nothing to its confirmation in time, or
// kNotTaken (no one there, not in time, refused, or closed before the file was its).
constexpr int kNotTaken = -3;

// A connection to the socket at path, made by deadline: the descriptor (non-blocking, for the
// local socket to take over), or -1 and errno (ECONNREFUSED or ENOENT: no one listens there;
// EAGAIN: the listener's queue stayed full). While the queue is full the connect sleeps until
// the listener takes a connection or the time is up (the socket's send time limit bounds
// it): a connect that does not wait fails at once, and trying again at once would keep a
// core busy for as long as the listener is stopped.
int ConnectBy(const std::string& path, const QDeadlineTimer& deadline) {
    sockaddr_un address {};
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    for (;;) {
        const qint64 left = deadline.isForever() ? 0 : std::max<qint64>(1, deadline.remainingTime());
        const timeval limit{static_cast<time_t>(left / 1000), static_cast<suseconds_t>((left % 1000) * 1000)};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EISCONN) break;
        const int error = errno;
        const bool again = error == EINTR || error == EAGAIN;
        if (!again || deadline.hasExpired()) {
            ::close(fd);
            errno = error;
            return -1;
        }
        // The time limit ran out a moment early, or a signal came: tried again, and never at
        // once twice over.
        if (error == EAGAIN) QThread::msleep(10);
    }
    const timeval none{};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// One request on socketPath (magic: kOpenRequestMagic or kComeForwardMagic); step gives the
// deadline of each wait in turn.
int SendRequest(const std::string& socketPath, const std::string& absolutePath, const char (&magic)[4],
                const std::function<QDeadlineTimer()>& step, bool* nobodyListening) {
    if (nobodyListening != nullptr) *nobodyListening = false;
    if (!IsValidOpenRequestPath(absolutePath)) return kNotTaken;
    if (!IsPrivateFolder(ParentFolder(socketPath)) || !IsPrivateSocket(socketPath)) {
        struct stat st {};
        if (nobodyListening != nullptr) *nobodyListening = lstat(socketPath.c_str(), &st) != 0 && errno == ENOENT;
        return kNotTaken;
    }
    const auto ms = [](const QDeadlineTimer& deadline) {
        return static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
    };
    const int fd = ConnectBy(socketPath, step());
    if (fd < 0) {
        if (nobodyListening != nullptr) *nobodyListening = errno == ECONNREFUSED || errno == ENOENT;
        return kNotTaken;
    }
    QLocalSocket socket;
    if (!socket.setSocketDescriptor(fd, QLocalSocket::ConnectedState)) {
        ::close(fd);
        return kNotTaken;
    }
    if (PeerUid(socket.socketDescriptor()) != static_cast<long>(getuid())) {
        socket.abort();
        return kNotTaken;
    }
    const auto size = static_cast<uint32_t>(absolutePath.size());
    QByteArray request(magic, sizeof magic);
    for (int i = 0; i < 4; ++i) request.append(static_cast<char>((size >> (8 * i)) & 0xFF));
    request.append(absolutePath.data(), static_cast<qsizetype>(absolutePath.size()));
    socket.write(request);
    if (!socket.waitForBytesWritten(ms(step()))) {
        socket.abort();
        return kNotTaken;
    }
    // A listener that does not take the request in time (busy, stopped) is given up on: the
    // connection closes unconfirmed, so the listener drops the request whenever it gets to
    // it, and this start opens the file itself.
    if (ReadListenerByte(socket, step()) != kOpenRequestTaken) {
        socket.abort();
        return kNotTaken;
    }
    // From the confirmation on the file is the listener's: it opens it, or it closes the
    // connection without kOpenRequestDone (it dropped the request: the confirmation came too
    // late, or it ended), and then this start opens the file.
    socket.write(&kOpenRequestConfirm, 1);
    if (!socket.waitForBytesWritten(ms(step()))) {
        // Not sent (the listener closed): abort drops what is still unsent.
        socket.abort();
        return kNotTaken;
    }
    const int done = ReadListenerByte(socket, step());
    socket.abort();
    return done == kOpenRequestDone || done == kHeardNothing ? done : kNotTaken;
}

}  // namespace

bool SendOpenRequest(const std::string& socketPath, const std::string& absolutePath, int timeoutMs,
                     bool* nobodyListening) {
    // No word in time to the confirmation: it waits in the listener's socket, and the
    // listener opens the file when it gets to it; opening it here too would make two.
    return SendRequest(socketPath, absolutePath, kOpenRequestMagic, [timeoutMs] { return QDeadlineTimer(timeoutMs); },
                       nobodyListening) != kNotTaken;
}

bool AskToBringForward(const std::string& socketPath, const std::string& absolutePath, int waitMs) {
    const QDeadlineTimer deadline(waitMs);
    // Hanging up unanswered withdraws the request (see ListenOwn).
    return SendRequest(socketPath, absolutePath, kComeForwardMagic, [deadline] { return deadline; }, nullptr) ==
           kOpenRequestDone;
}

bool StartDetachedProgram(const std::string& program, const std::string& argument) {
    if (program.empty()) return false;
    std::string exe = program, arg = argument;
    char* argv[] = {exe.data(), arg.data(), nullptr};
    // Between fork and exec only calls that are safe in the child of a program with threads.
    // The child starts a session and the program, and ends at once: the program is then no
    // child of this one, which reaps the child here.
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            execv(argv[0], argv);
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    if (child < 0) return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

std::function<void(QWidget*)>& KeysTaker() {
    static std::function<void(QWidget*)> taker;
    return taker;
}

#if QT_CONFIG(xcb)
// The few calls of libX11 that moving the keys takes, by their C signatures (Window and Atom
// are unsigned longs, Bool and Status ints, Time an unsigned long).
using XInternAtomFn = unsigned long (*)(struct _XDisplay*, const char*, int);
using XDefaultRootWindowFn = unsigned long (*)(struct _XDisplay*);
using XGetWindowPropertyFn = int (*)(struct _XDisplay*, unsigned long, unsigned long, long, long, int, unsigned long,
                                     unsigned long*, int*, unsigned long*, unsigned long*, unsigned char**);
using XFreeFn = int (*)(void*);
using XSetInputFocusFn = int (*)(struct _XDisplay*, unsigned long, int, unsigned long);
using XFlushFn = int (*)(struct _XDisplay*);
constexpr unsigned long kXaAtom = 4;
constexpr int kRevertToParent = 2;
constexpr unsigned long kCurrentTime = 0;

struct X11Focus {
    XInternAtomFn internAtom = nullptr;
    XDefaultRootWindowFn rootWindow = nullptr;
    XGetWindowPropertyFn getProperty = nullptr;
    XFreeFn free = nullptr;
    XSetInputFocusFn setInputFocus = nullptr;
    XFlushFn flush = nullptr;
};

const X11Focus* X11FocusCalls() {
    static const X11Focus calls = [] {
        X11Focus x;
        void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) return x;
        x.internAtom = reinterpret_cast<XInternAtomFn>(dlsym(lib, "XInternAtom"));
        x.rootWindow = reinterpret_cast<XDefaultRootWindowFn>(dlsym(lib, "XDefaultRootWindow"));
        x.getProperty = reinterpret_cast<XGetWindowPropertyFn>(dlsym(lib, "XGetWindowProperty"));
        x.free = reinterpret_cast<XFreeFn>(dlsym(lib, "XFree"));
        x.setInputFocus = reinterpret_cast<XSetInputFocusFn>(dlsym(lib, "XSetInputFocus"));
        x.flush = reinterpret_cast<XFlushFn>(dlsym(lib, "XFlush"));
        return x;
    }();
    const bool complete = calls.internAtom != nullptr && calls.rootWindow != nullptr && calls.getProperty != nullptr &&
                          calls.free != nullptr && calls.setInputFocus != nullptr && calls.flush != nullptr;
    return complete ? &calls : nullptr;
}

// Whether a window manager runs that moves the keys on a client's request: the one Qt's
// activation asks through _NET_ACTIVE_WINDOW when the root window's _NET_SUPPORTED names it.
bool WindowManagerMovesTheKeys(const X11Focus& x, struct _XDisplay* display) {
    const unsigned long supported = x.internAtom(display, "_NET_SUPPORTED", 1);
    const unsigned long active = x.internAtom(display, "_NET_ACTIVE_WINDOW", 1);
    if (supported == 0 || active == 0) return false;
    bool found = false;
    for (long offset = 0;;) {
        unsigned long type = 0, count = 0, after = 0;
        int format = 0;
        unsigned char* data = nullptr;
        if (x.getProperty(display, x.rootWindow(display), supported, offset, 1024, 0, kXaAtom, &type, &format, &count,
                          &after, &data) != 0)
            return false;
        if (type == kXaAtom && format == 32 && data != nullptr) {
            const auto* atoms = reinterpret_cast<const unsigned long*>(data);
            found = std::find(atoms, atoms + count, active) != atoms + count;
        }
        if (data != nullptr) x.free(data);
        if (found || after == 0 || count == 0) return found;
        offset += static_cast<long>(count);
    }
}
#endif

void TakeTheKeysOfTheWindowSystem(QWidget* window) {
    window->raise();
    window->activateWindow();
#if QT_CONFIG(xcb)
    // Only a window shown on the screen can have the keys.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->isVisible() || window->isMinimized())
        return;
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    struct _XDisplay* display = x11 != nullptr ? x11->display() : nullptr;
    const X11Focus* x = X11FocusCalls();
    if (display == nullptr || x == nullptr || WindowManagerMovesTheKeys(*x, display)) return;
    // Qt stamps its own move with the time of the last event this program saw, which the
    // window system ignores when another program has moved the keys since.
    x->setInputFocus(display, static_cast<unsigned long>(window->winId()), kRevertToParent, kCurrentTime);
    x->flush(display);
#endif
}

}  // namespace

void TakeTheKeys(QWidget* window) {
    if (window == nullptr) return;
    if (KeysTaker()) KeysTaker()(window);
    else TakeTheKeysOfTheWindowSystem(window);
}

void SetKeysTaker(std::function<void(QWidget*)> taker) { KeysTaker() = std::move(taker); }

namespace {

// The bytes of the running program's path, from the system's link to it: Qt's path of the
// program is a QString, which cannot hold a name that is not UTF-8 (for a program in such a
// folder it is empty). A program replaced on disk since it started is named there as
// deleted: the one now at its place is started.
std::string RunningProgramPath() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<size_t>(n) >= path.size())
        return QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    path.resize(static_cast<size_t>(n));
    constexpr std::string_view kDeleted = " (deleted)";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
    return path;
}

}  // namespace

bool HandOnToNewProgram(const std::string& path) {
    if (QCoreApplication::instance() == nullptr) return false;
    return StartDetachedProgram(RunningProgramPath(), path);
}

namespace {

// Whether every thread of process pid is stopped (by a signal, or by a debugger): false when
// that cannot be told (the process is gone, or not seen from here).
bool EveryThreadStopped(pid_t pid) {
    if (pid <= 0) return false;
    std::error_code ec;
    std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/task", ec), end;
    if (ec) return false;
    bool any = false;
    for (; it != end; it.increment(ec)) {
        if (ec) return false;
        std::ifstream stat(it->path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) return false;
        // The state follows the name in parentheses, which may hold anything.
        const size_t close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size()) return false;
        const char state = line[close + 2];
        if (state != 'T' && state != 't') return false;
        any = true;
    }
    return any;
}

// The process that holds a lock (flock) on the file of fd, as the system lists the locks
// (/proc/locks); 0 when none is listed or it is not seen from here.
pid_t FlockHolderOf(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return 0;
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 00:1a:5678 0 EOF"; a waiter's line has "->" after the number.
        std::istringstream words(line);
        std::string number, kind, advisory, mode, pid, where;
        words >> number >> kind;
        if (kind == "->") words >> kind;
        if (!(words >> advisory >> mode >> pid >> where) || kind != "FLOCK" || where != file) continue;
        return static_cast<pid_t>(std::atoi(pid.c_str()));
    }
    return 0;
}

}  // namespace

// The claim on the shared socket of a folder, held while a program looks at, replaces and
// makes it: programs starting at the same moment do so one after the other, so that none
// removes or replaces a socket another one has just made. A claim takes a moment; one held
// longer than kListenClaimWaitMs, or by a program that is stopped, belongs to a program
// stopped or hung in the middle of it, and this program goes on without the claim rather
// than wait for it for good (its start, its listening and its end would all hang on that
// program).
class CListenClaim {
public:
    explicit CListenClaim(const std::string& folder)
        : m_fd(::open((folder + "/" + kListenClaimFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {}
    ~CListenClaim() {
        if (m_fd >= 0) ::close(m_fd);
    }
    CListenClaim(const CListenClaim&) = delete;
    CListenClaim& operator=(const CListenClaim&) = delete;

    // Takes the claim if it is free now. True also when it cannot be had at all (no file):
    // there is nothing to wait for then.
    bool TryTake() {
        if (m_fd < 0) return true;
        int rc = 0;
        do rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        return rc == 0 || errno != EWOULDBLOCK;
    }
    // Whether the program holding the claim is stopped: it does nothing with it until it is
    // continued, so it is not waited for.
    bool HolderStopped() const { return EveryThreadStopped(FlockHolderOf(m_fd)); }
    // Takes the claim, waiting for a holder that goes on, kListenClaimWaitMs at most; only
    // for a start, before the program answers anything. True when taken.
    bool Take() {
        const QDeadlineTimer deadline(kListenClaimWaitMs);
        while (!TryTake()) {
            if (deadline.hasExpired() || HolderStopped()) return false;
            QThread::msleep(10);
        }
        return true;
    }

private:
    int m_fd;
};

// The lock of kListeningFile in a folder, as the program listening on the shared socket
// holds it. The file stays open from the first hold until the program stops listening for
// good: a program whose server failed for want of descriptors lets the lock go without
// freeing one, and takes it again, when it listens again, without needing one.
class CListeningLock {
public:
    CListeningLock() = default;
    ~CListeningLock() { Close(); }
    CListeningLock(const CListeningLock&) = delete;
    CListeningLock& operator=(const CListeningLock&) = delete;

    // Takes the lock: false when another program holds it, or it cannot be had.
    bool Hold(const std::string& folder) {
        if (m_held) return true;
        if (m_fd < 0)
            m_fd = ::open((folder + "/" + kListeningFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) return false;
        m_held = Set(F_WRLCK);
        return m_held;
    }
    // Lets the lock go; the file stays open.
    void LetGo() {
        if (m_held) Set(F_UNLCK);
        m_held = false;
    }
    void Close() {
        if (m_fd >= 0) ::close(m_fd);  // the lock with it
        m_fd = -1;
        m_held = false;
    }

private:
    bool Set(short type) {
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        return ::fcntl(m_fd, F_OFD_SETLK, &lock) == 0;
    }
    int m_fd = -1;
    bool m_held = false;
};

namespace {

// Whether a program holds the lock of kListeningFile in folder (it listens on the shared
// socket, stopped or not). Only looked at, not taken: two programs looking at the same
// moment both see it free.
bool ListeningHeldIn(const std::string& folder) {
    // Not opened for writing, nor made: looking changes nothing; and a file that is not a
    // regular one is never waited on.
    const int fd = ::open((folder + "/" + kListeningFile).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// Whether a program listens on the shared socket at path by its lock, without a connection:
// a program holds the lock, and a socket file is there. One whose file went (removed by
// hand, say) is listened to by none: a new socket is made there, though it keeps its lock.
bool ListeningOnSharedSocket(const std::string& path) {
    struct stat st {};
    const std::string folder = ParentFolder(path);
    return IsPrivateFolder(folder) && ::lstat(path.c_str(), &st) == 0 && ListeningHeldIn(folder);
}

}  // namespace

// A listening socket made at path, readable and writable by the user alone: -1 when
// something is there already (bind never replaces a file) or it cannot be made.
int NewListeningSocket(const std::string& path) {
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // The queue the local server would give it.
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 50) != 0) {
        ::unlink(path.c_str());
        ::close(fd);
        return -1;
    }
    return fd;
}

// One request on the listening thread: read, answered, and, once confirmed, queued to be
// opened on the user-interface thread.
// What the listeners do with a confirmed request, on the listening thread: queue gives the
// request to the user-interface thread (its ticket; 0 once the program stops listening);
// for a request of the own socket handled is then run on the listening thread once that
// thread has handled it, and withdraw takes back one whose sender has hung up.
struct OpenRequestQueue {
    std::function<uint64_t(const std::string& path, std::function<void()> handled, bool takeTheKeys)> queue;
    std::function<void(uint64_t ticket)> withdraw;
};

class COpenRequestExchange : public QObject {
public:
    COpenRequestExchange(QLocalSocket* socket, const OpenRequestQueue& queue, bool own)
        : QObject(socket), m_socket(socket), m_queue(queue), m_own(own) {
        connect(socket, &QLocalSocket::readyRead, this, [this] { Go(); });
        connect(socket, &QLocalSocket::disconnected, this, [this] {
            // What the sender wrote before it closed is still read.
            Go();
            Drop();
        });
        // A peer that says nothing is not waited for.
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] {
            // What arrived while this thread was held up (a stopped program continued) counts.
            if (m_socket->state() == QLocalSocket::ConnectedState) m_socket->waitForReadyRead(0);
            Go();
            Drop();
        });
        m_deadline.start(kOpenRequestPeerTimeoutMs);
        Go();
    }

private:
    enum class Step { Request, Confirm, Handling, Finished };

    void Answer(char byte) {
        m_socket->write(&byte, 1);
        m_socket->flush();
    }
    void Drop() {
        if (m_step == Step::Finished) return;
        // The sender gave up waiting for its window to come forward: it shows what it has to
        // say now, and a window raised later would cover it.
        if (m_step == Step::Handling) m_queue.withdraw(m_ticket);
        m_step = Step::Finished;
        m_deadline.stop();
        m_socket->abort();
        m_socket->deleteLater();
    }
    void Finish() {
        m_step = Step::Finished;
        m_deadline.stop();
        m_socket->disconnectFromServer();
        if (m_socket->state() == QLocalSocket::UnconnectedState) m_socket->deleteLater();
    }
    void Go() {
        if (m_step == Step::Request) ReadRequest();
        if (m_step == Step::Confirm) ReadConfirmation();
    }
    void ReadRequest() {
        constexpr qint64 kHeader = sizeof kOpenRequestMagic + 4;
        if (m_socket->bytesAvailable() < kHeader) return;
        unsigned char header[kHeader];
        if (m_socket->peek(reinterpret_cast<char*>(header), kHeader) != kHeader) return;
        const uint32_t size =
            header[4] | (header[5] << 8) | (header[6] << 16) | (static_cast<uint32_t>(header[7]) << 24);
        // A request of another make (or of an older program, which would open at once
        // without a confirmation) is refused, and its sender opens the file itself. Only a
        // program's own socket brings a window forward without the keys.
        const bool open = std::memcmp(header, kOpenRequestMagic, sizeof kOpenRequestMagic) == 0;
        const bool comeForward = m_own && std::memcmp(header, kComeForwardMagic, sizeof kComeForwardMagic) == 0;
        if ((!open && !comeForward) || size == 0 || size > kMaxOpenRequestPath) {
            Answer(kOpenRequestRefused);
            Finish();
            return;
        }
        if (m_socket->bytesAvailable() < kHeader + static_cast<qint64>(size)) return;
        m_socket->read(kHeader);
        const QByteArray bytes = m_socket->read(size);
        m_path.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
        m_takeTheKeys = open;
        if (!IsValidOpenRequestPath(m_path)) {
            Answer(kOpenRequestRefused);
            Finish();
            return;
        }
        Answer(kOpenRequestTaken);
        m_step = Step::Confirm;
        m_deadline.start(kOpenRequestPeerTimeoutMs);
    }
    void ReadConfirmation() {
        if (m_socket->bytesAvailable() < 1) return;
        char byte = 0;
        if (m_socket->read(&byte, 1) != 1 || byte != kOpenRequestConfirm) {
            Drop();
            return;
        }
        // Queued before the sender hears it is done: a program that ends between the two
        // closes the connection unanswered, and the sender opens the file itself. A program
        // that has begun to quit queues nothing and drops the request the same way.
        if (!m_own) {
            if (m_queue.queue(m_path, nullptr, true) == 0) {
                Drop();
                return;
            }
            Answer(kOpenRequestDone);
            Finish();
            return;
        }
        // A request of the own socket is done only once the user-interface thread has
        // brought the window forward: the sender waits for that before it shows anything.
        const QPointer<COpenRequestExchange> self(this);
        m_ticket = m_queue.queue(
            m_path,
            [self] {
                if (self != nullptr) self->Handled();
            },
            m_takeTheKeys);
        if (m_ticket == 0) {
            Drop();
            return;
        }
        m_step = Step::Handling;
        m_deadline.start(kOpenRequestPeerTimeoutMs);
    }
    void Handled() {
        if (m_step != Step::Handling) return;
        Answer(kOpenRequestDone);
        Finish();
    }

    QLocalSocket* m_socket;
    OpenRequestQueue m_queue;
    bool m_own;
    QTimer m_deadline;
    Step m_step = Step::Request;
    std::string m_path;
    bool m_takeTheKeys = true;
    uint64_t m_ticket = 0;
};

namespace {

// True only when a connection to the socket at path is refused: no program listens there.
// A program that is stopped or busy, with its queue of waiting connections full, still
// listens (the connection would have to wait), and so does one that takes the connection.
// A connection taken into the queue of a stopped program stays there, closed or not, until
// that program goes on: the shared socket is looked at through kListeningFile first.
bool NoOneListensOn(const std::string& path) {
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int rc = 0;
    do rc = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    while (rc != 0 && errno == EINTR);
    const bool refused = rc != 0 && errno == ECONNREFUSED;
    close(fd);
    return refused;
}

// How many exchanges are under way at most: well under the program's limit of open files,
// so that a crowd of connections that say nothing cannot take every descriptor of the
// program (its accept would fail). Later connections wait, a few in the server's queue and
// the rest in the system's, and are taken as exchanges end (a silent one at its time limit).
int MaxOpenRequestExchanges() {
    rlimit limit{};
    rlim_t files = 1024;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) files = limit.rlim_cur;
    return static_cast<int>(std::clamp<rlim_t>(files / 4, 4, 256));
}
constexpr int kWaitingOpenRequestConnections = 4;
// How often the listener makes sure it still listens.
constexpr int kListeningCheckMs = 250;
// How often a program that does not listen on the shared socket looks whether the program
// that does is still there: through the lock that program holds, and, where no program holds
// it (one of an older make listens), by connecting to it, which drops the connection.
constexpr int kTakeOverCheckMs = 1000;
// How soon a request of the own socket is offered again to a user-interface thread that
// could not bring its window forward (a modal window or a menu was up).
constexpr int kOwnRequestRetryMs = 200;

}  // namespace

// The listening socket and its exchanges, on the listening thread. Nothing here waits on
// another program: this thread answers the program's own socket too.
class COpenRequestListener : public QObject {
public:
    // own: the program's own socket; else the shared one. listening (may be null) is told
    // whether this program listens on the socket whenever that changes.
    COpenRequestListener(OpenRequestQueue queue, bool own, std::function<void(bool)> listening)
        : m_queue(std::move(queue)), m_own(own), m_listening(std::move(listening)) {}

    // Listens on socketPath: true when it does. The shared socket is looked after even when
    // another program listens there (false), and taken over once that program has gone. The
    // caller has the folder's claim on the shared socket, or has given up on it; or it has
    // seen another program listen there (elsewhere), and the socket is only looked after.
    bool Listen(const std::string& socketPath, bool elsewhere) {
        const Listening result = elsewhere ? Listening::Elsewhere : ListenOn(socketPath);
        if (result != Listening::Yes && m_own) {
            Close();
            return false;
        }
        // The server stops for good, and takes its socket file away, when an accept fails
        // (out of descriptors, for one): the same path is then listened to again as soon as
        // it can be, unless another program listens there by then. The shared socket is
        // listened to again whenever no other program listens there any more.
        m_socketPath = socketPath;
        if (m_check == nullptr) {
            m_check = new QTimer(this);
            connect(m_check, &QTimer::timeout, this, [this] { Check(); });
        }
        m_check->start(result == Listening::Yes ? kListeningCheckMs : kTakeOverCheckMs);
        SetListening(result == Listening::Yes);
        return result == Listening::Yes;
    }
    // Stops listening (the socket file goes) and drops the exchanges under way.
    void Close() {
        delete m_server;  // its sockets with it
        m_server = nullptr;
        m_listeningLock.Close();
        m_socketPath.clear();  // and it is not listened to again
        if (m_check != nullptr) m_check->stop();
        SetListening(false);
    }

private:
    enum class Listening { Yes, No, Elsewhere };

    void Check() {
        if (m_socketPath.empty()) return;
        if (m_server != nullptr && m_server->isListening()) {
            // The lock another program held as it left the socket (its server had failed)
            // is this program's once that program has let it go.
            if (!m_own) m_listeningLock.Hold(ParentFolder(m_socketPath));
            return;
        }
        m_listeningLock.LetGo();
        Listening result = Listening::No;
        if (m_own) {
            // The own socket is this process's alone (its name holds the process id): no
            // other program makes it, and nothing is claimed for it.
            result = ListenOn(m_socketPath);
        } else {
            const std::string folder = ParentFolder(m_socketPath);
            if (ListeningOnSharedSocket(m_socketPath)) {
                // The listening program is there, running or stopped: nothing is claimed and
                // no connection is made.
                m_claimHeld.invalidate();
                result = Listening::Elsewhere;
            } else {
                CListenClaim claim(folder);
                if (!claim.TryTake() && !claim.HolderStopped()) {
                    // Another program makes the socket now: looked at again at the next
                    // check, and gone on without once it has held the claim too long.
                    if (!m_claimHeld.isValid()) m_claimHeld.start();
                    if (!m_claimHeld.hasExpired(kListenClaimWaitMs)) return;
                }
                m_claimHeld.invalidate();
                result = ListenOn(m_socketPath);
            }
        }
        switch (result) {
            case Listening::Yes:
                m_check->setInterval(kListeningCheckMs);
                SetListening(true);
                break;
            case Listening::Elsewhere:
                // Another program has the socket: the own one is its for good; the shared
                // one is looked at again, less often.
                SetListening(false);
                if (m_own) m_check->stop();
                else m_check->setInterval(kTakeOverCheckMs);
                break;
            case Listening::No: break;
        }
    }
    void SetListening(bool on) {
        if (m_listening) m_listening(on);
    }

    Listening ListenOn(const std::string& socketPath) {
        const std::string folder = ParentFolder(socketPath);
        if (socketPath.empty() || !IsPrivateFolder(folder)) return Listening::Elsewhere;
        const QString name = QString::fromStdString(socketPath);
        struct stat st {};
        if (lstat(socketPath.c_str(), &st) == 0) {
            // Only a socket of this user's own is replaced, and only when no one listens on it.
            if (!IsPrivateSocket(socketPath)) return Listening::Elsewhere;
            if (!m_own && ListeningHeldIn(folder)) return Listening::Elsewhere;
            if (!NoOneListensOn(socketPath)) return Listening::Elsewhere;
            if (!QLocalServer::removeServer(name)) return Listening::No;
        }
        // Made here rather than by the local server, which would make it beside and rename it
        // into place, over a socket another program made meanwhile.
        const int fd = NewListeningSocket(socketPath);
        if (fd < 0) return lstat(socketPath.c_str(), &st) == 0 ? Listening::Elsewhere : Listening::No;
        if (m_server == nullptr) {
            m_server = new QLocalServer(this);
            m_server->setMaxPendingConnections(kWaitingOpenRequestConnections);
            connect(m_server, &QLocalServer::newConnection, this, [this] { OnNewConnection(); });
        }
        if (!m_server->listen(static_cast<qintptr>(fd))) return Listening::No;
        if (!IsPrivateSocket(socketPath)) {
            m_server->close();
            return Listening::Elsewhere;
        }
        // Held from now on, while the program listens there; a program that left its socket
        // behind unlistened may still hold it a moment (see Check).
        if (!m_own) m_listeningLock.Hold(folder);
        return Listening::Yes;
    }

    void OnNewConnection() {
        while (m_server != nullptr && m_exchanges < m_maxExchanges) {
            QLocalSocket* socket = m_server->nextPendingConnection();
            if (socket == nullptr) break;
            // Its place goes to the next waiting connection once it is gone.
            ++m_exchanges;
            connect(socket, &QObject::destroyed, this, [this] {
                --m_exchanges;
                QMetaObject::invokeMethod(this, [this] { OnNewConnection(); }, Qt::QueuedConnection);
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // Another user's program may not make this one open files.
            if (PeerUid(socket->socketDescriptor()) != static_cast<long>(getuid())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            new COpenRequestExchange(socket, m_queue, m_own);
        }
    }

    OpenRequestQueue m_queue;
    bool m_own;
    std::function<void(bool)> m_listening;
    QLocalServer* m_server = nullptr;
    std::string m_socketPath;
    QTimer* m_check = nullptr;
    CListeningLock m_listeningLock;  // held while this program listens on the shared socket
    QElapsedTimer m_claimHeld;  // since the claim was first seen held by another program, in a row
    int m_exchanges = 0;
    const int m_maxExchanges = MaxOpenRequestExchanges();
};

COpenRequestServer::COpenRequestServer(std::function<void(const std::string&)> onOpen, QObject* parent)
    : COpenRequestServer(onOpen ? OpenHandler([onOpen = std::move(onOpen)](const std::string& path, bool) { onOpen(path); })
                                : OpenHandler(),
                         parent) {}

COpenRequestServer::COpenRequestServer(OpenHandler onOpen, QObject* parent)
    : QObject(parent),
      m_onOpen(std::move(onOpen)),
      m_thread(new QThread(this)),
      m_threadContext(new QObject()),
      m_ownRetry(new QTimer(this)) {
    m_thread->setObjectName("vesku1 open requests");
    m_threadContext->moveToThread(m_thread);
    m_thread->start();
    m_ownRetry->setSingleShot(true);
    m_ownRetry->setInterval(kOwnRequestRetryMs);
    connect(m_ownRetry, &QTimer::timeout, this, [this] { Deliver(); });
}

COpenRequestServer::~COpenRequestServer() {
    Stop();
    m_thread->quit();
    m_thread->wait();
    for (COpenRequestListener* listener : m_listeners) delete listener;
    delete m_threadContext;
}

uint64_t COpenRequestServer::Queue(const std::string& path, std::function<void()> handled, bool takeTheKeys) {
    uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStopped) return 0;
        ticket = ++m_lastTicket;
        m_pending.push_back({path, ticket, std::move(handled), takeTheKeys});
    }
    // Handed on once the user-interface thread is free; not at all when this object has
    // gone by then (Stop has returned what was queued).
    QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
    return ticket;
}

void COpenRequestServer::Withdraw(uint64_t ticket) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [ticket](const PendingOpen& p) { return p.ticket == ticket; }),
                    m_pending.end());
}

void COpenRequestServer::Deliver() {
    // onOpen may show a box, and the window system's sync below runs events: a call made
    // meanwhile leaves the requests that came to the call under way.
    if (m_bDelivering) return;
    m_bDelivering = true;
    bool ownWaiting = false;
    for (;;) {
        const bool ownNow = !m_canHandleOwnNow || m_canHandleOwnNow();
        PendingOpen request;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto next = std::find_if(m_pending.begin(), m_pending.end(),
                                           [ownNow](const PendingOpen& p) { return !p.handled || ownNow; });
            if (next == m_pending.end()) {
                ownWaiting = !m_pending.empty();
                break;
            }
            request = std::move(*next);
            m_pending.erase(next);
        }
        if (m_onOpen) m_onOpen(request.path, request.takeTheKeys);
        if (request.handled) {
            // The raise reaches the window system before the sender hears it is done, so
            // what the sender shows next comes above the window brought forward.
            if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) QGuiApplication::sync();
            QMetaObject::invokeMethod(m_threadContext, std::move(request.handled), Qt::QueuedConnection);
        }
    }
    m_bDelivering = false;
    // A request of the own socket that could not be handled now is offered again shortly,
    // as long as its sender waits for it.
    if (ownWaiting && !m_ownRetry->isActive()) m_ownRetry->start();
}

std::vector<std::string> COpenRequestServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopped = true;
    }
    // The sockets close on their own thread; exchanges under way go with them, unconfirmed.
    if (!m_listeners.empty() && m_thread->isRunning())
        QMetaObject::invokeMethod(
            m_listeners.front(), [this] {
                for (COpenRequestListener* listener : m_listeners) listener->Close();
            },
            Qt::BlockingQueuedConnection);
    m_ownRetry->stop();
    m_bListening = false;
    // The files handed over are the caller's to pass on; the requests to bring a window
    // forward go unanswered (their senders have heard nothing, and give up).
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> pending;
    for (const PendingOpen& p : m_pending)
        if (!p.handled) pending.push_back(p.path);
    m_pending.clear();
    return pending;
}

bool COpenRequestServer::ListenAt(const std::string& socketPath, bool own) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStopped) return false;
    }
    OpenRequestQueue queue{[this](const std::string& p, std::function<void()> handled, bool takeTheKeys) {
                               return Queue(p, std::move(handled), takeTheKeys);
                           },
                           [this](uint64_t ticket) { Withdraw(ticket); }};
    std::function<void(bool)> listening;
    if (!own) listening = [this](bool on) { m_bListening = on; };
    auto* listener = new COpenRequestListener(std::move(queue), own, std::move(listening));
    listener->moveToThread(m_thread);
    // The wait for a program making the shared socket is the caller's, here: the listening
    // thread may answer the own socket already. Where a program listens there, nothing is
    // claimed or touched, and the socket is only looked after.
    const std::string folder = ParentFolder(socketPath);
    const bool elsewhere = !own && ListeningOnSharedSocket(socketPath);
    std::unique_ptr<CListenClaim> claim;
    if (!own && !elsewhere && IsPrivateFolder(folder)) {
        claim = std::make_unique<CListenClaim>(folder);
        claim->Take();
    }
    bool ok = false;
    QMetaObject::invokeMethod(listener, [&] { ok = listener->Listen(socketPath, elsewhere); },
                              Qt::BlockingQueuedConnection);
    claim.reset();
    // The shared socket's listener stays to take the socket over later.
    if (!ok && own) {
        delete listener;
        return false;
    }
    m_listeners.push_back(listener);
    return ok;
}

bool COpenRequestServer::Listen(const std::string& socketPath) {
    const bool ok = ListenAt(socketPath, false);
    return ok || m_bListening;
}

bool COpenRequestServer::ListenOwn(const std::string& socketPath, std::function<bool()> canHandleNow) {
    m_canHandleOwnNow = std::move(canHandleNow);
    return ListenAt(socketPath, true);
}

}  // namespace orv
