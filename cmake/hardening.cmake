# The hardening Debian asks of a packaged program (dpkg-buildflags' set):
# fortified libc calls, a read-only relocation table bound at start-up, a
# position-independent executable and a stack protector.
#
# Linux builds only: mingw's fortified calls need libssp beside the .exe.
# Not under the sanitizers either, whose runtimes replace the same libc calls
# and read the stack themselves.
if(MINGW OR KELMU_SANITIZE OR KELMU_SANITIZE_THREAD OR KELMU_FUZZ)
  return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# glibc warns about _FORTIFY_SOURCE without optimisation, and a Debug build
# has none; a compiler that defines it already would warn at the redefinition.
add_compile_options(
  -fstack-protector-strong
  "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
add_link_options(-Wl,-z,relro,-z,now)
