# Compiles one-line probes with a library's own include path and flags (the
# response file RSP): every ALLOW header must compile, every FORBID header
# must fail because it cannot be found there. A FORBID header that fails for
# another reason is reported too, so a broken probe never passes as a wall.
#   cmake -DCXX=... -DRSP=... -DWORK=... -DALLOW=a.h,b.h -DFORBID=c.h -P wall_check.cmake
string(REPLACE "," ";" ALLOW "${ALLOW}")
string(REPLACE "," ";" FORBID "${FORBID}")
file(MAKE_DIRECTORY ${WORK})
set(failures "")

function(probe header out_rc out_text)
  string(MAKE_C_IDENTIFIER "${header}" id)
  set(src ${WORK}/${id}.cpp)
  if(header MATCHES "^<")
    file(WRITE ${src} "#include ${header}\n")
  else()
    file(WRITE ${src} "#include \"${header}\"\n")
  endif()
  execute_process(COMMAND ${CXX} @${RSP} ${src}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err WORKING_DIRECTORY ${WORK})
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${out}${err}" PARENT_SCOPE)
endfunction()

foreach(header ${ALLOW})
  probe(${header} rc text)
  if(NOT rc EQUAL 0)
    string(APPEND failures "allowed include ${header} does not compile:\n${text}\n")
  endif()
endforeach()
foreach(header ${FORBID})
  probe(${header} rc text)
  string(REGEX REPLACE "^<(.*)>$" "\\1" name "${header}")
  if(rc EQUAL 0)
    string(APPEND failures "forbidden include ${header} compiles: the wall is open\n")
  elseif(NOT text MATCHES "${name}: No such file or directory|'${name}' file not found")
    string(APPEND failures "forbidden include ${header} fails for another reason:\n${text}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
