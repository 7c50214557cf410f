#include "temporaries.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>

namespace corvane {

namespace {

// What the signal handler removes: g_count names, one after another, each ending in a zero
// byte, at g_names. Both change only while the signals are held, and the handler allocates
// nothing.
const char* volatile g_names = nullptr;
volatile std::sig_atomic_t g_count = 0;

// Files first, then the directories that held them, which are empty by then.
void remove_noted() {
    for (const auto remove : {::unlink, ::rmdir}) {
        const char* name = g_names;
        for (std::sig_atomic_t k = 0; k < g_count; ++k) {
            remove(name);
            name += std::strlen(name) + 1;
        }
    }
}

// SA_RESETHAND has given the signal its default action again: raised once more, it ends the
// process as it would have without this handler, once the handler returns.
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
        g_names = nullptr;
    }
    for (std::size_t k = 0; k < kEndingSignals.size(); ++k) {
        if (caught_[k]) ::sigaction(kEndingSignals[k], &former_[k], nullptr);
    }
}

template <class Make>
auto Temporaries::note(std::string& name, Make make) {
    // Held back until the name is noted, so that no signal leaves the new file behind, and
    // while the names may move to larger storage.
    const HeldSignals held;
    const std::size_t at = names_.size();
    decltype(make(names_.data())) made{};
    try {
        names_.insert(names_.end(), name.c_str(), name.c_str() + name.size() + 1);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return made;
    }
    g_names = names_.data();
    made = make(names_.data() + at);
    if (!made) {
        const int error = errno;
        names_.resize(at);
        errno = error;
        return made;
    }
    name = names_.data() + at;
    g_count = g_count + 1;
    return made;
}

int Temporaries::create(std::string& name) {
    // Descriptors count from 0: one more, so that a failure is the zero the note tests for.
    return note(name, [](char* path) { return ::mkstemp(path) + 1; }) - 1;
}

bool Temporaries::create_directory(std::string& name) {
    return note(name, [](char* path) { return ::mkdtemp(path) != nullptr; });
}

void Temporaries::release() {
    const HeldSignals held;
    g_count = 0;
    names_.clear();
}

HeldSignals::HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kEndingSignals) sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &former_);
}

HeldSignals::~HeldSignals() { ::sigprocmask(SIG_SETMASK, &former_, nullptr); }

}  // namespace corvane
