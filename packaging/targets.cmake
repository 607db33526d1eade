# Every build of the release, one record each. Adding a target is a
# toolchain file in cmake/, one record here, `cmake -P packaging/query.cmake
# docs` and, if it ships, its row in the download tables of README.md and
# LISEZMOI.md (docs/release.md, "Adding a target"): its build, packing,
# tests and checks, the download names, the Debian packages that .ci/run
# installs and the configure step checks for, the versions that the
# release's record lists, and the table in docs/release.md all follow the
# records.
#
# ballon_target(NAME KIND kind field value...): NAME is the build's folder
# and the first word of its tests' names.
#   KIND         deb, tarball or test (a Linux build that ships nothing),
#                zip, page or node: packaging/kinds/KIND.cmake builds, packs
#                and checks it
#   TOOLCHAIN    its file in cmake/
#   LINK         a Linux program's linking: dynamic, against the system's
#                libraries as Debian policy wants; static-pie or static,
#                needing nothing of the system
#   RUN          how the tests run a Linux program: native, or qemu-ARCH
#   CPU          the CPU that qemu emulates, where its default will not do
#   HARDENING    what the checks assert of a Linux program: pie, relro, now
#                (bind-now), ssp (stack protector), fortify
#   DEPENDS      the packages that a .deb's Depends names, whatever versions
#   DEBIAN_ROOT  a Debian release whose fresh minbase root, made by
#                debootstrap, the .deb is installed in, run in and purged from
#   FILES        the zip's files, in their order
#   SAMPLE       the record whose build draws the zip's ballon.BMP, in its
#                clean environment: a Linux build with RUN native
#   DOWNLOAD     the file's name in the release, @V@ for the version
#   PACKAGES     the Debian packages that it needs to be built, tested and
#                checked; one of another architecture (libc6:arm64) has apt
#                add that architecture
#   BYTES        the Debian packages whose versions shape its bytes, which
#                the release's record lists
#   ABOUT        who it is for, in docs/release.md's table
#
# Debian 12's armel, s390x and riscv64 cross libraries have no rcrt1.o, so
# no -static-pie: those programs are static at a fixed address, with RELRO.

ballon_target(amd64 KIND deb
  TOOLCHAIN x86_64-linux-gnu LINK dynamic RUN native
  HARDENING pie relro now ssp fortify
  DEPENDS libc6 libstdc++6
  DEBIAN_ROOT bookworm
  DOWNLOAD ballon-jaune_@V@_amd64.deb
  PACKAGES g++ dpkg-dev lintian man-db debootstrap
  BYTES g++-12 gcc-12 binutils libc6-dev libc6:amd64 libstdc++-12-dev libstdc++6:amd64 dpkg-dev dpkg gzip liblzma5
  ABOUT "Debian 12, Ubuntu 22.04 and later on x86-64")

ballon_target(arm64 KIND deb
  TOOLCHAIN aarch64-linux-gnu LINK dynamic RUN qemu-aarch64
  HARDENING pie relro now ssp fortify
  DEPENDS libc6 libstdc++6
  DOWNLOAD ballon-jaune_@V@_arm64.deb
  PACKAGES g++-aarch64-linux-gnu libc6:arm64 libstdc++6:arm64 qemu-user dpkg-dev lintian man-db
  BYTES g++-12-aarch64-linux-gnu binutils-aarch64-linux-gnu libc6-dev-arm64-cross libstdc++-12-dev-arm64-cross
        libc6:arm64 libstdc++6:arm64 dpkg-dev dpkg gzip liblzma5
  ABOUT "the same on 64-bit ARM")

ballon_target(linux-x86_64 KIND tarball
  TOOLCHAIN x86_64-linux-gnu LINK static-pie RUN native
  HARDENING pie relro now ssp fortify
  DOWNLOAD ballon_jaune-@V@-linux-x86_64.tar.gz
  PACKAGES g++ dpkg-dev man-db
  BYTES g++-12 gcc-12 binutils libc6-dev libstdc++-12-dev dpkg-dev tar gzip
  ABOUT "any Linux on x86-64")

ballon_target(linux-aarch64 KIND tarball
  TOOLCHAIN aarch64-linux-gnu LINK static-pie RUN qemu-aarch64
  HARDENING pie relro now ssp fortify
  DOWNLOAD ballon_jaune-@V@-linux-aarch64.tar.gz
  PACKAGES g++-aarch64-linux-gnu qemu-user qemu-user-static dpkg-dev man-db
  BYTES g++-12-aarch64-linux-gnu binutils-aarch64-linux-gnu libc6-dev-arm64-cross libstdc++-12-dev-arm64-cross
        dpkg-dev tar gzip
  ABOUT "any Linux on 64-bit ARM, the Raspberry Pi 3 and later under a 64-bit system")

ballon_target(linux-armv6 KIND tarball
  TOOLCHAIN arm-linux-gnueabi LINK static RUN qemu-arm CPU arm1176
  HARDENING relro ssp fortify
  DOWNLOAD ballon_jaune-@V@-linux-armv6.tar.gz
  PACKAGES g++-arm-linux-gnueabi qemu-user qemu-user-static dpkg-dev man-db
  BYTES g++-12-arm-linux-gnueabi binutils-arm-linux-gnueabi libc6-dev-armel-cross libstdc++-12-dev-armel-cross
        dpkg-dev tar gzip
  ABOUT "every Raspberry Pi under a 32-bit system, and the ARMv6 Pi 1 and Zero (the CPU is the Pi 1's)")

ballon_target(linux-riscv64 KIND tarball
  TOOLCHAIN riscv64-linux-gnu LINK static RUN qemu-riscv64
  HARDENING relro ssp fortify
  DOWNLOAD ballon_jaune-@V@-linux-riscv64.tar.gz
  PACKAGES g++-riscv64-linux-gnu qemu-user qemu-user-static dpkg-dev man-db
  BYTES g++-12-riscv64-linux-gnu binutils-riscv64-linux-gnu libc6-dev-riscv64-cross libstdc++-12-dev-riscv64-cross
        dpkg-dev tar gzip
  ABOUT "any Linux on 64-bit RISC-V, such as the VisionFive 2 and the Milk-V boards")

ballon_target(linux-s390x KIND test
  TOOLCHAIN s390x-linux-gnu LINK static RUN qemu-s390x
  HARDENING relro ssp fortify
  PACKAGES g++-s390x-linux-gnu qemu-user dpkg-dev
  ABOUT "no one: it is big-endian, so that code that assumes little-endian hardware fails a test")

ballon_target(windows-x64 KIND zip
  TOOLCHAIN mingw-w64
  FILES ballon_jaune.exe ballon.BMP README.txt LISEZMOI.txt
  SAMPLE amd64
  DOWNLOAD ballon_jaune-@V@-windows-x64.zip
  PACKAGES g++-mingw-w64-x86-64-posix wine wine64 icoutils zip
  BYTES g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev zip
  ABOUT "Windows 10 and 11, 64-bit")

ballon_target(node KIND node
  TOOLCHAIN emscripten
  PACKAGES emscripten
  ABOUT "no one: the WebAssembly program on real files, under Node")

ballon_target(web KIND page
  TOOLCHAIN emscripten
  DOWNLOAD ballon_jaune-@V@.html
  PACKAGES emscripten esbuild chromium firefox-esr webkit2gtk-driver xvfb xauth
  BYTES emscripten esbuild clang-14 lld-14 llvm-14 binaryen nodejs
  ABOUT "any machine with a current browser, where nothing can be installed")
