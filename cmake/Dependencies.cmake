# Locates the dependencies. Debian's OpenCV 4.6 core/imgproc packages ship no CMake
# config, so headers and the two shared libraries are found directly.

find_package(Threads REQUIRED)

if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(PELLUCOR_ARM ON)
else()
  set(PELLUCOR_ARM OFF)
endif()

# ---- OpenCV core + imgproc
find_package(OpenCV QUIET COMPONENTS core imgproc)
# Android builds point OpenCV_DIR at the OpenCV Android SDK; Debian's armhf packages have no config.
if(OpenCV_FOUND AND (ANDROID OR NOT CMAKE_CROSSCOMPILING))
  add_library(pellucor::opencv INTERFACE IMPORTED)
  target_include_directories(pellucor::opencv INTERFACE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(pellucor::opencv INTERFACE opencv_core opencv_imgproc)
else()
  set(_cv_arch_include /usr/include/${CMAKE_LIBRARY_ARCHITECTURE}/opencv4)
  find_path(PELLUCOR_OPENCV_INCLUDE opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
  find_path(PELLUCOR_OPENCV_CONFIG_INCLUDE opencv2/cvconfig.h
    HINTS ${_cv_arch_include} PATH_SUFFIXES opencv4 REQUIRED)
  find_library(PELLUCOR_OPENCV_CORE opencv_core
    HINTS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} NAMES libopencv_core.so REQUIRED)
  find_library(PELLUCOR_OPENCV_IMGPROC opencv_imgproc
    HINTS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} NAMES libopencv_imgproc.so REQUIRED)
  add_library(pellucor::opencv INTERFACE IMPORTED)
  target_include_directories(pellucor::opencv INTERFACE
    ${PELLUCOR_OPENCV_CONFIG_INCLUDE} ${PELLUCOR_OPENCV_INCLUDE})
  target_link_libraries(pellucor::opencv INTERFACE ${PELLUCOR_OPENCV_IMGPROC} ${PELLUCOR_OPENCV_CORE})
endif()

# ---- SIMDe (NEON intrinsics on x86)
if(PELLUCOR_VECTOR AND NOT PELLUCOR_ARM)
  find_path(PELLUCOR_SIMDE_INCLUDE simde/arm/neon.h REQUIRED)
  add_library(pellucor::simde INTERFACE IMPORTED)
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
  find_library(PELLUCOR_QURAM_LIB quramdecoder REQUIRED)
  target_link_libraries(pellucor::platform INTERFACE
    ${PELLUCOR_ANDROID_LIB} ${PELLUCOR_LOG_LIB} ${PELLUCOR_QURAM_LIB})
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
