# Locates the dependencies. Debian's OpenCV 4.6 core/imgproc packages ship no CMake
# config, so headers and the two shared libraries are found directly.

find_package(Threads REQUIRED)

if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(PELLUCOR_ARM ON)
else()
  set(PELLUCOR_ARM OFF)
endif()

# ---- OpenCV core + imgproc: pellucor::opencv_core, and pellucor::opencv with both
add_library(pellucor::opencv_core INTERFACE IMPORTED)
add_library(pellucor::opencv INTERFACE IMPORTED)
if(ANDROID)
  # The OpenCV Android SDK's config (OpenCV_DIR = <sdk>/sdk/native/jni); nothing else will do.
  find_package(OpenCV QUIET COMPONENTS core imgproc)
  if(NOT OpenCV_FOUND)
    message(FATAL_ERROR "OpenCV for Android not found: set OpenCV_DIR to the OpenCV Android "
                        "SDK's sdk/native/jni directory (the one holding OpenCVConfig.cmake)")
  endif()
  target_include_directories(pellucor::opencv_core INTERFACE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(pellucor::opencv_core INTERFACE opencv_core)
  target_link_libraries(pellucor::opencv INTERFACE pellucor::opencv_core opencv_imgproc)
else()
  find_package(OpenCV QUIET COMPONENTS core imgproc)
  if(OpenCV_FOUND AND NOT CMAKE_CROSSCOMPILING)
    target_include_directories(pellucor::opencv_core INTERFACE ${OpenCV_INCLUDE_DIRS})
    target_link_libraries(pellucor::opencv_core INTERFACE opencv_core)
    target_link_libraries(pellucor::opencv INTERFACE pellucor::opencv_core opencv_imgproc)
  else()
    # Debian's armhf packages have no config either; headers need the multiarch cvconfig.h.
    set(_cv_arch_include /usr/include/${CMAKE_LIBRARY_ARCHITECTURE}/opencv4)
    find_path(PELLUCOR_OPENCV_INCLUDE opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
    find_path(PELLUCOR_OPENCV_CONFIG_INCLUDE opencv2/cvconfig.h
      HINTS ${_cv_arch_include} PATH_SUFFIXES opencv4 REQUIRED)
    find_library(PELLUCOR_OPENCV_CORE opencv_core
      HINTS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} NAMES libopencv_core.so REQUIRED)
    find_library(PELLUCOR_OPENCV_IMGPROC opencv_imgproc
      HINTS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} NAMES libopencv_imgproc.so REQUIRED)
    target_include_directories(pellucor::opencv_core INTERFACE
      ${PELLUCOR_OPENCV_CONFIG_INCLUDE} ${PELLUCOR_OPENCV_INCLUDE})
    target_link_libraries(pellucor::opencv_core INTERFACE ${PELLUCOR_OPENCV_CORE})
    target_link_libraries(pellucor::opencv INTERFACE pellucor::opencv_core ${PELLUCOR_OPENCV_IMGPROC})
  endif()
endif()

# ---- SIMDe (NEON intrinsics on x86)
add_library(pellucor::simde INTERFACE IMPORTED)
if(PELLUCOR_VECTOR AND NOT PELLUCOR_ARM)
  find_path(PELLUCOR_SIMDE_INCLUDE simde/arm/neon.h REQUIRED)
  target_include_directories(pellucor::simde INTERFACE ${PELLUCOR_SIMDE_INCLUDE})
endif()

# ---- JNI headers (the JDK's jni.h; Android's NDK provides its own)
if(NOT ANDROID)
  if(NOT DEFINED ENV{JAVA_HOME})
    find_program(PELLUCOR_JAVAC javac REQUIRED)
    get_filename_component(_javac_real ${PELLUCOR_JAVAC} REALPATH)
    get_filename_component(_jdk_bin ${_javac_real} DIRECTORY)
    get_filename_component(_jdk_home ${_jdk_bin} DIRECTORY)
    set(ENV{JAVA_HOME} ${_jdk_home})
  endif()
  set(PELLUCOR_JAVA_HOME $ENV{JAVA_HOME})
  find_path(PELLUCOR_JNI_INCLUDE jni.h HINTS ${PELLUCOR_JAVA_HOME}/include NO_DEFAULT_PATH REQUIRED)
  find_path(PELLUCOR_JNI_MD_INCLUDE jni_md.h HINTS ${PELLUCOR_JNI_INCLUDE}/linux NO_DEFAULT_PATH REQUIRED)
endif()

# ---- Platform: Android's libraries, or our host stand-ins for them
add_library(pellucor::platform INTERFACE IMPORTED)
if(ANDROID)
  find_library(PELLUCOR_ANDROID_LIB android REQUIRED)
  find_library(PELLUCOR_LOG_LIB log REQUIRED)
  # The JPEG decoder library is the device's own, not the NDK's: its location is a setting.
  find_library(PELLUCOR_QURAM_LIBRARY quramdecoder
    DOC "libquramdecoder.so, the platform's JPEG decoder library, to link against")
  if(NOT PELLUCOR_QURAM_LIBRARY)
    message(FATAL_ERROR "libquramdecoder.so not found: set PELLUCOR_QURAM_LIBRARY to its path "
                        "(for instance one pulled from the device's /system/lib)")
  endif()
  target_link_libraries(pellucor::platform INTERFACE
    ${PELLUCOR_ANDROID_LIB} ${PELLUCOR_LOG_LIB} ${PELLUCOR_QURAM_LIBRARY})
else()
  # TurboJPEG found directly: its CMake package also names libjpeg, which the armhf
  # install does not carry.
  find_path(PELLUCOR_TURBOJPEG_INCLUDE turbojpeg.h REQUIRED)
  find_library(PELLUCOR_TURBOJPEG_LIB turbojpeg HINTS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} REQUIRED)
  add_library(pellucor::turbojpeg INTERFACE IMPORTED)
  target_include_directories(pellucor::turbojpeg INTERFACE ${PELLUCOR_TURBOJPEG_INCLUDE})
  target_link_libraries(pellucor::turbojpeg INTERFACE ${PELLUCOR_TURBOJPEG_LIB})
  add_subdirectory(${PROJECT_SOURCE_DIR}/platform/host ${PROJECT_BINARY_DIR}/platform-host)
  target_include_directories(pellucor::platform INTERFACE
    ${PELLUCOR_JNI_INCLUDE} ${PELLUCOR_JNI_MD_INCLUDE})
  target_link_libraries(pellucor::platform INTERFACE pellucor_host_platform)
endif()
