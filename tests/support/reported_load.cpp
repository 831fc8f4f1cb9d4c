// Built into each library the tests preload: KELMU_REPORTED_LOAD, where set,
// is the machine's load the tool reads from sysinfo (busy cores, a whole
// number), so that the threads it starts do not hang on what else the
// machine runs.
#include <dlfcn.h>
#include <sys/sysinfo.h>

#include <cstdlib>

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
