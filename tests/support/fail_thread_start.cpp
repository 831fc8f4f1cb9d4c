// Preloaded into the tool: appends a line to KELMU_THREAD_LOG for every
// thread the tool asks for, and makes pthread_create fail once
// KELMU_THREADS_ALLOWED have been started, as a process limit does; reports
// the machine's load as KELMU_REPORTED_LOAD says.

#include <dlfcn.h>
#include <pthread.h>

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
