# The layers of Vorlanx, lowest first, and the graph of which uses which.
# A layer names the layers it uses directly; it links only those, and its
# own files may include only their headers and its own. It compiles
# against a view of the source tree (build/layers/<name>/) that holds links
# to its folder and every folder it reaches through the graph (a header it
# includes includes theirs), and nothing else, so an include of a layer it
# does not reach fails to compile.

set(VORLANX_LAYERS platform archivers recognition config core app host)
# The layers whose code is portable: standard C++ only, no POSIX, Qt or
# other host headers. The include check below fails the build otherwise;
# it also refuses, in every layer, a project include that names a higher
# layer or climbs out of the folder ("../app/x.h").
set(VORLANX_PORTABLE_LAYERS platform archivers recognition config core app)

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

# The folders a layer reaches: itself and, through the graph, every layer
# it uses. Each layer's uses are recorded by vorlanx_layer_library, lowest
# first, so the layers it names are known already.
function(vorlanx_reached layer out_var)
  set(reached ${layer})
  get_property(uses GLOBAL PROPERTY VORLANX_USES_${layer})
  foreach(used IN LISTS uses)
    get_property(theirs GLOBAL PROPERTY VORLANX_REACHES_${used})
    list(APPEND reached ${theirs})
  endforeach()
  list(REMOVE_DUPLICATES reached)
  set(${out_var} ${reached} PARENT_SCOPE)
endfunction()

# add_library for the layer in `folder`, from `SOURCES`, using the layers
# `USES` (each lower in VORLANX_LAYERS and declared before it).
function(vorlanx_layer_library folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;USES" ${ARGN})
  list(FIND VORLANX_LAYERS ${folder} own_rank)
  if(own_rank LESS 0)
    message(FATAL_ERROR "${folder} is not a layer: add it to VORLANX_LAYERS")
  endif()
  foreach(used IN LISTS ARG_USES)
    list(FIND VORLANX_LAYERS ${used} used_rank)
    get_property(declared GLOBAL PROPERTY VORLANX_REACHES_${used} SET)
    if(used_rank LESS 0 OR NOT used_rank LESS own_rank OR NOT declared)
      message(FATAL_ERROR "The layer ${folder} can use only layers below it, declared "
                          "before it; not ${used}")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY VORLANX_USES_${folder} ${ARG_USES})
  vorlanx_reached(${folder} reached)
  set_property(GLOBAL PROPERTY VORLANX_REACHES_${folder} ${reached})
  vorlanx_view(${folder} view ${reached})
  add_library(vorlanx_${folder} STATIC ${ARG_SOURCES})
  target_include_directories(vorlanx_${folder} PRIVATE ${view})
  list(TRANSFORM ARG_USES PREPEND vorlanx_ OUTPUT_VARIABLE links)
  target_link_libraries(vorlanx_${folder} PUBLIC ${links})
  set(portable OFF)
  if(folder IN_LIST VORLANX_PORTABLE_LAYERS)
    set(portable ON)
  endif()
  set(allowed ${folder} ${ARG_USES})
  vorlanx_check_includes(vorlanx_${folder} "${allowed}" ${portable} ${ARG_SOURCES})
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
