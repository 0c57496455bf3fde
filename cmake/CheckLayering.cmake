cmake_minimum_required(VERSION 3.16)
# Run by ctest as "cmake -DSRC=<src> -DCORE_LIST=<file> -DQT_WIDGETS_DIR=<dir>
# -DCORE_LIBS=<file> -DQT_GUI_DIR=<dir> -P": fails when a lower folder includes
# the widget side or the application object, when the chat engine includes
# pages, tabs or dialogs (it tells them through ChatHost), or when the
# widget-free library links Qt Gui or one of its sources includes widgets, Qt
# Gui or anything that is not part of that library. The compiler cannot see this:
# every library exports all of src/ as its include folder.

set(_lower Network Data View Platform)
# Headers of the widget side that the lower folders must not know.
set(_upper_regex
  "^(Workstation/|Login/|velapplication\\.h|Chat/(basechatwidget|personchatdialog|groupchatdialog|boardchatwidget|verifychatdialog)\\.h)")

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

foreach(_dir IN LISTS _lower)
  file(GLOB_RECURSE _files RELATIVE ${SRC} ${SRC}/${_dir}/*.cpp ${SRC}/${_dir}/*.h)
  foreach(_rel IN LISTS _files)
    _includes(${SRC}/${_rel} _incs)
    foreach(_inc IN LISTS _incs)
      string(SUBSTRING "${_inc}" 1 -1 _name)
      if(_name MATCHES "${_upper_regex}")
        list(APPEND _problems "${_rel} includes ${_name} of the widget side")
      endif()
    endforeach()
  endforeach()
endforeach()

# The chat engine's own parts, beside the pages in Chat/.
set(_chat_engine chatmanager chatmanager_routing chatmanager_emoticons chatmanager_receive chathost chatcontext groupeventhandler
  groupmessagereceiver groupmembershiphandler readstatehandler withdrawalhandler verificationstore emoticonsync
  forwardflow messagestore sendtracker)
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
message(STATUS "layering: lower folders and the widget-free library keep to their side")
