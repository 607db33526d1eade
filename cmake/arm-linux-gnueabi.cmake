# Cross-builds for 32-bit ARM Linux with Debian's armel cross compiler
# (apt-get install g++-arm-linux-gnueabi): ARMv5TE and soft float, so that
# its programs run on every Raspberry Pi, the ARMv6 Pi 1 and Zero included,
# whatever float ABI the system uses. (Debian's armhf is ARMv7: a Pi 1 dies
# of SIGILL on it.) The programs run here under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
