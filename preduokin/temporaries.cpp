#include "temporaries.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace preduokin {

namespace {

// The names the signal handler removes: fixed storage, since a handler may not allocate.
char g_names[kMaxTemporaries][kMaxTemporaryName];
volatile std::sig_atomic_t g_count = 0;

void remove_noted() {
    for (std::sig_atomic_t k = 0; k < g_count; ++k) ::unlink(g_names[k]);
}

// SA_RESETHAND has given the signal its default action again: raised once more, it ends the
// process as it would have without preduokin's handler, once the handler returns.
void remove_and_end(int signal) {
    remove_noted();
    ::raise(signal);
}

}  // namespace

Temporaries::Temporaries() {
    for (std::size_t k = 0; k < kEndingSignals.size(); ++k) {
        struct sigaction action {};
        action.sa_handler = remove_and_end;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (const int signal : kEndingSignals) sigaddset(&action.sa_mask, signal);
        // A signal ignored when the run began (nohup, a background job) stays ignored.
        if (::sigaction(kEndingSignals[k], nullptr, &former_[k]) == 0 &&
            former_[k].sa_handler != SIG_IGN) {
            caught_[k] = ::sigaction(kEndingSignals[k], &action, nullptr) == 0;
        }
    }
}

Temporaries::~Temporaries() {
    {
        const HeldSignals held;
        remove_noted();
        g_count = 0;
    }
    for (std::size_t k = 0; k < kEndingSignals.size(); ++k) {
        if (caught_[k]) ::sigaction(kEndingSignals[k], &former_[k], nullptr);
    }
}

int Temporaries::create(std::string& name) {
    if (g_count == static_cast<std::sig_atomic_t>(kMaxTemporaries)) {
        errno = EMFILE;
        return -1;
    }
    if (name.size() >= kMaxTemporaryName) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // Held back until the name is noted, so that no signal leaves the new file behind.
    const HeldSignals held;
    char* slot = g_names[g_count];
    std::memcpy(slot, name.c_str(), name.size() + 1);
    const int fd = ::mkstemp(slot);
    if (fd >= 0) {
        name = slot;
        g_count = g_count + 1;
    }
    return fd;
}

void Temporaries::release() { g_count = 0; }

HeldSignals::HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kEndingSignals) sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &former_);
}

HeldSignals::~HeldSignals() { ::sigprocmask(SIG_SETMASK, &former_, nullptr); }

}  // namespace preduokin
