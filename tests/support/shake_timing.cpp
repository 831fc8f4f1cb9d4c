// Preloaded into the tool: shakes the timing of its threads, never what they
// do. Before every pthread_mutex_lock, pthread_mutex_unlock,
// pthread_cond_signal and pthread_cond_broadcast, as a condition variable's
// wait returns, and as every thread made through pthread_create starts, the
// calling thread may sleep a random moment before the real function is
// called with the same arguments and its answer returned unchanged.
//
// KELMU_SHAKE_SEED     seeds the sleeps (each thread draws its own, from the
//                      seed and the order in which the thread was created),
//                      so that a failing run can be tried again; unset or
//                      empty, nothing sleeps.
// KELMU_SHAKE_PER_MILLE  how many calls in a thousand sleep a short moment, of
//                      0 to KELMU_SHAKE_MAX_US microseconds (100 and 100);
// KELMU_SHAKE_LONG_PER_MILLE  how many calls of pthread_mutex_lock (and thread
//                      starts) in a thousand sleep a long one instead, of
//                      KELMU_SHAKE_LONG_US / 4 to KELMU_SHAKE_LONG_US (20 and
//                      10000): a thread held up anywhere outside a critical
//                      section, while the others run on. The other calls do
//                      not sleep.
// KELMU_SHAKE_COUNTS   a file to which the calls seen are written at exit, to
//                      show that the calls of the tool do come here.
// KELMU_REPORTED_LOAD  the machine's load the tool reads (see reported_load.cpp).
//
// Safe wherever those functions are called from: it takes no lock of its own
// and allocates nothing; the real functions are looked up once, when the
// library is loaded (before the tool can start a thread), or at a first call
// that comes before that.

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using MutexFn = int (*)(pthread_mutex_t*);
using CondFn = int (*)(pthread_cond_t*);
using CondWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
using CondClockWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*);
using CreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// Each function's real definition, the next after this library: glibc's.
// The condition variable functions have two versions there; the one the
// tool is linked against is asked for by name, the default one otherwise.
struct Real {
    const char* name;
    const char* version;  // or null
    std::atomic<void*> address{nullptr};
};

Real real_lock{"pthread_mutex_lock", nullptr};
Real real_unlock{"pthread_mutex_unlock", nullptr};
Real real_signal{"pthread_cond_signal", "GLIBC_2.3.2"};
Real real_broadcast{"pthread_cond_broadcast", "GLIBC_2.3.2"};
Real real_wait{"pthread_cond_wait", "GLIBC_2.3.2"};
Real real_timedwait{"pthread_cond_timedwait", "GLIBC_2.3.2"};
Real real_clockwait{"pthread_cond_clockwait", nullptr};
Real real_create{"pthread_create", nullptr};

// initial-exec: a variable of this library, loaded with the program, that is
// reached without a call that could allocate.
#define SHAKE_TLS __thread __attribute__((tls_model("initial-exec")))

// Set while this thread looks a function up. glibc's dlsym takes only its own
// internal locks, but were it to come back here for one of these functions,
// the call goes on without the sleep and without a second look-up; with the
// function not yet known, that can only be in the one thread at start-up,
// where a lock has nothing to exclude and a signal no one to wake: the call
// then does nothing (a wait returns as a spurious wake-up may) and answers 0.
SHAKE_TLS bool resolving = false;

void* look_up(Real& real)
{
    void* address = real.address.load(std::memory_order_acquire);
    if (address || resolving) return address;
    resolving = true;
#if defined(__GLIBC__)
    if (real.version) address = dlvsym(RTLD_NEXT, real.name, real.version);
#endif
    if (!address) address = dlsym(RTLD_NEXT, real.name);
    resolving = false;
    real.address.store(address, std::memory_order_release);
    return address;
}

// The settings, read once when the library is loaded.
std::atomic<bool> shaking{false};
std::uint64_t seed = 0;
unsigned max_us = 100;
unsigned per_mille = 100;
unsigned long_us = 10000;
unsigned long_per_mille = 20;
const char* counts_path = nullptr;

// Calls seen, for KELMU_SHAKE_COUNTS.
enum Counted { c_create, c_start, c_lock, c_unlock, c_signal, c_broadcast, c_wait, c_slept, c_count };
const char* const counted_names[c_count] = {"create", "start", "lock", "unlock", "signal", "broadcast", "wait", "slept"};
std::atomic<unsigned long> counts[c_count];

void count(Counted c)
{
    if (counts_path) counts[c].fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t splitmix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Threads are numbered as they are created, the first (the main thread) 0.
std::atomic<unsigned> threads_created{0};
SHAKE_TLS std::uint64_t rng = 0;  // xorshift64 state; 0 until first drawn

void seed_thread(unsigned ordinal)
{
    rng = splitmix(seed ^ splitmix(ordinal + 1));
    if (rng == 0) rng = 1;
}

std::uint64_t draw()
{
    if (rng == 0) seed_thread(0);
    rng ^= rng << 13;
    rng ^= rng >> 7;
    rng ^= rng << 17;
    return rng;
}

void shake(bool may_be_long = false)
{
    if (!shaking.load(std::memory_order_relaxed) || resolving) return;
    const std::uint64_t r = draw();
    const unsigned lot = static_cast<unsigned>((r & 0xFFFF) % 1000);
    unsigned us;
    if (lot < long_per_mille) {
        if (!may_be_long) return;
        us = long_us / 4 + static_cast<unsigned>((r >> 16) % (long_us - long_us / 4 + 1ull));
    } else if (lot < long_per_mille + per_mille)
        us = static_cast<unsigned>((r >> 16) % (max_us + 1ull));
    else
        return;
    if (us == 0) return;
    count(c_slept);
    struct timespec delay{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    const int saved = errno;
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
    errno = saved;
}

unsigned read_unsigned(const char* text, unsigned fallback)
{
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    return *end ? fallback : static_cast<unsigned>(value);
}

__attribute__((constructor)) void start_shaking()
{
    for (Real* real : {&real_lock, &real_unlock, &real_signal, &real_broadcast, &real_wait, &real_timedwait,
                       &real_clockwait, &real_create})
        look_up(*real);
    const char* counts_file = std::getenv("KELMU_SHAKE_COUNTS");
    if (counts_file && *counts_file) counts_path = counts_file;
    max_us = read_unsigned(std::getenv("KELMU_SHAKE_MAX_US"), max_us);
    per_mille = read_unsigned(std::getenv("KELMU_SHAKE_PER_MILLE"), per_mille);
    long_us = read_unsigned(std::getenv("KELMU_SHAKE_LONG_US"), long_us);
    long_per_mille = read_unsigned(std::getenv("KELMU_SHAKE_LONG_PER_MILLE"), long_per_mille);
    if (long_per_mille > 1000) long_per_mille = 1000;
    if (per_mille > 1000 - long_per_mille) per_mille = 1000 - long_per_mille;
    const char* seed_text = std::getenv("KELMU_SHAKE_SEED");
    if (seed_text && *seed_text) {
        seed = std::strtoull(seed_text, nullptr, 0);
        shaking.store(true, std::memory_order_relaxed);
    }
}

__attribute__((destructor)) void report_counts()
{
    if (!counts_path) return;
    const int fd = open(counts_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    for (int c = 0; c < c_count; ++c) {
        char line[64];
        const int n = std::snprintf(line, sizeof line, "%s %lu\n", counted_names[c],
                                    counts[c].load(std::memory_order_relaxed));
        if (n > 0 && write(fd, line, static_cast<std::size_t>(n)) < 0) break;
    }
    close(fd);
}

// A thread's start routine and argument, handed from pthread_create to the
// new thread through a fixed pool: nothing is allocated. With the pool in
// use, a thread starts unshaken.
struct Start {
    std::atomic<bool> taken{false};
    void* (*routine)(void*) = nullptr;
    void* arg = nullptr;
    unsigned ordinal = 0;
};
Start starts[64];

void* shaken_start(void* p)
{
    Start& start = *static_cast<Start*>(p);
    void* (*const routine)(void*) = start.routine;
    void* const arg = start.arg;
    seed_thread(start.ordinal);
    start.taken.store(false, std::memory_order_release);
    count(c_start);
    shake(true);
    return routine(arg);
}

}  // namespace

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    count(c_lock);
    shake(true);
    const auto real = reinterpret_cast<MutexFn>(look_up(real_lock));
    return real ? real(mutex) : 0;
}

int pthread_mutex_unlock(pthread_mutex_t* mutex)
{
    count(c_unlock);
    shake();
    const auto real = reinterpret_cast<MutexFn>(look_up(real_unlock));
    return real ? real(mutex) : 0;
}

int pthread_cond_signal(pthread_cond_t* cond)
{
    count(c_signal);
    shake();
    const auto real = reinterpret_cast<CondFn>(look_up(real_signal));
    return real ? real(cond) : 0;
}

int pthread_cond_broadcast(pthread_cond_t* cond)
{
    count(c_broadcast);
    shake();
    const auto real = reinterpret_cast<CondFn>(look_up(real_broadcast));
    return real ? real(cond) : 0;
}

// The mutex is held again when the real wait returns: the sleep comes after,
// still holding it, as a thread slow to run again would.
int pthread_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex)
{
    const auto real = reinterpret_cast<CondWaitFn>(look_up(real_wait));
    const int answer = real ? real(cond, mutex) : 0;
    count(c_wait);
    shake();
    return answer;
}

int pthread_cond_timedwait(pthread_cond_t* cond, pthread_mutex_t* mutex, const struct timespec* until)
{
    const auto real = reinterpret_cast<CondTimedWaitFn>(look_up(real_timedwait));
    const int answer = real ? real(cond, mutex, until) : 0;
    count(c_wait);
    shake();
    return answer;
}

int pthread_cond_clockwait(pthread_cond_t* cond, pthread_mutex_t* mutex, clockid_t clock,
                           const struct timespec* until)
{
    const auto real = reinterpret_cast<CondClockWaitFn>(look_up(real_clockwait));
    const int answer = real ? real(cond, mutex, clock, until) : 0;
    count(c_wait);
    shake();
    return answer;
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*), void* arg)
{
    count(c_create);
    const auto real = reinterpret_cast<CreateFn>(look_up(real_create));
    if (!real) return EAGAIN;
    const unsigned ordinal = threads_created.fetch_add(1, std::memory_order_relaxed) + 1;
    for (Start& start : starts) {
        bool expected = false;
        if (!start.taken.compare_exchange_strong(expected, true, std::memory_order_acquire)) continue;
        start.routine = routine;
        start.arg = arg;
        start.ordinal = ordinal;
        const int answer = real(thread, attr, shaken_start, &start);
        if (answer != 0) start.taken.store(false, std::memory_order_release);
        return answer;
    }
    return real(thread, attr, routine, arg);
}

}  // extern "C"
