cmake_minimum_required(VERSION 3.16)
# Run by ctest as "cmake -DSRC=<src> -DCORE_LIST=<file> -DQT_WIDGETS_DIR=<dir>
# -DCORE_LIBS=<file> -DQT_GUI_DIR=<dir> -P": fails when a folder includes a
# header of a folder above it, when the chat engine includes pages, tabs or
# dialogs (it tells them through ChatHost), or when the widget-free library
# links Qt Gui or one of its sources includes widgets, Qt Gui or anything that
# is not part of that library. The compiler cannot see this: every library
# exports all of src/ as its include folder.

# The folders from the bottom up; folders on one level may include each other.
# The modules sit on the level of the interfaces they implement. Sources at the
# top of src/ (the application object) are above them all.
set(_layers
  Platform 0  Network 0  Modules/Media 0
  Data 1
  View 2  Text 2
  Tool 3  Modules/Web 3
  Group 4
  Chat 5
  Workstation 6  Login 6)
set(_top_level 7)

# Known upward includes, "<file> includes <header>"; none are left. The check
# names an entry that is no longer needed, so it gets deleted here.
set(_allowed_upward
)

set(_problems "")

function(_includes file out)
  file(STRINGS ${file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(_result "")
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"].*$" "\\1\\2" _inc "${_line}")
    list(APPEND _result "${_inc}")
  endforeach()
  set(${out} "${_result}" PARENT_SCOPE)
endfunction()

# The folder a source belongs to and its level; empty when it is in none.
function(_layer rel out_name out_level)
  set(_name "")
  set(_level "")
  if(NOT rel MATCHES "/")
    set(_name "src")
    set(_level ${_top_level})
  else()
    set(_pairs ${_layers})
    while(_pairs)
      list(POP_FRONT _pairs _folder _rank)
      if(rel MATCHES "^${_folder}/")
        set(_name ${_folder})
        set(_level ${_rank})
        break()
      endif()
    endwhile()
  endif()
  set(${out_name} "${_name}" PARENT_SCOPE)
  set(${out_level} "${_level}" PARENT_SCOPE)
endfunction()

set(_used_exceptions "")
file(GLOB_RECURSE _sources RELATIVE ${SRC} ${SRC}/*.cpp ${SRC}/*.h)
foreach(_rel IN LISTS _sources)
  _layer(${_rel} _folder _level)
  if(_folder STREQUAL "")
    list(APPEND _problems "${_rel} is in no folder of the layering order")
    continue()
  endif()
  get_filename_component(_here ${_rel} DIRECTORY)
  _includes(${SRC}/${_rel} _incs)
  foreach(_inc IN LISTS _incs)
    string(SUBSTRING "${_inc}" 0 1 _kind)
    string(SUBSTRING "${_inc}" 1 -1 _name)
    if(NOT _kind STREQUAL "\"")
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
    _layer(${_target} _target_folder _target_level)
    if(_target_folder STREQUAL "" OR _target_level LESS_EQUAL _level)
      continue()
    endif()
    set(_pair "${_rel} includes ${_target}")
    if(_pair IN_LIST _allowed_upward)
      list(APPEND _used_exceptions "${_pair}")
    else()
      list(APPEND _problems "${_pair}, which is above ${_folder}")
    endif()
  endforeach()
endforeach()
foreach(_pair IN LISTS _allowed_upward)
  if(NOT _pair IN_LIST _used_exceptions)
    message(WARNING "layering: no longer needed, delete it from the exceptions: ${_pair}")
  endif()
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

file(STRINGS ${CORE_LIST} _core)
set(_core_rel "")
foreach(_f IN LISTS _core)
  file(RELATIVE_PATH _rel ${SRC} ${_f})
  list(APPEND _core_rel ${_rel})
endforeach()
foreach(_rel IN LISTS _core_rel)
  get_filename_component(_here ${_rel} DIRECTORY)
  _includes(${SRC}/${_rel} _incs)
  foreach(_inc IN LISTS _incs)
    string(SUBSTRING "${_inc}" 0 1 _kind)
    string(SUBSTRING "${_inc}" 1 -1 _name)
    if(_kind STREQUAL "<")
      string(REGEX REPLACE "^QtWidgets/" "" _class "${_name}")
      string(REGEX REPLACE "^QtGui/" "" _gui_class "${_name}")
      if(_name MATCHES "^QtWidgets/" OR EXISTS ${QT_WIDGETS_DIR}/${_class})
        list(APPEND _problems "${_rel} (widget-free library) includes the widget header ${_name}")
      elseif(_name MATCHES "^QtGui/" OR (QT_GUI_DIR AND EXISTS ${QT_GUI_DIR}/${_gui_class}))
        list(APPEND _problems "${_rel} (widget-free library) includes the Qt Gui header ${_name}")
      endif()
    elseif(NOT _name MATCHES "^(version\\.h|.*\\.moc|moc_.*|ui_.*)$")
      # Found beside the file or from src/, as the compiler would.
      if(EXISTS ${SRC}/${_here}/${_name})
        file(RELATIVE_PATH _target ${SRC} ${SRC}/${_here}/${_name})
      else()
        set(_target ${_name})
      endif()
      if(EXISTS ${SRC}/${_target} AND NOT _target IN_LIST _core_rel)
        list(APPEND _problems "${_rel} (widget-free library) includes ${_target}, which is not part of it")
      endif()
    endif()
  endforeach()
endforeach()

if(CORE_LIBS)
  file(STRINGS ${CORE_LIBS} _libs)
  foreach(_lib IN LISTS _libs)
    if(_lib MATCHES "^Qt5::(Gui|Widgets)$")
      list(APPEND _problems "the widget-free library links ${_lib}")
    endif()
  endforeach()
endif()

if(_problems)
  list(JOIN _problems "\n  " _text)
  message(FATAL_ERROR "layering:\n  ${_text}")
endif()
message(STATUS "layering: every folder includes only its level and those below; the widget-free library keeps to its side")
