# Every build of the release, one row each. Adding a target is a toolchain
# file in cmake/ and one row here: the builds, the tests, the download
# names, packaging/check.sh and the check of the README's downloads all
# follow this table.
#
#   name       the build's folder, and the prefix of its tests' names
#   toolchain  its file in cmake/
#   options    its build's settings: LINK=dynamic|static|static-pie (all but
#              dynamic need nothing of the system), WASM=node|page
#   runs       how its program is run, comma-separated: native, qemu-ARCH
#              with "-cpu CPU" after it, wine, node, browser; "root" runs it
#              in an empty root as well
#   ships      deb, tarball, zip, page or none
#   download   the file's name in the release, @V@ for the version
#   hardening  what check.sh asserts of a Linux program: pie, relro, now
#              (bind-now), ssp (stack protector), fortify
#
# The .debs are linked as Debian policy wants, against the system's C and
# C++ libraries; the tarballs are static, for any Linux of their machine.
# Debian's armel and s390x cross toolchains have no -static-pie (no
# rcrt1.o), so those programs are static at a fixed address, with RELRO.
set(ballon_targets
# name          | toolchain           | options         | runs                       | ships   | download                                 | hardening
  "amd64        | x86_64-linux-gnu    | LINK=dynamic    | native                     | deb     | ballon-jaune_@V@_amd64.deb               | pie relro now ssp fortify"
  "arm64        | aarch64-linux-gnu   | LINK=dynamic    | qemu-aarch64               | deb     | ballon-jaune_@V@_arm64.deb               | pie relro now ssp fortify"
  "linux-x86_64 | x86_64-linux-gnu    | LINK=static-pie | native,root                | tarball | ballon_jaune-@V@-linux-x86_64.tar.gz     | pie relro now ssp fortify"
  "linux-aarch64| aarch64-linux-gnu   | LINK=static-pie | qemu-aarch64,root          | tarball | ballon_jaune-@V@-linux-aarch64.tar.gz    | pie relro now ssp fortify"
  "linux-armv6  | arm-linux-gnueabi   | LINK=static     | qemu-arm -cpu arm1176,root | tarball | ballon_jaune-@V@-linux-armv6.tar.gz      | relro ssp fortify"
  "linux-s390x  | s390x-linux-gnu     | LINK=static     | qemu-s390x                 | none    |                                          | relro ssp fortify"
  "windows-x64  | mingw-w64           |                 | wine                       | zip     | ballon_jaune-@V@-windows-x64.zip         |"
  "node         | emscripten          | WASM=node       | node                       | none    |                                          |"
  "web          | emscripten          | WASM=page       | browser                    | page    | ballon_jaune-@V@.html                    |"
)
