# Lays out the run folder: the bundled Resources tree plus the files the build makes
# (the two database files, the placeholder pictures, the translations, the font links).

file(GLOB_RECURSE VELSTRO_RES_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Resources/*")
set(_copy_stamp "${CMAKE_BINARY_DIR}/resources.stamp")
add_custom_command(OUTPUT ${_copy_stamp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELSTRO_RES_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/Resources ${VELSTRO_RES_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${_copy_stamp}
  DEPENDS ${VELSTRO_RES_FILES}
  COMMENT "Copying Resources into the run folder")

# The generators are build tools: in a sanitizer build, Qt's own one-time allocations
# must not fail the build through the leak checker.
set(_tool_env ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0)

set(VELSTRO_SCHEMA_MAIN "${PROJECT_SOURCE_DIR}/src/db/schema_main.sql")
set(VELSTRO_SCHEMA_LOG "${PROJECT_SOURCE_DIR}/src/db/schema_log.sql")
set(_dbdir "${VELSTRO_RES_DIR}/data/database")
add_custom_command(OUTPUT ${_dbdir}/Velstro.db ${_dbdir}/Velstro_Log.db
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_dbdir}
  COMMAND ${_tool_env} $<TARGET_FILE:gen_db> ${_dbdir}/Velstro.db ${VELSTRO_SCHEMA_MAIN}
  COMMAND ${_tool_env} $<TARGET_FILE:gen_db> ${_dbdir}/Velstro_Log.db ${VELSTRO_SCHEMA_LOG}
  DEPENDS gen_db ${VELSTRO_SCHEMA_MAIN} ${VELSTRO_SCHEMA_LOG} ${_copy_stamp}
  COMMENT "Generating the default database files")

set(_yuvdir "${VELSTRO_RES_DIR}/data/assets/img/yuv")
add_custom_command(OUTPUT ${_yuvdir}/noinput.yuv ${_yuvdir}/offline.yuv
  COMMAND ${_tool_env} $<TARGET_FILE:gen_yuv> ${_yuvdir}
  DEPENDS gen_yuv ${_copy_stamp}
  COMMENT "Generating the placeholder pictures")

set(_pagedir "${VELSTRO_RES_DIR}/data/Project/config")
set(_pagelangs zh_cn zh_tw en ru)
set(_pagepics)
set(_pagedirs)
foreach(_lang ${_pagelangs})
  list(APPEND _pagedirs ${_pagedir}/${_lang})
  list(APPEND _pagepics ${_pagedir}/${_lang}/logo.png)
endforeach()
set(_main_bg "${VELSTRO_RES_DIR}/data/assets/img/main_bg.jpg")
add_custom_command(OUTPUT ${_main_bg} ${_pagepics}
  COMMAND ${_tool_env} $<TARGET_FILE:gen_page_pics> ${_main_bg} ${_pagedirs}
  DEPENDS gen_page_pics ${_copy_stamp}
  COMMENT "Generating the page pictures")

set(_fontdir "${VELSTRO_RES_DIR}/assets/font")
set(_font_stamp "${CMAKE_BINARY_DIR}/fonts.stamp")
add_custom_command(OUTPUT ${_font_stamp}
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/link-fonts ${_fontdir}
  COMMAND ${CMAKE_COMMAND} -E touch ${_font_stamp}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/link-fonts ${_copy_stamp}
  COMMENT "Linking the font files")

file(GLOB VELSTRO_TS_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/translations/*.ts")
set_source_files_properties(${VELSTRO_TS_FILES} PROPERTIES OUTPUT_LOCATION "${VELSTRO_RES_DIR}/assets/lang")
qt5_add_translation(VELSTRO_QM_FILES ${VELSTRO_TS_FILES})

add_custom_target(run_folder ALL
  DEPENDS ${_copy_stamp} ${_dbdir}/Velstro.db ${_dbdir}/Velstro_Log.db
          ${_yuvdir}/noinput.yuv ${_yuvdir}/offline.yuv ${_main_bg} ${_pagepics} ${_font_stamp} ${VELSTRO_QM_FILES})
add_dependencies(tarvoxen run_folder)
