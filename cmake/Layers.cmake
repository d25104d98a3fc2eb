# The library in layers: kernels <- phow (the descriptor extractor), facedetect <- pipeline <-
# host. Each layer is an object library, compiled once and linked whole into libPellucor.so,
# and a static library of the same objects that tests and tools link.
#
# A layer's headers are reached through an include root of its own in the build tree, which
# holds links to those headers and nothing else, under the prefix they are included by
# ("kernels/gemm_float.h"). A layer's targets see only its own root and those of the layers it
# uses, so a source that includes a header of a layer above it does not compile. (A pipeline
# source finds "host/..." next to itself; the host layer is not linked into the pipeline's
# tests and tools, so such an include fails at the link.)
set(PELLUCOR_LAYER_ROOTS ${PROJECT_BINARY_DIR}/layer-include)
file(REMOVE_RECURSE ${PELLUCOR_LAYER_ROOTS})

# pellucor_layer(<name> SOURCE_DIR <dir> [INCLUDE_AS <prefix>] [USES <targets>...])
function(pellucor_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 L "" "SOURCE_DIR;INCLUDE_AS" "USES")
  set(root ${PELLUCOR_LAYER_ROOTS}/${name})
  set(into ${root})
  if(L_INCLUDE_AS)
    set(into ${root}/${L_INCLUDE_AS})
  endif()
  file(MAKE_DIRECTORY ${into})
  file(GLOB headers CONFIGURE_DEPENDS ${L_SOURCE_DIR}/*.h)
  foreach(header ${headers})
    get_filename_component(file ${header} NAME)
    file(CREATE_LINK ${header} ${into}/${file} RESULT linked SYMBOLIC)
    if(NOT linked STREQUAL "0")
      # Without symbolic links the layers share the source root: the build works, but an
      # upward include is no longer caught.
      message(WARNING "no symbolic links here (${linked}): layer boundaries are not checked")
      set(root ${PROJECT_SOURCE_DIR}/jni/src)
      break()
    endif()
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${L_SOURCE_DIR}/*.cpp ${L_SOURCE_DIR}/*.c)
  add_library(pellucor_${name}_objects OBJECT ${sources})
  target_include_directories(pellucor_${name}_objects PUBLIC ${root})
  target_link_libraries(pellucor_${name}_objects PUBLIC pellucor_flags ${L_USES})
  add_library(pellucor_${name} STATIC)
  target_link_libraries(pellucor_${name} PUBLIC pellucor_${name}_objects)
endfunction()
