#include "app/desktopintegration.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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

constexpr char kTaken = 1, kRefused = 0;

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

std::string OpenRequestFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime)) {
        std::string folder = runtime;
        if (folder.back() != '/') folder += '/';
        return folder;
    }
    return GetTempFolder();
}

std::string OpenRequestSocketPath(const std::string& folder) {
    if (folder.empty()) return std::string();
    return folder + (folder.back() == '/' ? "" : "/") + kOpenRequestSocket;
}

bool IsValidOpenRequestPath(const std::string& text) {
    return !text.empty() && text.size() <= kMaxOpenRequestPath && text[0] == '/' &&
           text.find('\0') == std::string::npos;
}

bool SendOpenRequest(const std::string& socketPath, const std::string& absolutePath, int timeoutMs) {
    if (!IsValidOpenRequestPath(absolutePath)) return false;
    if (!IsPrivateFolder(ParentFolder(socketPath)) || !IsPrivateSocket(socketPath)) return false;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath));
    if (!socket.waitForConnected(timeoutMs)) return false;
    if (PeerUid(socket.socketDescriptor()) != static_cast<long>(getuid())) {
        socket.abort();
        return false;
    }
    const auto size = static_cast<uint32_t>(absolutePath.size());
    const char header[4] = {static_cast<char>(size & 0xFF), static_cast<char>((size >> 8) & 0xFF),
                            static_cast<char>((size >> 16) & 0xFF), static_cast<char>((size >> 24) & 0xFF)};
    socket.write(header, 4);
    socket.write(absolutePath.data(), static_cast<qint64>(absolutePath.size()));
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    char answer = kRefused;
    return socket.read(&answer, 1) == 1 && answer == kTaken;
}

COpenRequestServer::COpenRequestServer(std::function<void(const std::string&)> onOpen, QObject* parent)
    : QObject(parent), m_onOpen(std::move(onOpen)), m_server(new QLocalServer(this)) {
    connect(m_server, &QLocalServer::newConnection, this, &COpenRequestServer::OnNewConnection);
}

COpenRequestServer::~COpenRequestServer() { m_server->close(); }

bool COpenRequestServer::IsListening() const { return m_server->isListening(); }

bool COpenRequestServer::Listen(const std::string& socketPath) {
    if (socketPath.empty() || !IsPrivateFolder(ParentFolder(socketPath))) return false;
    const QString name = QString::fromStdString(socketPath);
    struct stat st {};
    if (lstat(socketPath.c_str(), &st) == 0) {
        // Only a socket of this user's own is replaced, and only when no one answers on it.
        if (!IsPrivateSocket(socketPath)) return false;
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500)) {
            probe.abort();
            return false;
        }
        if (!QLocalServer::removeServer(name)) return false;
    }
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) return false;
    if (!IsPrivateSocket(socketPath)) {
        m_server->close();
        return false;
    }
    return true;
}

void COpenRequestServer::OnNewConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Another user's program may not make this one open files.
        if (PeerUid(socket->socketDescriptor()) != static_cast<long>(getuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        // A peer that says nothing is not waited for.
        QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0) OnReadyRead(socket);
    }
}

void COpenRequestServer::OnReadyRead(QLocalSocket* socket) {
    if (socket->property("orvDone").toBool() || socket->bytesAvailable() < 4) return;
    unsigned char header[4];
    if (socket->peek(reinterpret_cast<char*>(header), 4) != 4) return;
    const uint32_t size = header[0] | (header[1] << 8) | (header[2] << 16) | (static_cast<uint32_t>(header[3]) << 24);
    auto answer = [socket](char a) {
        socket->setProperty("orvDone", true);
        socket->write(&a, 1);
        socket->flush();
        socket->disconnectFromServer();
    };
    if (size == 0 || size > kMaxOpenRequestPath) {
        answer(kRefused);
        return;
    }
    if (socket->bytesAvailable() < 4 + static_cast<qint64>(size)) return;
    socket->read(4);
    const QByteArray bytes = socket->read(size);
    const std::string path(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (!IsValidOpenRequestPath(path)) {
        answer(kRefused);
        return;
    }
    answer(kTaken);
    // Opened after the answer: the open may ask questions, and the sender is not kept waiting.
    QTimer::singleShot(0, this, [this, path] {
        if (m_onOpen) m_onOpen(path);
    });
}

}  // namespace orv
