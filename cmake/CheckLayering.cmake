cmake_minimum_required(VERSION 3.16)
# Run by ctest as "cmake -DSRC=<src> -DLIBRARIES=<build>/src/libraries.txt
# -DQT_WIDGETS_DIR=<dir> -DQT_GUI_DIR=<dir> -P". LIBRARIES lists each library
# of src/ (cmake/VelLibraries.cmake writes it): its folder and kind, the
# libraries of ours it declares and what its target links. Fails when
#  - a source includes a header of a library its own does not declare,
#    directly or through the libraries it declares;
#  - a library links one of ours it does not declare, or the declarations
#    go round in a circle;
#  - a widget-free library includes or links Qt Gui or widgets, or a library
#    without widgets includes or links widgets;
#  - a source of src/ is in no library's folder;
#  - the chat engine includes pages, tabs or dialogs (it tells them through
#    ChatHost).
# Every library exports all of src/ as its include folder, so the compiler
# alone would not see a wrong include.

set(_problems "")
set(_libraries "")

file(STRINGS ${LIBRARIES} _lines)
foreach(_line IN LISTS _lines)
  string(REPLACE " " ";" _fields "${_line}")
  list(POP_FRONT _fields _what _name)
  if(_what STREQUAL "library")
    list(APPEND _libraries ${_name})
    list(GET _fields 0 _folder_${_name})
    list(GET _fields 1 _kind_${_name})
  elseif(_what STREQUAL "depends")
    set(_depends_${_name} ${_fields})
  elseif(_what STREQUAL "links")
    set(_links_${_name} ${_fields})
  endif()
endforeach()

# What each library may use: itself and what it declares, all the way down.
foreach(_lib IN LISTS _libraries)
  set(_closure "")
  set(_todo ${_depends_${_lib}})
  while(_todo)
    list(POP_FRONT _todo _next)
    if(NOT _next IN_LIST _libraries)
      list(APPEND _problems "${_lib} declares ${_next}, which is no library of src/")
    elseif(NOT _next IN_LIST _closure)
      list(APPEND _closure ${_next})
      list(APPEND _todo ${_depends_${_next}})
    endif()
  endwhile()
  if(_lib IN_LIST _closure)
    list(APPEND _problems "${_lib} depends on itself through what it declares")
  endif()
  set(_uses_${_lib} ${_lib} ${_closure})
endforeach()

# Linked by the target, beyond the declarations.
foreach(_lib IN LISTS _libraries)
  set(_linked "")
  foreach(_uses IN LISTS _uses_${_lib})
    list(APPEND _linked ${_links_${_uses}})
  endforeach()
  foreach(_link IN LISTS _links_${_lib})
    if(_link IN_LIST _libraries AND NOT _link IN_LIST _depends_${_lib})
      list(APPEND _problems "${_lib} links ${_link}, which it does not declare")
    endif()
  endforeach()
  if(_kind_${_lib} STREQUAL "widget-free")
    foreach(_bad Qt5::Gui Qt5::Widgets)
      if(_bad IN_LIST _linked)
        list(APPEND _problems "${_lib} (widget-free) links ${_bad}")
      endif()
    endforeach()
  elseif(_kind_${_lib} STREQUAL "no-widgets" AND "Qt5::Widgets" IN_LIST _linked)
    list(APPEND _problems "${_lib} (without widgets) links Qt5::Widgets")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/DeepestFolder.cmake)

# The library of a path under src/: the deepest declared folder holding it.
function(_library_of rel out)
  set(_folders "")
  foreach(_lib IN LISTS _libraries)
    list(APPEND _folders ${_folder_${_lib}})
  endforeach()
  vel_deepest_folder(${rel} "${_libraries}" "${_folders}" _found)
  set(${out} "${_found}" PARENT_SCOPE)
endfunction()

function(_includes file out)
  file(STRINGS ${file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(_result "")
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"].*$" "\\1\\2" _inc "${_line}")
    list(APPEND _result "${_inc}")
  endforeach()
  set(${out} "${_result}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _sources RELATIVE ${SRC} ${SRC}/*.cpp ${SRC}/*.h)
foreach(_rel IN LISTS _sources)
  _library_of(${_rel} _lib)
  if(_lib STREQUAL "")
    list(APPEND _problems "${_rel} is in no library's folder")
    continue()
  endif()
  get_filename_component(_here ${_rel} DIRECTORY)
  _includes(${SRC}/${_rel} _incs)
  foreach(_inc IN LISTS _incs)
    string(SUBSTRING "${_inc}" 0 1 _kind)
    string(SUBSTRING "${_inc}" 1 -1 _name)
    if(_kind STREQUAL "<")
      string(REGEX REPLACE "^Qt(Widgets|Gui)/" "" _class "${_name}")
      set(_widgets FALSE)
      set(_gui FALSE)
      if(_name MATCHES "^QtWidgets/" OR EXISTS ${QT_WIDGETS_DIR}/${_class})
        set(_widgets TRUE)
      elseif(_name MATCHES "^QtGui/" OR (QT_GUI_DIR AND EXISTS ${QT_GUI_DIR}/${_class}))
        set(_gui TRUE)
      endif()
      if(_widgets AND _kind_${_lib} MATCHES "^(widget-free|no-widgets)$")
        list(APPEND _problems "${_rel} (${_lib}, ${_kind_${_lib}}) includes the widget header ${_name}")
      elseif(_gui AND _kind_${_lib} STREQUAL "widget-free")
        list(APPEND _problems "${_rel} (${_lib}, widget-free) includes the Qt Gui header ${_name}")
      endif()
      continue()
    endif()
    # Found beside the file or from src/, as the compiler would.
    if(_here AND EXISTS ${SRC}/${_here}/${_name})
      file(RELATIVE_PATH _target ${SRC} ${SRC}/${_here}/${_name})
    elseif(EXISTS ${SRC}/${_name})
      set(_target ${_name})
    else()
      continue()
    endif()
    _library_of(${_target} _target_lib)
    if(_target_lib AND NOT _target_lib IN_LIST _uses_${_lib})
      list(APPEND _problems "${_rel} (${_lib}) includes ${_target} of ${_target_lib}, which ${_lib} does not declare")
    endif()
  endforeach()
endforeach()

# The chat engine's own parts, beside the pages in Chat/.
set(_chat_engine chatmanager chatmanager_routing chatmanager_emoticons chatmanager_receive chathost chatcontext groupeventhandler
  groupmessagereceiver groupmembershiphandler readstatehandler withdrawalhandler verificationstore emoticonsync
  forwardflow sendtracker)
set(_chat_upper_regex
  "^(Workstation/|Login/|Tool/|velapplication\\.h|Chat/Bulk/|Chat/(basechatwidget|personchatdialog|groupchatdialog|boardchatwidget|verifychatdialog|chatnavigator)\\.h)")
foreach(_part IN LISTS _chat_engine)
  foreach(_ext h cpp)
    set(_rel Chat/${_part}.${_ext})
    if(NOT EXISTS ${SRC}/${_rel})
      continue()
    endif()
    _includes(${SRC}/${_rel} _incs)
    foreach(_inc IN LISTS _incs)
      string(SUBSTRING "${_inc}" 1 -1 _name)
      if(_name MATCHES "${_chat_upper_regex}" OR (_name MATCHES "^Group/" AND NOT _name STREQUAL "Group/groupmanager.h"))
        list(APPEND _problems "${_rel} (chat engine) includes ${_name} of the widget side")
      endif()
    endforeach()
  endforeach()
endforeach()

if(_problems)
  list(JOIN _problems "\n  " _text)
  message(FATAL_ERROR "layering:\n  ${_text}")
endif()
list(LENGTH _libraries _count)
message(STATUS "layering: the sources of ${_count} libraries include and link only what their libraries declare")
