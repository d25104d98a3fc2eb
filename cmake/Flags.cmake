# Flags of the project's own targets, given through the interface target pellucor_flags that
# every one of them links. The one global flag, -ffp-contract=off, is set in the top file: it
# must hold for every line of code in the build, the dependencies built from source included.
add_library(pellucor_flags INTERFACE)
target_compile_options(pellucor_flags INTERFACE -O2 -g -Wall -Wextra)
if(PELLUCOR_SANITIZE)
  target_compile_options(pellucor_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(pellucor_flags INTERFACE -fsanitize=address,undefined)
endif()
