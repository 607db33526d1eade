# The release folder may be any folder of the user's. A release writes there
# only the files it makes, and lists each in a manifest in the build folder
# with its checksum, as CMake keeps install_manifest.txt.

# Sets `out` to those of `names` that `dir` holds but that the manifest does
# not list as written there, with the same content: the user's own files.
function(ballon_foreign_files out dir manifest names)
  set(foreign "")
  if(EXISTS "${manifest}")
    file(STRINGS "${manifest}" written)
  else()
    set(written "")
  endif()
  foreach(name IN LISTS names)
    set(file "${dir}/${name}")
    if(IS_DIRECTORY "${file}" OR IS_SYMLINK "${file}")
      list(APPEND foreign "${file}")
    elseif(EXISTS "${file}")
      file(SHA256 "${file}" hash)
      if(NOT "${hash}  ${name}" IN_LIST written)
        list(APPEND foreign "${file}")
      endif()
    endif()
  endforeach()
  set(${out} "${foreign}" PARENT_SCOPE)
endfunction()
