# Compiler settings shared by every target of the project.

function(morva_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(MORVA_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                              -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# The document and SWF formats carry the exact results of float arithmetic, so
# the model must not fuse multiply-adds or relax IEEE semantics.
function(morva_model_flags target)
  morva_warnings(${target})
  target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
endfunction()
