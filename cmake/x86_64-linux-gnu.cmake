# Builds for x86-64 Linux with Debian's own compiler, whatever `c++` or
# CXX names on the builder.
set(CMAKE_CXX_COMPILER x86_64-linux-gnu-g++)
