# The kit for 64-bit ARM (arm64, aarch64), built on an x86-64 Debian with
# Debian's cross compiler (g++-aarch64-linux-gnu) against the arm64
# libraries of Debian's multiarch (libncurses-dev:arm64, libgtest-dev:arm64,
# in /usr/lib/aarch64-linux-gnu; scripts/deps installs them). The tests run
# under qemu-aarch64 (qemu-user), which CTest puts before each test program.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# pkg-config (which FindCurses asks) reads the arm64 libraries' files.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

find_program(KIT_QEMU_AARCH64 qemu-aarch64)
if(KIT_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KIT_QEMU_AARCH64})
endif()
