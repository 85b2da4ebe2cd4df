# The layers of Vorlanx, lowest first. A layer's code sees its own folder
# and the folders below it, and nothing else: each target compiles against
# a view of the source tree (build/layers/<name>/) that holds links to
# exactly those folders, so an include that points up fails to compile.

set(VORLANX_LAYERS platform recognition config core app host)
# The layers whose code is portable: standard C++ only, no POSIX, Qt or
# other host headers. The include check below fails the build otherwise;
# it also refuses, in every layer, a project include that names a higher
# layer or climbs out of the folder ("../app/x.h").
set(VORLANX_PORTABLE_LAYERS platform recognition config core app)

# Makes the view named `view` holding links to `folders` and sets
# `<out_var>` to its directory.
function(vorlanx_view view out_var)
  set(dir ${CMAKE_BINARY_DIR}/layers/${view})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  foreach(folder IN LISTS ARGN)
    get_filename_component(parent ${dir}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${dir}/${folder} SYMBOLIC)
  endforeach()
  set(${out_var} ${dir} PARENT_SCOPE)
endfunction()

# The folders a layer sees: itself and every layer below it.
function(vorlanx_visible layer out_var)
  set(seen "")
  foreach(l IN LISTS VORLANX_LAYERS)
    list(APPEND seen ${l})
    if(l STREQUAL layer)
      break()
    endif()
  endforeach()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

# add_library for the layer in `folder`, from `SOURCES`, linked to `LINKS`.
function(vorlanx_layer_library folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  vorlanx_visible(${folder} folders)
  vorlanx_view(${folder} view ${folders})
  add_library(vorlanx_${folder} STATIC ${ARG_SOURCES})
  target_include_directories(vorlanx_${folder} PRIVATE ${view})
  target_link_libraries(vorlanx_${folder} PUBLIC ${ARG_LINKS})
  set(portable OFF)
  if(folder IN_LIST VORLANX_PORTABLE_LAYERS)
    set(portable ON)
  endif()
  vorlanx_check_includes(vorlanx_${folder} "${folders}" ${portable} ${ARG_SOURCES})
endfunction()

# A program or test target that sees every layer and `EXTRA` folders.
function(vorlanx_sees_all target)
  cmake_parse_arguments(ARG "" "NAME" "EXTRA" ${ARGN})
  vorlanx_view(${ARG_NAME} view ${VORLANX_LAYERS} ${ARG_EXTRA})
  target_include_directories(${target} PRIVATE ${view})
endfunction()

# Fails the build when a file of the layer (its sources and the headers
# beside them) includes a project header outside `allowed` folders, by a
# path that climbs out of its folder, or (when `portable`) anything but the
# standard library and the project's own headers. The compiler alone would
# miss a quoted include found next to the including file.
function(vorlanx_check_includes target allowed portable)
  set(files "")
  foreach(src IN LISTS ARGN)
    get_filename_component(abs ${src} ABSOLUTE)
    get_filename_component(dir ${abs} DIRECTORY)
    file(GLOB headers ${dir}/*.h)
    list(APPEND files ${abs} ${headers})
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(stamp ${CMAKE_BINARY_DIR}/layers/${target}.includes)
  # One argument each for the script: the lists with '|' between items.
  string(REPLACE ";" "|" file_arg "${files}")
  string(REPLACE ";" "|" allowed_arg "${allowed}")
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFILES=${file_arg} -DALLOWED=${allowed_arg} -DPORTABLE=${portable}
            -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()
