// Preloaded into the tool: appends a line to KELMU_THREAD_LOG for every
// thread the tool asks for, and makes pthread_create fail once
// KELMU_THREADS_ALLOWED have been started, as a process limit does; reports
// the machine's load as KELMU_REPORTED_LOAD says.

#include <dlfcn.h>
#include <pthread.h>
#include <sys/sysinfo.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    if (const char* log = std::getenv("KELMU_THREAD_LOG"))
        if (std::FILE* f = std::fopen(log, "a")) {
            std::fputs("pthread_create\n", f);
            std::fclose(f);
        }
    static std::atomic<int> started{0};
    const char* allowed = std::getenv("KELMU_THREADS_ALLOWED");
    if (allowed && started++ >= std::atoi(allowed)) return EAGAIN;
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return real(thread, attr, start, arg);
}

// KELMU_REPORTED_LOAD, where set, is the machine's load the tool reads from
// sysinfo (busy cores, a whole number), so that the threads it starts do not
// hang on what else the machine runs.
extern "C" int sysinfo(struct sysinfo* info)
{
    using Sysinfo = int (*)(struct sysinfo*);
    static const auto real = reinterpret_cast<Sysinfo>(dlsym(RTLD_NEXT, "sysinfo"));
    const int status = real(info);
    const char* load = std::getenv("KELMU_REPORTED_LOAD");
    if (status == 0 && load && *load)
        for (unsigned long& l : info->loads) l = std::strtoul(load, nullptr, 10) << SI_LOAD_SHIFT;
    return status;
}
