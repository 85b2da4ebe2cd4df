# The Windows packages, made by CPack from the cross build:
#   vorlanx-<version>-win64-setup.exe  an installer (NSIS, Debian's makensis)
#   vorlanx-<version>-win64.zip        a plain zip of the same files
#   (cd build-win && cpack)
#
# Both hold one folder, laid out as the programs look for their files:
#   vorlanx.exe, vorlanx-drop.exe   the window and the command line
#   dos\MOVE.COM, dos\VCHECK.COM    the DOS tools, "dos" beside the programs
#   README.md, docs\*.png           the guide with its picture
#   LICENSE.txt                     the licence (.txt, so that Windows opens it)
#
# The installer installs for the current user alone, into
# %LOCALAPPDATA%\Programs\Vorlanx, with its Start-menu entry and its entry in
# Add/Remove Programs under HKEY_CURRENT_USER. That needs no administrator's
# rights: no elevation prompt, a plain account can install it, and a silent
# install (/S) runs unattended on Windows as under Wine. What the programs
# read is the user's anyway (%APPDATA%\vorlanx\platform.ini, the drive C:
# folder named there). The script is NSIS.template.in beside this file.
#
# The files go into the install component "windows" and the packages take
# that component alone, so that no other install rule of the build (the DOS
# tools' Linux place, lib/vorlanx/dos) slips into them.

# Made once the whole build is read (deferred to the end of the top
# directory), so that it sees every program, whichever file adds it.
set(VORLANX_WINDOWS_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
function(vorlanx_windows_package)
  # The programs that this build makes: the window only once it is built.
  set(VORLANX_WINDOWS_PROGRAMS)
  foreach(program vorlanx vorlanx-drop)
    if(TARGET ${program})
      list(APPEND VORLANX_WINDOWS_PROGRAMS ${program})
    endif()
  endforeach()
  install(TARGETS ${VORLANX_WINDOWS_PROGRAMS} RUNTIME DESTINATION . COMPONENT windows)

  # The DOS tools, the same files as on Linux: the list dos/CMakeLists.txt
  # builds, read from that folder's scope.
  get_directory_property(VORLANX_WINDOWS_DOS_TOOLS DIRECTORY ${PROJECT_SOURCE_DIR}/dos
                         DEFINITION VORLANX_DOS_TOOLS)
  if(NOT VORLANX_WINDOWS_DOS_TOOLS)
    message(FATAL_ERROR "dos/CMakeLists.txt names no DOS tools (VORLANX_DOS_TOOLS)")
  endif()
  install(FILES ${VORLANX_WINDOWS_DOS_TOOLS} DESTINATION dos COMPONENT windows)

  # The guide: the README with the picture it shows, where its link finds it.
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT windows)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/vorlanx-window.png DESTINATION docs COMPONENT windows)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT windows)

  set(CPACK_GENERATOR NSIS ZIP)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};windows;/")
  set(CPACK_PACKAGE_NAME vorlanx)
  set(CPACK_PACKAGE_VENDOR "The Vorlanx developers")
  set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Converts DOS archives in DOSBox")
  set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
  set(CPACK_STRIP_FILES ON)
  # The installer's name and the zip's, and the time written into the
  # stripped programs, set for each generator by PerGenerator.cmake.
  set(CPACK_PROJECT_CONFIG_FILE ${VORLANX_WINDOWS_PACKAGING_DIR}/PerGenerator.cmake)
  set(CPACK_VORLANX_FILE_STEM "vorlanx-${PROJECT_VERSION}-win64")
  string(TIMESTAMP CPACK_VORLANX_STRIP_TIME "%s" UTC)

  # The folder under %LOCALAPPDATA%\Programs, the key of the Add/Remove
  # Programs entry, and the name shown there and in the installer.
  set(CPACK_PACKAGE_INSTALL_DIRECTORY Vorlanx)
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Vorlanx)
  set(CPACK_NSIS_PACKAGE_NAME Vorlanx)
  set(CPACK_NSIS_DISPLAY_NAME Vorlanx)
  set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
  # The installer and uninstaller wear the window's icon once the window is
  # built (win32/CMakeLists.txt makes it); else NSIS's own.
  set(CPACK_VORLANX_ICON "")
  if(TARGET vorlanx_ico)
    get_directory_property(CPACK_VORLANX_ICON DIRECTORY ${PROJECT_SOURCE_DIR}/win32
                           DEFINITION VORLANX_ICO)
  endif()
  # CPack takes NSIS.template.in from here instead of its own.
  set(CPACK_MODULE_PATH ${VORLANX_WINDOWS_PACKAGING_DIR})
  include(CPack)

  # Their test: the packages made from this build, installed and removed
  # under Wine (some minutes, with the Debian packages' label "package").
  if(BUILD_TESTING)
    set(VORLANX_WINDOWS_PROGRAM_FILES)
    foreach(program ${VORLANX_WINDOWS_PROGRAMS})
      list(APPEND VORLANX_WINDOWS_PROGRAM_FILES $<TARGET_FILE_NAME:${program}>)
    endforeach()
    if(VORLANX_WINE)
      set(wine ${VORLANX_WINE})
    else()
      set(wine wine)
    endif()
    add_test(NAME Packages.WindowsInstallAndRemove
      COMMAND ${PROJECT_SOURCE_DIR}/tests/windows_package_check.sh ${PROJECT_SOURCE_DIR}
              ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/windows-package-check ${wine}
              ${VORLANX_WINDOWS_PROGRAM_FILES} -- ${VORLANX_WINDOWS_DOS_TOOLS})
    # 77: Wine or makensis is not installed.
    set_tests_properties(Packages.WindowsInstallAndRemove PROPERTIES
      LABELS package TIMEOUT 900 SKIP_RETURN_CODE 77)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vorlanx_windows_package)
