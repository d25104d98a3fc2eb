# Cross build for 32-bit ARM with NEON (Debian's armhf), tests run under qemu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_C_FLAGS_INIT "-march=armv7-a -mfpu=neon -mfloat-abi=hard")
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a -mfpu=neon -mfloat-abi=hard")

# libc6:armhf (pulled in by the armhf OpenCV) provides the loader at its usual path.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static)

# Headers and libraries come from the multiarch directories (/usr/include/arm-linux-gnueabihf,
# /usr/lib/arm-linux-gnueabihf); programs from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
