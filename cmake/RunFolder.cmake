# Lays out the run folder: the bundled Resources tree plus the files the build makes
# (the two database files, the placeholder pictures, the translations, the font links).
# The build makes its files in a tree of its own; one step on every build then brings
# both trees into the run folder without replacing what the program or the operator
# changed there (cmake/SyncRunFolder.cmake).

set(VELSTRO_GEN_RES_DIR "${CMAKE_BINARY_DIR}/generated/Resources")

# The generators are build tools: in a sanitizer build, Qt's own one-time allocations
# must not fail the build through the leak checker.
set(_tool_env ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0)

set(VELSTRO_SCHEMA_MAIN "${PROJECT_SOURCE_DIR}/src/db/schema_main.sql")
set(VELSTRO_SCHEMA_LOG "${PROJECT_SOURCE_DIR}/src/db/schema_log.sql")
set(_dbdir "${VELSTRO_GEN_RES_DIR}/data/database")
add_custom_command(OUTPUT ${_dbdir}/Velstro.db
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_dbdir}
  COMMAND ${_tool_env} $<TARGET_FILE:gen_db> ${_dbdir}/Velstro.db ${VELSTRO_SCHEMA_MAIN}
  DEPENDS gen_db ${VELSTRO_SCHEMA_MAIN}
  COMMENT "Generating the default main database")
add_custom_command(OUTPUT ${_dbdir}/Velstro_Log.db
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_dbdir}
  COMMAND ${_tool_env} $<TARGET_FILE:gen_db> ${_dbdir}/Velstro_Log.db ${VELSTRO_SCHEMA_LOG}
  DEPENDS gen_db ${VELSTRO_SCHEMA_LOG}
  COMMENT "Generating the default log database")

set(_yuvdir "${VELSTRO_GEN_RES_DIR}/data/assets/img/yuv")
add_custom_command(OUTPUT ${_yuvdir}/noinput.yuv ${_yuvdir}/offline.yuv
  COMMAND ${_tool_env} $<TARGET_FILE:gen_yuv> ${_yuvdir}
  DEPENDS gen_yuv
  COMMENT "Generating the placeholder pictures")

set(_pagedir "${VELSTRO_GEN_RES_DIR}/data/Project/config")
set(_pagelangs zh_cn zh_tw en ru)
set(_pagepics)
set(_pagedirs)
foreach(_lang ${_pagelangs})
  list(APPEND _pagedirs ${_pagedir}/${_lang})
  list(APPEND _pagepics ${_pagedir}/${_lang}/logo.png ${_pagedir}/${_lang}/sound_on.png
                        ${_pagedir}/${_lang}/sound_muted.png)
endforeach()
set(_main_bg "${VELSTRO_GEN_RES_DIR}/data/assets/img/main_bg.jpg")
add_custom_command(OUTPUT ${_main_bg} ${_pagepics}
  COMMAND ${_tool_env} $<TARGET_FILE:gen_page_pics> ${_main_bg} ${_pagedirs}
  DEPENDS gen_page_pics
  COMMENT "Generating the page pictures")

file(GLOB VELSTRO_TS_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/translations/*.ts")
set_source_files_properties(${VELSTRO_TS_FILES} PROPERTIES OUTPUT_LOCATION "${VELSTRO_GEN_RES_DIR}/assets/lang")
qt5_add_translation(VELSTRO_QM_FILES ${VELSTRO_TS_FILES})

# Refreshes the checked-in translation files from the texts the code hands to tr(), on
# request only (cmake --build <dir> --target update_translations): the normal build just
# compiles them. Texts no longer in the code leave the files; new ones come in unfinished.
add_custom_target(update_translations
  COMMAND Qt5::lupdate -silent -recursive ${PROJECT_SOURCE_DIR}/src -no-obsolete -locations none
          -ts ${VELSTRO_TS_FILES}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Refreshing the translation files from src/"
  VERBATIM)

# No outputs: runs on every build, so a file removed from the run folder comes back and
# a font installed later gets its link.
add_custom_target(run_folder ALL
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/link-fonts ${VELSTRO_GEN_RES_DIR}/assets/font
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/link-fonts ${VELSTRO_GEN_RES_DIR}/data/assets/fonts
  COMMAND ${CMAKE_COMMAND}
          -DSOURCE_TREE=${PROJECT_SOURCE_DIR}/Resources
          -DGENERATED_TREE=${VELSTRO_GEN_RES_DIR}
          -DRUN_TREE=${VELSTRO_RES_DIR}
          -DMANIFEST=${CMAKE_BINARY_DIR}/run-folder.manifest
          -P ${PROJECT_SOURCE_DIR}/cmake/SyncRunFolder.cmake
  DEPENDS ${_dbdir}/Velstro.db ${_dbdir}/Velstro_Log.db ${_yuvdir}/noinput.yuv ${_yuvdir}/offline.yuv
          ${_main_bg} ${_pagepics} ${VELSTRO_QM_FILES}
  COMMENT "Bringing the run folder up to date"
  VERBATIM)
add_dependencies(tarvoxen run_folder)
