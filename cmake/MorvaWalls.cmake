# Build targets as walls: a library sees only the source folders it may use.
#
# Sources include headers by folder ("platform/dib.h"). Instead of the whole
# source tree, each walled library gets an include root of its own under
# <build>/walls/<name>/ holding a link to its folder (or to single headers),
# and it sees a neighbour's folder only by linking that neighbour. An include
# across a wall ("model/movie.h" from the engine) then fails to compile, and
# a call across it fails to link.

# morva_wall(<target> <folder>...): <target> and everything that links it see
# the given top-level source folders.
function(morva_wall target)
  foreach(folder ${ARGN})
    set(root ${CMAKE_BINARY_DIR}/walls/${folder})
    if(NOT IS_SYMLINK ${root}/${folder})
      file(MAKE_DIRECTORY ${root})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${root})
  endforeach()
endfunction()

# morva_wall_files(<target> <root-name> <folder/header>...): <target> sees
# only the named headers of a folder whose other headers stay behind a wall.
function(morva_wall_files target name)
  set(root ${CMAKE_BINARY_DIR}/walls/${name})
  foreach(header ${ARGN})
    if(NOT IS_SYMLINK ${root}/${header})
      get_filename_component(dir ${root}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${header} ${root}/${header} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# morva_wall_check(<target> ALLOW <header>... FORBID <header>...): a test that
# compiles one-line sources with exactly the include path and flags that
# <target>'s own sources get. Each ALLOW header must compile (so the probe
# itself is sound); each FORBID header must fail because it is not found.
function(morva_wall_check target)
  cmake_parse_arguments(PARSE_ARGV 1 WALL "" "" "ALLOW;FORBID")
  set(dir ${CMAKE_BINARY_DIR}/walls/checks)
  # The compiler's own folders stay out, as CMake leaves them out of its
  # command lines (an explicit -I/usr/include breaks the C++ headers).
  set(implicit "")
  foreach(d ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" d "${d}")
    list(APPEND implicit "^${d}/?$")
  endforeach()
  list(JOIN implicit "|" implicit)
  set(includes "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
  if(implicit)
    set(includes "$<FILTER:${includes},EXCLUDE,${implicit}>")
  endif()
  set(defines "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
  set(options "$<TARGET_PROPERTY:${target},COMPILE_OPTIONS>")
  # One argument per line, read back by the compiler as a response file.
  file(GENERATE OUTPUT ${dir}/${target}.rsp CONTENT
    "-std=c++20\n-fsyntax-only\n-fPIC\n$<$<BOOL:${includes}>:-I$<JOIN:${includes},\n-I>>\n$<$<BOOL:${defines}>:-D$<JOIN:${defines},\n-D>>\n$<JOIN:${options},\n>\n")
  string(REPLACE ";" "," allow "${WALL_ALLOW}")
  string(REPLACE ";" "," forbid "${WALL_FORBID}")
  add_test(NAME wall_${target}
    COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DRSP=${dir}/${target}.rsp
            -DWORK=${dir}/${target} -DALLOW=${allow} -DFORBID=${forbid}
            -P ${CMAKE_SOURCE_DIR}/tests/tools/wall_check.cmake)
  set_tests_properties(wall_${target} PROPERTIES LABELS "headless;walls")
endfunction()
