# Run as a script over one layer's files: FILES and ALLOWED are lists with
# '|' between their items. Fails when a file includes a project header
# other than "folder/name.h" with folder among ALLOWED (the layer's own and
# the ones below it: no path that climbs out, no header of a higher layer),
# or, when PORTABLE is ON, a header in angle brackets that is not the
# standard library's (<name>, no ".h": no POSIX, Qt or other host header).
# Touches STAMP when all is well.
string(REPLACE "|" ";" files "${FILES}")
string(REPLACE "|" ";" allowed "${ALLOWED}")
list(JOIN allowed "|" allowed_alternatives)
set(bad "")
foreach(f IN LISTS files)
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]*)\"")
      if(NOT CMAKE_MATCH_1 MATCHES "^(${allowed_alternatives})/[A-Za-z0-9_]+\\.h$")
        list(APPEND bad "${f}: ${line}")
      endif()
    elseif(PORTABLE AND line MATCHES "#[ \t]*include[ \t]*<([^>]*)>")
      if(NOT CMAKE_MATCH_1 MATCHES "^[a-z_]+$")
        list(APPEND bad "${f}: ${line}")
      endif()
    endif()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "Includes that break the layers (allowed: ${ALLOWED}; "
                      "portable: ${PORTABLE}):\n  ${text}")
endif()
file(TOUCH ${STAMP})
