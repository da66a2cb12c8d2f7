// The program and the Linux desktop: the three document types registered for the open verb
// (a shared-mime-info package and a desktop entry in the user's data folder), and the open
// requests of a second start, which hands its file to the program already running through
// a local socket of the user's runtime folder and ends.
//
// Nothing is written outside the user's data folder ($XDG_DATA_HOME, else ~/.local/share)
// and the runtime folder ($XDG_RUNTIME_DIR when it is the user's own and closed to others,
// else the program's private temporary folder).
#pragma once
#include <QObject>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QThread;
class QTimer;
class QWidget;

namespace orv {

class CDocManager;

// One document type as the desktop knows it.
struct DesktopFileType {
    std::string extension;  // with its dot: ".smp"
    std::string progId;     // "ORV.Document"
    std::string typeName;   // "ORV Document"
};

// The types of the registered document templates (their document strings' extension, file
// type id and file type name), in registration order; templates without an extension or
// id are left out.
std::vector<DesktopFileType> FileTypesOfTemplates(const CDocManager& docs);

// The MIME type of a document type, made from its file type id: "application/x-orv-document".
std::string MimeTypeOf(const DesktopFileType& type);
// The shared-mime-info package naming every type with its extension's glob.
std::string MimePackageText(const std::vector<DesktopFileType>& types);
// The desktop entry that opens one file ("%f") of those types with the program; empty when
// the program's path cannot be written in an Exec line (not UTF-8, or a control character).
std::string DesktopEntryText(const std::vector<DesktopFileType>& types, const std::string& programPath);

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share; empty when neither is known.
std::string UserDataFolder();

// The file names the registration writes inside the data folder.
inline constexpr const char* kMimePackageFile = "mime/packages/orv-vesku1.xml";
inline constexpr const char* kDesktopEntryFile = "applications/orv-vesku1.desktop";

// Runs one of the desktop's update tools: the program's full path and its arguments, no
// shell. The default starts it detached, so start-up never waits for it.
using DesktopToolRunner = std::function<void(const std::string& program, const std::vector<std::string>& args)>;
void SetDesktopToolRunner(DesktopToolRunner runner);  // null: the default

struct DesktopRegistration {
    bool written = false;       // every file is now as the program wants it
    bool mimeChanged = false;   // the package was (re)written
    bool entryChanged = false;  // the desktop entry was (re)written
};
// Writes the package and the entry into dataFolder where they are missing or differ, and
// then asks the desktop's tools that are on PATH to refresh their caches
// (update-mime-database <data>/mime, update-desktop-database <data>/applications).
DesktopRegistration RegisterDesktopFileTypes(const std::vector<DesktopFileType>& types,
                                             const std::string& programPath, const std::string& dataFolder);

// --------------------------------------------------------------------------------------
// Open requests

// True when path is a folder (not a symbolic link) of this user that no one else may
// enter or change (no permission bits for group or others).
bool IsPrivateFolder(const std::string& path);
// True when path is a socket (not a symbolic link) of this user without permission bits
// for group or others.
bool IsPrivateSocket(const std::string& path);

// The folder of the program's socket: $XDG_RUNTIME_DIR when it is a private folder, else
// the private temporary folder; empty when neither can be had.
std::string OpenRequestFolder();
inline constexpr const char* kOpenRequestSocket = "vesku1.socket";
// The file a program holds locked (flock) while it makes or replaces the shared socket of the
// folder.
inline constexpr const char* kListenClaimFile = "vesku1.listen.lock";
// The file the program listening on the shared socket holds locked (a write lock of its open
// file, fcntl F_OFD_SETLK) for as long as it listens there. Another program tells from it that
// the listening program is there, running or stopped, without connecting to it: a connection
// to a stopped program would wait in its queue until that queue is full.
inline constexpr const char* kListeningFile = "vesku1.listening.lock";
// folder + kOpenRequestSocket; empty when folder is empty.
std::string OpenRequestSocketPath(const std::string& folder);
// The socket of one running program of its own (folder + "vesku1-<pid>.socket"): through it
// another program asks it to bring forward a file it has open. Empty when folder is empty.
std::string OwnOpenRequestSocketPath(const std::string& folder, int64_t pid);
// The folder of the holds on open document files: "vesku1-documents" in folder.
std::string DocumentLockFolderIn(const std::string& folder);

// The longest path a request carries.
inline constexpr uint32_t kMaxOpenRequestPath = 4096;
// True when text may be opened from a request: an absolute path of 1 to kMaxOpenRequestPath
// bytes without a NUL.
bool IsValidOpenRequestPath(const std::string& text);

// The exchange on the socket, in two steps so that a file handed over ends open in exactly
// one program, whatever the listening program is doing and whenever the sender gives up:
//   sender:   kOpenRequestMagic (or, on a program's own socket only, kComeForwardMagic), the
//             path's length (4 bytes, little-endian), the path
//   listener: kOpenRequestTaken, or kOpenRequestRefused and it closes
//   sender:   kOpenRequestConfirm; or it closes without a word: it gave up waiting and
//             opens the file itself
//   listener: the file is queued to be opened, then kOpenRequestDone (on a program's own
//             socket only once the user-interface thread has brought the window forward;
//             see ListenOwn)
// Only a confirmed request is ever opened. A sender that hears kOpenRequestDone, or no
// answer to its confirmation in time (the listener has it and opens it when it can), ends;
// one that hears nothing to its request in time, a refusal, or the connection closed
// without kOpenRequestDone (the listener dropped the request or ended) opens the file itself.
inline constexpr char kOpenRequestMagic[4] = {'O', 'R', 'V', '2'};
// A request of a program's own socket to bring the window of the file forward without giving
// it the keys: its sender shows a box above it next, which takes them. A request with
// kOpenRequestMagic gives the window brought forward the keys too.
inline constexpr char kComeForwardMagic[4] = {'O', 'R', 'V', 'F'};
inline constexpr char kOpenRequestRefused = 0, kOpenRequestTaken = 1, kOpenRequestDone = 2;
inline constexpr char kOpenRequestConfirm = 'Y';
// How long the listener waits for the sender's request and then for its confirmation.
inline constexpr int kOpenRequestPeerTimeoutMs = 5000;
// How long a program waits for another one that is making or replacing the shared socket
// before it goes on without waiting; one that is stopped is not waited for. Only a start
// waits, before it listens on any socket: a program that looks after the shared socket later
// tries the claim without waiting, and goes on without it once it has been held that long.
inline constexpr int kListenClaimWaitMs = 2000;

// Hands absolutePath to the program listening on socketPath: true when that program has the
// request (the caller ends). A socket that is not private, a listener of another user, no
// answer within timeoutMs, a refusal: false, and the caller opens the file itself. While the
// listener's queue of waiting connections is full (it is stopped, say) the sender sleeps until
// a place comes free or its time is up.
// nobodyListening (may be null) tells that no program listens on socketPath at all (no
// socket there, or the connection refused), as against one that is busy, stopped or refused.
bool SendOpenRequest(const std::string& socketPath, const std::string& absolutePath, int timeoutMs = 3000,
                     bool* nobodyListening = nullptr);
// Asks the program of the own socket socketPath to bring forward the window of absolutePath,
// without the keys (the caller shows a box above it next), and waits until it has (its
// user-interface thread handled the request and the window system has the raise), waitMs at
// most in all: true when it said so in time. A program that has not got to it by then has
// the request withdrawn, and does not bring anything forward later. A SendOpenRequest to the
// own socket brings the window forward with the keys.
bool AskToBringForward(const std::string& socketPath, const std::string& absolutePath, int waitMs);
// How long a program that refuses a file held elsewhere waits for the holder to come forward
// before it says so: long enough for a holder that is free, short for one that is stopped.
inline constexpr int kBringForwardWaitMs = 1500;

// Qt looks into the runtime folder as the application object is made, and where
// $XDG_RUNTIME_DIR is not a folder it takes (the user's own, mode 0700) it makes one of its
// own, "runtime-<user>" in the temporary folder, or makes $XDG_RUNTIME_DIR itself. While an
// object of this class lives, Qt is shown the program's private temporary folder instead,
// which it takes as it is; the program's own code, and the programs it starts, see
// $XDG_RUNTIME_DIR as it was once the object has gone. Made before the application object,
// and gone right after it is made.
class CRuntimeFolderForQt {
public:
    CRuntimeFolderForQt();
    ~CRuntimeFolderForQt();
    CRuntimeFolderForQt(const CRuntimeFolderForQt&) = delete;
    CRuntimeFolderForQt& operator=(const CRuntimeFolderForQt&) = delete;
    // Whether Qt is shown another folder than $XDG_RUNTIME_DIR.
    bool Replaced() const { return m_replaced; }

private:
    bool m_replaced = false;
    bool m_hadValue = false;
    std::string m_value;
};

// Why the programs of the user cannot meet in their runtime folder, for a message to the
// user: the folder and what is wrong with it; folder empty when nothing is. folderUsed is the
// folder the program uses (OpenRequestFolder), holdsWork whether the holds on open files
// could be set up there, listeningWorks whether the program listens on its own socket there.
// A $XDG_RUNTIME_DIR that had to be passed over is named too, though the private temporary
// folder stands in for it: programs that can use it meet there, not with this one.
struct RuntimeFolderProblem {
    std::string folder;  // without a trailing '/'
    std::string reason;  // "belongs to another user", "is not writable", ...
    bool holds = false;  // the holds cannot work (else only the hand-over of later starts)
};
RuntimeFolderProblem FindRuntimeFolderProblem(const std::string& folderUsed, bool holdsWork, bool listeningWorks);

// Starts program (the bytes of its path) with argument as its one argument, detached: in a
// session of its own and not this program's child, so it outlives this program. The argument
// goes as the bytes it is: a file name that is not valid UTF-8 would become the name of
// another file, or of none, through a QString. False when the start could not be set off.
bool StartDetachedProgram(const std::string& program, const std::string& argument);
// What a program that quits does with a file handed over to it but not yet opened: it starts
// this program again for the file, which hands it to whichever program listens by then, or
// opens it itself.
bool HandOnToNewProgram(const std::string& path);

// Gives window the keys at the request of another program (a later start that handed over a
// file, a program whose box said this one has the file): the window is raised and activated.
// Where no window manager moves the keys (X11 without one that takes _NET_ACTIVE_WINDOW),
// the window takes them itself, stamped with the window system's current time: this program
// may have had no event of the user for long, and the window system ignores a move of the
// keys stamped before the last one (the other program's, when its box closed).
void TakeTheKeys(QWidget* window);
// What TakeTheKeys does (for tests; null: the default).
void SetKeysTaker(std::function<void(QWidget* window)> taker);

class COpenRequestListener;

// The listening side. The sockets live on a thread of their own, so a request is read and
// answered at once even while the user-interface thread is busy (a long read, an import);
// each confirmed request waits in this object's queue until the user-interface thread is
// free, and is then handed to onOpen there. What is still queued when the program stops
// listening (Stop) is the caller's to pass on, so a file once taken is never dropped.
class COpenRequestServer : public QObject {
    Q_OBJECT
public:
    // What onOpen is told with the path: whether the window of the file is to take the keys
    // too (every request but a kComeForwardMagic one).
    using OpenHandler = std::function<void(const std::string& path, bool takeTheKeys)>;
    explicit COpenRequestServer(OpenHandler onOpen, QObject* parent = nullptr);
    explicit COpenRequestServer(std::function<void(const std::string& path)> onOpen, QObject* parent = nullptr);
    ~COpenRequestServer() override;

    // Listens on socketPath, the socket that later starts hand their files to. A socket left
    // there by a program that ended is replaced; a program still listening there, or a file
    // there that is not this user's private socket, is left alone and nothing is listened
    // to (false). This program then keeps looking, by the same rules, and takes the socket
    // over once no one listens there any more (the listening program quit or was killed),
    // so that later starts still find a running program.
    bool Listen(const std::string& socketPath);
    bool IsListening() const { return m_bListening.load(); }
    // Listens on this program's own socket as well, where another program asks it to bring
    // forward a file it has open. Such a request is handed to onOpen only when canHandleNow
    // (null: always) says the user-interface thread can bring the window forward at once,
    // and the sender hears it is done only after that, once the window system has it; one
    // whose sender hangs up first is withdrawn, so nothing comes forward over what the
    // sender shows meanwhile. What the program does when asked to bring a file forward is
    // onOpen's.
    bool ListenOwn(const std::string& socketPath, std::function<bool()> canHandleNow = nullptr);

    // Stops listening on every socket: from now on no request is answered "taken" (a later
    // start opens its file itself), exchanges under way are dropped unconfirmed, and the
    // requests confirmed but not yet handed to onOpen are returned, oldest first.
    std::vector<std::string> Stop();

private:
    // A confirmed request waiting for the user-interface thread. handled is set for a request
    // of the own socket: it is run on the listening thread once onOpen has handled it.
    struct PendingOpen {
        std::string path;
        uint64_t ticket = 0;
        std::function<void()> handled;
        bool takeTheKeys = true;
    };
    // Listens on socketPath on the listening thread (false once stopped); own: the program's
    // own socket, else the shared one, which is looked after until it can be taken.
    bool ListenAt(const std::string& socketPath, bool own);
    // On the listening thread: queues a confirmed request; its ticket, 0 once stopped.
    uint64_t Queue(const std::string& path, std::function<void()> handled, bool takeTheKeys);
    // On the listening thread: the sender of that request hung up before it was handled.
    void Withdraw(uint64_t ticket);
    // On the user-interface thread: hands the queued requests to onOpen.
    void Deliver();

    OpenHandler m_onOpen;
    std::function<bool()> m_canHandleOwnNow;
    QThread* m_thread;
    QObject* m_threadContext;                        // lives on m_thread
    std::vector<COpenRequestListener*> m_listeners;  // live on m_thread
    std::atomic<bool> m_bListening{false};
    std::mutex m_mutex;
    std::deque<PendingOpen> m_pending;  // under m_mutex
    uint64_t m_lastTicket = 0;          // under m_mutex
    bool m_bStopped = false;            // under m_mutex
    bool m_bDelivering = false;
    QTimer* m_ownRetry;
};

}  // namespace orv
