# The Android branch of the build without an NDK: the armhf cross compiler with ANDROID set,
# the host stand-ins' headers and the JDK's jni.h in place of the NDK's sysroot headers. Used by
# the android configuration of scripts/test, which also points OpenCV_DIR at
# cmake/android-standin and the three platform libraries at stubs (platform/android-stubs).
# What it cannot show: the NDK's clang, Android's softfp calling convention and bionic.
include(${CMAKE_CURRENT_LIST_DIR}/armhf-toolchain.cmake)
set(ANDROID TRUE)

execute_process(COMMAND sh -c "readlink -f \"$(command -v javac)\""
                OUTPUT_VARIABLE _javac OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(_jdk ${_javac} DIRECTORY)
get_filename_component(_jdk ${_jdk} DIRECTORY)
set(_sysroot_headers ${CMAKE_CURRENT_LIST_DIR}/../platform/host/include
    ${_jdk}/include ${_jdk}/include/linux)
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${_sysroot_headers})
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${_sysroot_headers})
