// The temporary files a program's outputs are written to before they are renamed into place,
// removed when SIGINT, SIGTERM or SIGHUP ends the run, and the signals held back while the
// finished files are renamed.
#pragma once

#include <signal.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace corvane {

/// The signals that end a run at the user's wish.
inline constexpr std::array<int, 4> kEndingSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

/// While it lives, each of kEndingSignals (unless ignored) removes the files it created, then
/// ends the process as the signal would have; when it ends, it removes those not released. One
/// lives at a time; it is made, and its files created, before the program starts other threads.
class Temporaries {
  public:
    /// Catches the signals that are not ignored.
    Temporaries();
    /// Removes the files not released and gives the signals their former actions.
    ~Temporaries();
    Temporaries(const Temporaries&) = delete;
    Temporaries& operator=(const Temporaries&) = delete;

    /// Creates a new private file from name, a template ending in "XXXXXX" that becomes the
    /// file's name; its descriptor, or -1 with errno set.
    int create(std::string& name);
    /// Creates a new private directory from name, a template as for create, that becomes its
    /// name; removed with the files, after them. False, with errno set, when it cannot.
    bool create_directory(std::string& name);
    /// Forgets every file created: they have been renamed into place.
    void release();

  private:
    /// Notes name and makes it by make (mkstemp's or mkdtemp's way); make's result.
    template <class Make>
    auto note(std::string& name, Make make);

    std::vector<char> names_;  // the names, each ending in a zero byte, that a signal removes
    std::array<struct sigaction, kEndingSignals.size()> former_{};
    std::array<bool, kEndingSignals.size()> caught_{};
};

/// Holds kEndingSignals back while it lives; one that came meanwhile acts when it ends.
class HeldSignals {
  public:
    /// Blocks the signals.
    HeldSignals();
    /// Gives back the former signal mask.
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

  private:
    sigset_t former_{};
};

}  // namespace corvane
