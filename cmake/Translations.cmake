# All Chinese catalogues under translations/ are merged into one Velmor5.qm;
# each area keeps its own .ts so that work on separate folders never collides.
file(GLOB VEL_TS_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/translations/*.ts)
set(VEL_QM_FILE ${CMAKE_BINARY_DIR}/translations/Velmor5.qm)

get_target_property(VEL_LRELEASE Qt5::lrelease IMPORTED_LOCATION)
get_target_property(VEL_LUPDATE Qt5::lupdate IMPORTED_LOCATION)

add_custom_command(
  OUTPUT ${VEL_QM_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/translations
  COMMAND ${VEL_LRELEASE} -silent ${VEL_TS_FILES} -qm ${VEL_QM_FILE}
  DEPENDS ${VEL_TS_FILES}
  COMMENT "Compiling Chinese translations"
  VERBATIM)

# Qt's own catalogues from the system, bundled so the resource paths work anywhere.
# Only the modules' catalogues: the meta catalogue qt_zh_CN.qm names
# qtscript and qtxmlpatterns as dependencies too, and Qt refuses to load it
# at all while one of them is missing.
set(VEL_QT_QM_DIR /usr/share/qt5/translations)
set(VEL_QT_QM_FILES qtbase_zh_CN.qm qtmultimedia_zh_CN.qm)

set(VEL_TRANSLATIONS_QRC ${CMAKE_BINARY_DIR}/translations/translations.qrc)
set(_qrc "<RCC>\n  <qresource prefix=\"/\">\n    <file alias=\"Velmor5.qm\">${VEL_QM_FILE}</file>\n")
foreach(_qm ${VEL_QT_QM_FILES})
  if(EXISTS ${VEL_QT_QM_DIR}/${_qm})
    string(APPEND _qrc "    <file alias=\"${_qm}\">${VEL_QT_QM_DIR}/${_qm}</file>\n")
  endif()
endforeach()
string(APPEND _qrc "  </qresource>\n</RCC>\n")
file(WRITE ${VEL_TRANSLATIONS_QRC}.in "${_qrc}")
configure_file(${VEL_TRANSLATIONS_QRC}.in ${VEL_TRANSLATIONS_QRC} COPYONLY)
qt5_add_resources(VEL_TRANSLATIONS_RCC ${VEL_TRANSLATIONS_QRC} OPTIONS -no-compress)
set_source_files_properties(${VEL_TRANSLATIONS_QRC} PROPERTIES SKIP_AUTORCC ON)
