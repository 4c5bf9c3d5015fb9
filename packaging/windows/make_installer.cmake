# Builds the Windows installer: cmake -P make_installer.cmake with
#   -DBINARY_DIR=the Windows build  -DSTAGE=a scratch folder  -DICON=the program's PNG icon
#   -DVERSION=x.y  -DOUTFILE=the setup .exe to write
# The installer holds what the zip holds (the install rules' tree, stripped) plus the
# icon in Windows' format. The list of its files is written out for the installer's
# script, so the uninstaller deletes those files by name and nothing else.
foreach(var BINARY_DIR STAGE ICON VERSION OUTFILE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_installer.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${STAGE})
set(tree ${STAGE}/tree)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${tree} --strip
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

find_program(CONVERT convert REQUIRED)
# Explorer picks the size it shows (16 in lists up to 256 for large icons) from one file.
execute_process(COMMAND ${CONVERT} ${ICON} -define icon:auto-resize=128,64,48,32,16 ${tree}/tessarine.ico
                COMMAND_ERROR_IS_FATAL ANY)

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/*)
file(GLOB_RECURSE folders LIST_DIRECTORIES true RELATIVE ${tree} ${tree}/*)
list(REMOVE_ITEM folders ${files})
list(SORT files)
list(SORT folders)

# Installing: each folder, then each file into its folder.
set(install "!macro InstallFiles\n")
set(uninstall "!macro UninstallFiles\n")
set(current "<none>")
foreach(file IN LISTS files)
  get_filename_component(folder "${file}" DIRECTORY)
  if(NOT folder STREQUAL current)
    if(folder STREQUAL "")
      string(APPEND install "  SetOutPath \"$INSTDIR\"\n")
    else()
      string(REPLACE "/" "\\" windowsFolder "${folder}")
      string(APPEND install "  SetOutPath \"$INSTDIR\\${windowsFolder}\"\n")
    endif()
    set(current "${folder}")
  endif()
  string(REPLACE "/" "\\" windowsFile "${file}")
  string(APPEND install "  File \"${tree}/${file}\"\n")
  string(APPEND uninstall "  Delete \"$INSTDIR\\${windowsFile}\"\n")
endforeach()
# SetOutPath leaves the working folder inside $INSTDIR; back to its top so that the
# shortcut starts there.
string(APPEND install "  SetOutPath \"$INSTDIR\"\n!macroend\n")
# Uninstalling: the folders deepest first, each only if nothing else is left in it.
list(REVERSE folders)
foreach(folder IN LISTS folders)
  string(REPLACE "/" "\\" windowsFolder "${folder}")
  string(APPEND uninstall "  RMDir \"$INSTDIR\\${windowsFolder}\"\n")
endforeach()
string(APPEND uninstall "!macroend\n")
file(WRITE ${STAGE}/files.nsh "${install}${uninstall}")

find_program(MAKENSIS makensis REQUIRED)
execute_process(COMMAND ${MAKENSIS} -V2 -DVERSION=${VERSION} -DSTAGE=${tree} -DFILES=${STAGE}/files.nsh
                        -DOUTFILE=${OUTFILE} ${CMAKE_CURRENT_LIST_DIR}/tessarine.nsi
                COMMAND_ERROR_IS_FATAL ANY)
