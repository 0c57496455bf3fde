# One library per folder of src/. A library is declared with its folder, the
# libraries of ours it links (DEPENDS) and what else it links (LINKS); a
# sub-folder that is declared too is left out of its parent's library, so a
# file's folder says its library. The declarations are written to
# <build>/src/libraries.txt, which the layering test reads.
#
#   vel_library(<name> <folder> [MODULE] [WIDGET_FREE | NO_WIDGETS]
#               DEPENDS <our libraries...> LINKS <other libraries...>)
#   vel_add_libraries()        creates every declared library
#   vel_link_used(<target> <sources...>)
#                              links a test, benchmark or fuzz target with the
#                              libraries whose headers its sources include
#
# WIDGET_FREE: neither Qt Gui nor widgets, in its sources or what it links.
# NO_WIDGETS: Qt Gui but no widgets.

set_property(GLOBAL PROPERTY VEL_LIBRARIES "")

# What a library links besides ours: its own links and those of the libraries
# it declares.
function(_vel_reached_links name out)
  get_property(_links GLOBAL PROPERTY VEL_LIBRARY_${name}_LINKS)
  get_property(_deps GLOBAL PROPERTY VEL_LIBRARY_${name}_DEPENDS)
  foreach(_dep IN LISTS _deps)
    _vel_reached_links(${_dep} _more)
    list(APPEND _links ${_more})
  endforeach()
  list(REMOVE_DUPLICATES _links)
  set(${out} "${_links}" PARENT_SCOPE)
endfunction()

function(vel_library name folder)
  cmake_parse_arguments(_arg "MODULE;WIDGET_FREE;NO_WIDGETS" "" "DEPENDS;LINKS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY VEL_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY VEL_LIBRARY_${name}_FOLDER ${folder})
  set_property(GLOBAL PROPERTY VEL_LIBRARY_${name}_DEPENDS "${_arg_DEPENDS}")
  set_property(GLOBAL PROPERTY VEL_LIBRARY_${name}_LINKS "${_arg_LINKS}")
  set(_kind "")
  if(_arg_WIDGET_FREE)
    set(_kind widget-free)
  elseif(_arg_NO_WIDGETS)
    set(_kind no-widgets)
  endif()
  set_property(GLOBAL PROPERTY VEL_LIBRARY_${name}_KIND "${_kind}")
  set_property(GLOBAL PROPERTY VEL_LIBRARY_${name}_MODULE ${_arg_MODULE})
endfunction()

# The sources of a declared library: its folder without the folders of the
# other libraries below it; the top of src/ ("."), without its sub-folders.
function(_vel_library_sources name out)
  get_property(_folder GLOBAL PROPERTY VEL_LIBRARY_${name}_FOLDER)
  set(_src ${CMAKE_SOURCE_DIR}/src)
  if(_folder STREQUAL ".")
    file(GLOB _files CONFIGURE_DEPENDS ${_src}/*.cpp ${_src}/*.h ${_src}/*.ui)
    list(FILTER _files EXCLUDE REGEX "/main\\.cpp$")
  else()
    file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${_src}/${_folder}/*.cpp ${_src}/${_folder}/*.h
      ${_src}/${_folder}/*.ui)
    # A folder's main.cpp is a program's, beside its library.
    list(FILTER _files EXCLUDE REGEX "/main\\.cpp$")
    get_property(_all GLOBAL PROPERTY VEL_LIBRARIES)
    foreach(_other IN LISTS _all)
      get_property(_other_folder GLOBAL PROPERTY VEL_LIBRARY_${_other}_FOLDER)
      if(_other_folder MATCHES "^${_folder}/")
        list(FILTER _files EXCLUDE REGEX "^${_src}/${_other_folder}/")
      endif()
    endforeach()
  endif()
  set(${out} ${_files} PARENT_SCOPE)
endfunction()

function(vel_add_libraries)
  get_property(_all GLOBAL PROPERTY VEL_LIBRARIES)
  set(_table "")
  foreach(_name IN LISTS _all)
    get_property(_folder GLOBAL PROPERTY VEL_LIBRARY_${_name}_FOLDER)
    get_property(_deps GLOBAL PROPERTY VEL_LIBRARY_${_name}_DEPENDS)
    get_property(_links GLOBAL PROPERTY VEL_LIBRARY_${_name}_LINKS)
    get_property(_kind GLOBAL PROPERTY VEL_LIBRARY_${_name}_KIND)
    get_property(_module GLOBAL PROPERTY VEL_LIBRARY_${_name}_MODULE)
    _vel_library_sources(${_name} _files)
    if(_module)
      add_library(${_name} MODULE ${_files})
      target_link_libraries(${_name} PRIVATE ${_deps} ${_links})
    else()
      add_library(${_name} SHARED ${_files})
      target_link_libraries(${_name} PUBLIC ${_deps} ${_links})
      target_include_directories(${_name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    endif()
    # Every symbol a library uses comes from what it declares; clang's
    # sanitizer runtimes are linked into programs only, so not there.
    if(NOT VEL_FUZZ)
      target_link_options(${_name} PRIVATE LINKER:--no-undefined)
    endif()
    # The fuzz build compiles the libraries once more, with clang; Qt's
    # headers are most of that work.
    if(VEL_FUZZ)
      # Only the modules the library reaches, or their headers are not found.
      _vel_reached_links(${_name} _reached)
      set(_headers <QtCore>)
      foreach(_module Gui Widgets Network Sql Xml)
        if("Qt5::${_module}" IN_LIST _reached)
          list(APPEND _headers <Qt${_module}>)
        endif()
      endforeach()
      target_precompile_headers(${_name} PRIVATE ${_headers})
    endif()
    # The same compile lines as any other target: objects are shared through ccache.
    set_target_properties(${_name} PROPERTIES DEFINE_SYMBOL "")
    if(_kind STREQUAL "")
      set(_kind -)
    endif()
    string(APPEND _table "library ${_name} ${_folder} ${_kind}\n")
    list(JOIN _deps " " _deps_text)
    string(APPEND _table "depends ${_name} ${_deps_text}\n")
    string(APPEND _table "links ${_name} $<JOIN:$<TARGET_PROPERTY:${_name},LINK_LIBRARIES>, >\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/src/libraries.txt CONTENT "${_table}")
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/DeepestFolder.cmake)

# The library a path under src/ belongs to: the deepest declared folder
# holding it; files at the top of src/ belong to the "." library.
function(vel_library_of rel out)
  get_property(_all GLOBAL PROPERTY VEL_LIBRARIES)
  set(_folders "")
  foreach(_name IN LISTS _all)
    get_property(_folder GLOBAL PROPERTY VEL_LIBRARY_${_name}_FOLDER)
    list(APPEND _folders ${_folder})
  endforeach()
  vel_deepest_folder(${rel} "${_all}" "${_folders}" _found)
  set(${out} "${_found}" PARENT_SCOPE)
endfunction()

# Follows the quoted includes of a file outside src/: headers of src/ name
# their library, the test server's headers veltestserver, and headers beside
# the file or in one of the search folders are followed in turn.
function(_vel_scan file search seen libs out_seen out_libs)
  list(APPEND seen ${file})
  file(STRINGS ${file} _lines REGEX "^[ \t]*(#[ \t]*include[ \t]*\"|Q_INIT_RESOURCE)")
  get_filename_component(_here ${file} DIRECTORY)
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "Q_INIT_RESOURCE")
      list(APPEND libs veldata)
      continue()
    endif()
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" _inc "${_line}")
    set(_found "")
    foreach(_dir ${_here} ${search})
      if(EXISTS ${_dir}/${_inc} AND NOT IS_DIRECTORY ${_dir}/${_inc})
        get_filename_component(_found ${_dir}/${_inc} ABSOLUTE)
        break()
      endif()
    endforeach()
    if(_found)
      if(_found MATCHES "^${CMAKE_SOURCE_DIR}/tests/server/")
        list(APPEND libs veltestserver)
      elseif(NOT _found IN_LIST seen)
        _vel_scan(${_found} "${search}" "${seen}" "${libs}" seen libs)
      endif()
    elseif(EXISTS ${CMAKE_SOURCE_DIR}/src/${_inc})
      vel_library_of(${_inc} _lib)
      list(APPEND libs ${_lib})
    elseif(EXISTS ${CMAKE_SOURCE_DIR}/tests/server/${_inc})
      list(APPEND libs veltestserver)
    endif()
  endforeach()
  set(${out_seen} "${seen}" PARENT_SCOPE)
  set(${out_libs} "${libs}" PARENT_SCOPE)
endfunction()

function(vel_link_used target)
  set(_search ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_SOURCE_DIR}/fuzz/support)
  set(_seen "")
  set(_libs "")
  foreach(_file IN LISTS ARGN)
    get_filename_component(_file ${_file} ABSOLUTE)
    _vel_scan(${_file} "${_search}" "${_seen}" "${_libs}" _seen _libs)
  endforeach()
  list(REMOVE_DUPLICATES _libs)
  target_link_libraries(${target} PRIVATE ${_libs})
endfunction()
