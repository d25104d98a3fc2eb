# Stands in for the OpenCV Android SDK's config in the android configuration of scripts/test:
# Debian's armhf OpenCV core and imgproc, under the names the SDK's config gives them.
set(_arch arm-linux-gnueabihf)
set(OpenCV_INCLUDE_DIRS /usr/include/${_arch}/opencv4 /usr/include/opencv4)
foreach(_module core imgproc)
  if(NOT TARGET opencv_${_module})
    add_library(opencv_${_module} SHARED IMPORTED)
    set_target_properties(opencv_${_module} PROPERTIES
      IMPORTED_LOCATION /usr/lib/${_arch}/libopencv_${_module}.so
      INTERFACE_INCLUDE_DIRECTORIES "${OpenCV_INCLUDE_DIRS}")
  endif()
endforeach()
set(OpenCV_LIBS opencv_core opencv_imgproc)
set(OpenCV_FOUND TRUE)
