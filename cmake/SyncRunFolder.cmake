# Brings the run folder's Resources tree up to date from the bundled tree and from the
# files the build made. Every build runs it:
#   cmake -DSOURCE_TREE=<Resources> -DGENERATED_TREE=<build's own files>
#         -DRUN_TREE=<run/Resources> -DMANIFEST=<file> -P SyncRunFolder.cmake
#
# The program writes into its run folder (the databases from its first start on, later
# whatever it receives), and an operator's walls and settings must survive a rebuild.
# So a file is put in place only where none is, or where the one there is still exactly
# what an earlier build put in; MANIFEST records what that was. A file changed since is
# kept. Without a manifest the folder comes from an older build that copied over every
# file on each run; the program wrote only the databases then, so only they are kept.

foreach(_var SOURCE_TREE GENERATED_TREE RUN_TREE MANIFEST)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "SyncRunFolder: ${_var} is not set")
  endif()
endforeach()

# What a path holds, as one comparable text: a link's target, a file's digest, or
# "folder"; empty when there is nothing.
function(_entry_state path out)
  if(IS_SYMLINK "${path}")
    file(READ_SYMLINK "${path}" _target)
    set(_state "link:${_target}")
  elseif(IS_DIRECTORY "${path}")
    set(_state "folder")
  elseif(EXISTS "${path}")
    file(SHA256 "${path}" _digest)
    set(_state "sha256:${_digest}")
  else()
    set(_state "")
  endif()
  set(${out} "${_state}" PARENT_SCOPE)
endfunction()

# Places from at to: a link is made anew, a file is copied beside it and renamed over
# it, so a link standing at to is replaced and never written through.
function(_put from to)
  get_filename_component(_dir "${to}" DIRECTORY)
  file(MAKE_DIRECTORY "${_dir}")
  if(IS_SYMLINK "${from}")
    file(READ_SYMLINK "${from}" _target)
    file(REMOVE "${to}")
    file(CREATE_LINK "${_target}" "${to}" SYMBOLIC)
  else()
    file(COPY_FILE "${from}" "${to}.sync-part")
    file(RENAME "${to}.sync-part" "${to}")
  endif()
endfunction()

# The manifest: one line per file, "<relative path>\t<state>".
set(_have_manifest FALSE)
if(EXISTS "${MANIFEST}")
  set(_have_manifest TRUE)
  file(STRINGS "${MANIFEST}" _lines)
  foreach(_line IN LISTS _lines)
    string(FIND "${_line}" "\t" _tab)
    if(_tab GREATER 0)
      string(SUBSTRING "${_line}" 0 ${_tab} _rel)
      math(EXPR _start "${_tab} + 1")
      string(SUBSTRING "${_line}" ${_start} -1 _state)
      string(MD5 _key "${_rel}")
      set(_was_${_key} "${_state}")
    endif()
  endforeach()
endif()

# Every file of both trees; the build's own files come second and win.
set(_all)
foreach(_tree "${SOURCE_TREE}" "${GENERATED_TREE}")
  if(IS_DIRECTORY "${_tree}")
    file(GLOB_RECURSE _rels RELATIVE "${_tree}" LIST_DIRECTORIES false "${_tree}/*")
    foreach(_rel IN LISTS _rels)
      string(MD5 _key "${_rel}")
      set(_from_${_key} "${_tree}/${_rel}")
    endforeach()
    list(APPEND _all ${_rels})
  endif()
endforeach()
list(REMOVE_DUPLICATES _all)
list(SORT _all)

set(_manifest "")
foreach(_rel IN LISTS _all)
  string(MD5 _key "${_rel}") # names of variables cannot hold every path character
  set(_from "${_from_${_key}}")
  set(_to "${RUN_TREE}/${_rel}")
  _entry_state("${_from}" _new)
  _entry_state("${_to}" _current)
  set(_was "${_was_${_key}}")
  set(_record "${_new}")
  if(_current STREQUAL "")
    _put("${_from}" "${_to}")
  elseif(_current STREQUAL _new)
    # Already in place.
  elseif(_have_manifest AND _current STREQUAL _was)
    _put("${_from}" "${_to}")
  elseif(NOT _have_manifest AND NOT _rel MATCHES "^data/database/" AND NOT _current STREQUAL "folder")
    _put("${_from}" "${_to}")
  else()
    # Changed in the run folder: it stays. Recording the build's version instead keeps
    # it protected (it differs from that) and says so once per new version, not on
    # every build.
    if(NOT _was STREQUAL _new)
      message(NOTICE "Run folder: kept ${_to}, which was changed there; "
                     "remove it to get the build's new version")
    endif()
  endif()
  string(APPEND _manifest "${_rel}\t${_record}\n")
endforeach()

file(WRITE "${MANIFEST}.part" "${_manifest}")
file(RENAME "${MANIFEST}.part" "${MANIFEST}")
