/*
 * Reads Caps, Num and Scroll Lock as a bit set of kIndicator flags. An installed source replaces
 * the platform read entirely. Otherwise, on the xcb platform, libX11 is loaded at run time, and
 * the indicator index of each named lock is resolved once per display and cached; each read then
 * asks for the indicator state and maps those bits. Every failed step yields nullopt.
 */
#include "framework/ui/keyindicators.h"

#include <dlfcn.h>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <array>

namespace orv {

namespace {

KeyIndicatorSource& Source() {
    static KeyIndicatorSource source;
    return source;
}

#if QT_CONFIG(xcb)
// The few calls of libX11 the reader makes, by their C signatures (Atom is an unsigned long,
// Bool and Status are ints).
using XInternAtomFn = unsigned long (*)(struct _XDisplay*, const char*, int);
using XkbUseExtensionFn = int (*)(struct _XDisplay*, int*, int*);
using XkbGetNamedIndicatorFn = int (*)(struct _XDisplay*, unsigned long, int*, int*, void*, int*);
using XkbGetIndicatorStateFn = int (*)(struct _XDisplay*, unsigned int, unsigned int*);
constexpr unsigned int kXkbUseCoreKbd = 0x0100;

struct X11Indicators {
    struct _XDisplay* display = nullptr;
    bool usable = false;
    XkbGetIndicatorStateFn getState = nullptr;
    // The indicator index of Caps Lock, Num Lock and Scroll Lock on this keyboard (-1: none).
    std::array<int, 3> index{-1, -1, -1};
};

// Loads libX11 and finds the three indicators of the display once.
X11Indicators Resolve(struct _XDisplay* display) {
    X11Indicators x;
    x.display = display;
    // The handle is never closed, because the cached getState pointer is called on later reads.
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return x;
    auto internAtom = reinterpret_cast<XInternAtomFn>(dlsym(lib, "XInternAtom"));
    auto useExtension = reinterpret_cast<XkbUseExtensionFn>(dlsym(lib, "XkbUseExtension"));
    auto namedIndicator = reinterpret_cast<XkbGetNamedIndicatorFn>(dlsym(lib, "XkbGetNamedIndicator"));
    x.getState = reinterpret_cast<XkbGetIndicatorStateFn>(dlsym(lib, "XkbGetIndicatorState"));
    // A missing symbol leaves usable false, so every read returns nullopt.
    if (internAtom == nullptr || useExtension == nullptr || namedIndicator == nullptr || x.getState == nullptr)
        return x;
    int major = 1, minor = 0;
    // A zero return means the display has no usable Xkb extension.
    if (useExtension(display, &major, &minor) == 0) return x;
    const char* names[] = {"Caps Lock", "Num Lock", "Scroll Lock"};
    for (size_t i = 0; i < x.index.size(); ++i) {
        // With only_if_exists set, an unknown name gives atom 0 and that lock keeps index -1. The
        // index must be below 32 because it is used as a shift into the state mask.
        const unsigned long atom = internAtom(display, names[i], 1);
        int ndx = -1, on = 0;
        if (atom != 0 && namedIndicator(display, atom, &ndx, &on, nullptr, nullptr) != 0 && ndx >= 0 && ndx < 32)
            x.index[i] = ndx;
    }
    // Usable even when no lock was found; such reads then give 0.
    x.usable = true;
    return x;
}
#endif

}  // namespace

void SetKeyIndicatorSource(KeyIndicatorSource source) { Source() = std::move(source); }

std::optional<uint32_t> ReadKeyIndicators() {
    if (Source()) return Source()();
    return ReadX11KeyIndicators();
}

std::optional<uint32_t> ReadX11KeyIndicators() {
#if QT_CONFIG(xcb)
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    struct _XDisplay* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr) return std::nullopt;
    // Re-resolved whenever the display pointer differs from the cached one.
    static X11Indicators cached;
    if (cached.display != display) cached = Resolve(display);
    if (!cached.usable) return std::nullopt;
    unsigned int state = 0;
    // Any nonzero status counts as a failed read.
    if (cached.getState(display, kXkbUseCoreKbd, &state) != 0) return std::nullopt;
    const uint32_t bits[] = {kIndicatorCaps, kIndicatorNum, kIndicatorScroll};
    uint32_t out = 0;
    for (size_t i = 0; i < cached.index.size(); ++i)
        if (cached.index[i] >= 0 && (state & (1u << cached.index[i])) != 0) out |= bits[i];
    return out;
#else
    return std::nullopt;
#endif
}

}  // namespace orv
