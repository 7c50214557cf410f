// Stands between a program and the C library (LD_PRELOAD) to bring about, at a chosen call, what
// a real run meets only by chance. CORVANE_TEST_FAULT holds the call, its number from 1 and
// what happens then:
//   "rename N EIO"     the Nth rename fails with EIO and renames nothing;
//   "link N EPERM"     the Nth link fails with EPERM, as on a file system without links;
//   "rename N SIG"     the Nth rename raises the signal numbered SIG first, then renames;
//   "rename N PAUSE"   the Nth rename waits a third of a second first, then renames, so that
//                      another process may act in the middle of a set's renames;
//   "fwrite N SIG"     the Nth fwrite writes half its bytes, raises SIG, then writes the rest.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
    char call[16] = "";
    int at = 0;
    int signal = 0;  // 0: a failing call; kPause: a pause
};

constexpr int kPause = -1;

const Fault& planned() {
    static const Fault fault = [] {
        Fault read;
        const char* plan = std::getenv("CORVANE_TEST_FAULT");
        char what[16] = "";
        if (plan == nullptr || std::sscanf(plan, "%15s %d %15s", read.call, &read.at, what) != 3) {
            return Fault{};
        }
        if (std::strcmp(what, "PAUSE") == 0) {
            read.signal = kPause;
        } else if (std::strcmp(what, "EIO") != 0 && std::strcmp(what, "EPERM") != 0) {
            read.signal = std::atoi(what);
        }
        return read;
    }();
    return fault;
}

// True when this call of `call` is the planned one.
bool planned_now(const char* call, int& calls) {
    return std::strcmp(planned().call, call) == 0 && ++calls == planned().at;
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
    static int calls = 0;
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    if (planned_now("rename", calls)) {
        if (planned().signal == 0) {
            errno = EIO;
            return -1;
        }
        if (planned().signal == kPause) {
            ::usleep(300000);
        } else {
            ::raise(planned().signal);
        }
    }
    return real(from, to);
}

extern "C" int link(const char* from, const char* to) {
    static int calls = 0;
    static const auto real = next<int (*)(const char*, const char*)>("link");
    if (planned_now("link", calls)) {
        errno = EPERM;
        return -1;
    }
    return real(from, to);
}

extern "C" std::size_t fwrite(const void* data, std::size_t size, std::size_t count,
                              std::FILE* stream) {
    static int calls = 0;
    static const auto real =
        next<std::size_t (*)(const void*, std::size_t, std::size_t, std::FILE*)>("fwrite");
    if (!planned_now("fwrite", calls)) return real(data, size, count, stream);
    const std::size_t bytes = size * count;
    const std::size_t half = real(data, 1, bytes / 2, stream);
    std::fflush(stream);
    ::raise(planned().signal);
    const std::size_t rest = real(static_cast<const char*>(data) + half, 1, bytes - half, stream);
    return size == 0 ? 0 : (half + rest) / size;
}
