# Installs the build in BUILD under a fresh PREFIX and checks that every
# file lands where the desktop and the programs look for it:
#   cmake -DBUILD=<build dir> -DPREFIX=<dir> -P CheckInstall.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cmake --install failed")
endif()
foreach(file
    bin/vorlanx
    bin/vorlanx-drop
    lib/vorlanx/dos/MOVE.COM
    lib/vorlanx/dos/VCHECK.COM
    share/icons/hicolor/32x32/apps/vorlanx.png
    share/icons/hicolor/256x256/apps/vorlanx.png
    share/icons/hicolor/scalable/apps/vorlanx.svg
    share/man/man1/vorlanx-drop.1.gz
    share/man/man1/vorlanx.1.gz
    share/bash-completion/completions/vorlanx-drop
    share/doc/vorlanx-drop/copyright
    share/doc/vorlanx/copyright
    share/applications/vorlanx.desktop)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The launcher hands the files dropped on it to the program.
file(STRINGS ${PREFIX}/share/applications/vorlanx.desktop exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=vorlanx %F")
  message(FATAL_ERROR "the launcher's command is '${exec}'")
endif()
file(REMOVE_RECURSE ${PREFIX})
